#pragma once

#include "DesignLook.h"

#include <optional>

// What the promotion bar's pages take from the design beyond the lookup underneath: the card
// corner.
class PromoLook : public DesignLook
{
public:
    // The card corner radius of the record ("rounded_card"), or none.
    static std::optional<double> roundedCard() { return config().roundedCard; }
};
