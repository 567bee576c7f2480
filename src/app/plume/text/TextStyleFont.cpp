/*
 * Turns a design text style into a QFont, rounding and clamping the numbers to ranges that QFont
 * accepts.
 */
#include "TextStyleFont.h"

#include <QtGlobal>
#include <cmath>

QFont TextStyleFont::toFont(const TextStyle &style, double scale)
{
    QFont font;
    QStringList families { style.fontFamily };
    for (const QString &fallback : style.fontFamilyFallback) {
        // Repeated families are dropped, keeping the first place, so the style's own family stays
        // in front.
        if (!families.contains(fallback))
            families.append(fallback);
    }
    font.setFamilies(families);
    const double size = style.fontSize.value_or(TextStyle::kDefaultFontSize) * scale;
    // setPixelSize needs a value above zero, hence the minimum of 1. A size of 14 at scale 1.25 is
    // 17.5 and rounds to 18.
    font.setPixelSize(qMax(1, int(std::lround(size))));
    if (style.letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
    if (const std::optional<double> weight = style.axis(QStringLiteral("wght")))
        font.setWeight(QFont::Weight(qBound(1, int(std::lround(*weight)), 1000)));
    if (const std::optional<double> width = style.axis(QStringLiteral("wdth")))
        font.setStretch(qBound(1, int(std::lround(*width)), 4000));
    return font;
}
