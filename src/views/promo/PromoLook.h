#pragma once

#include "DesignLook.h"

#include <QColor>
#include <optional>

// What the promotion bar's pages take from the design beyond the lookup underneath: the card
// corner and the shade that the modern page lays over its picture.
class PromoLook : public DesignLook
{
public:
    // The card corner radius of the record ("rounded_card"), or none.
    static std::optional<double> roundedCard() { return config().roundedCard; }
    // The modern page's shade over the top of the picture, opaque at its top edge.
    static QColor shadeColor() { return QColor(Qt::black); }
    // What the texts over a promotion picture (the name, the modern tags) are read against:
    // the shade in the modern variant, where they stand in the top part of the page; in the
    // others the picture itself (nothing known to measure against, transparent).
    static QColor textBackdrop()
    {
        return byVariant(QColor(Qt::transparent), QColor(Qt::transparent), shadeColor());
    }
};
