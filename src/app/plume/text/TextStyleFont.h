#pragma once

#include "TextStyle.h"

#include <QFont>

// A design text style as a QFont. Qt 6.4 has no variable-font axes: "wght" becomes the
// weight and "wdth" the stretch (both in the same units as the axes).
class TextStyleFont
{
public:
    // The pixel size is the style's size (14 when it has none) times `scale`, rounded; the
    // letter spacing is not scaled, as in textSwitch.
    static QFont toFont(const TextStyle &style, double scale = 1.0);
};
