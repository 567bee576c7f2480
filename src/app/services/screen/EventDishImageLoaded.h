#pragma once

#include <QString>

// Posted on the event bus when a colour was just sampled from a dish picture, so the card
// showing that picture can take the colour.
struct EventDishImageLoaded
{
    QString imageUrl;
};
