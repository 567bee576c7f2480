/*
 * Builds built-in text styles, looks up their variable-font axes and compares them. Styles are
 * plain values, so changing a copy leaves the source alone.
 */
#include "TextStyle.h"

TextStyle TextStyle::make(const QString &family, double size, std::optional<double> letterSpacing,
                          double height, std::optional<double> wght, std::optional<double> wdth)
{
    TextStyle style;
    style.fontFamily = family;
    style.fontFamilyFallback = { kFallbackFamily };
    style.fontSize = size;
    style.letterSpacing = letterSpacing;
    style.height = height;
    // An axis that is not given gets no entry, which axis() reports as std::nullopt and not as 0.
    if (wght)
        style.fontVariations.append({ QStringLiteral("wght"), *wght });
    if (wdth)
        style.fontVariations.append({ QStringLiteral("wdth"), *wdth });
    return style;
}

// Runs to the end so that a later duplicate wins: "wght" 400 followed by "wght" 700 gives 700.
std::optional<double> TextStyle::axis(const QString &tag) const
{
    std::optional<double> value;
    for (const FontVariation &variation : fontVariations) {
        if (variation.axis == tag)
            value = variation.value;
    }
    return value;
}

TextStyle TextStyle::withFontSize(double size) const
{
    TextStyle copy = *this;
    copy.fontSize = size;
    return copy;
}

// Axes compare in order, so "wght" then "wdth" differs from the reverse. A new member has to be
// added here by hand.
bool TextStyle::operator==(const TextStyle &other) const
{
    return fontFamily == other.fontFamily && fontFamilyFallback == other.fontFamilyFallback
        && fontSize == other.fontSize && letterSpacing == other.letterSpacing
        && height == other.height && fontVariations == other.fontVariations && color == other.color;
}
