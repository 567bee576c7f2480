/*
 * Answers from the registry at the moment of each call and keeps no state, so a value read before
 * a design is registered has to be read again afterwards. Colours, fonts and font sizes come from
 * one registered object, while variant, theme, styles and the record come from another, each
 * behind its own guard. The readable-colour rule stands apart from both: it turns colours into
 * luminance, luminance into a contrast ratio, and moves a text colour towards black or white until
 * the ratio is reached.
 */
#include "DesignLook.h"

#include "PlumeDesign.h"
#include "Registry.h"
#include "ServicePlumeDesign.h"

#include <algorithm>
#include <cmath>

namespace {
// Separate from hasDesign(): either object can be registered without the other, so one check
// cannot stand in for the other.
bool designLookHasPalette()
{
    return Registry::instance().isRegistered<PlumeDesign>();
}

QColor designLookMixed(const QColor &from, const QColor &to, double amount)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto mix = [amount](double x, double y) {
        return x + (y - x) * amount;
    };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), a.alphaF());
}
} // namespace

bool DesignLook::hasDesign()
{
    return Registry::instance().isRegistered<ServicePlumeDesign>();
}

DesignLook::Variant DesignLook::variant()
{
    if (!hasDesign())
        return Basic;
    return di<ServicePlumeDesign>().configSwitch(
        [](const DesignConfigBasic &) { return Basic; },
        [](const DesignConfigClassic &) { return Classic; },
        [](const DesignConfigModern &) { return Modern; });
}

bool DesignLook::darkTheme()
{
    return hasDesign() && di<ServicePlumeDesign>().isDark();
}

QColor DesignLook::color(const QString &key)
{
    if (!designLookHasPalette())
        return QColor(Qt::transparent);
    return di<PlumeDesign>().color(key);
}

QFont DesignLook::font(const QString &key)
{
    if (!designLookHasPalette())
        return QFont();
    return di<PlumeDesign>().font(key);
}

double DesignLook::fontSize(const QString &key)
{
    if (!designLookHasPalette())
        return 0;
    return di<PlumeDesign>().fontSize(key);
}

TextStyle DesignLook::style(const QString &key)
{
    const TextStyle fallback = TextStyle::make(TextStyle::kFallbackFamily,
                                               TextStyle::kDefaultFontSize, std::nullopt, 1.0);
    if (!hasDesign())
        return fallback;
    // A generic lambda, because the three variants' records are different types and each needs its
    // own instantiation.
    const auto pick = [&](const auto &block) {
        return block.style(key).value_or(fallback);
    };
    return di<ServicePlumeDesign>().configSwitch(pick, pick, pick);
}

double DesignLook::fontScale()
{
    return hasDesign() ? di<ServicePlumeDesign>().fontScale() : 1.0;
}

bool DesignLook::upperCase()
{
    return hasDesign() && di<ServicePlumeDesign>().designConfig().isDefaultUpperCase();
}

const DesignConfig &DesignLook::config()
{
    if (!hasDesign())
        return ServicePlumeDesign::defaultDesignConfig();
    return di<ServicePlumeDesign>().designConfig();
}

double DesignLook::relativeLuminance(const QColor &color)
{
    // Undoes the sRGB curve before weighting: a channel of 0.5 counts as about 0.214. The weights
    // below add up to 1, so white gives 1.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF())
        + 0.0722 * channel(rgb.blueF());
}

double DesignLook::contrast(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The larger luminance goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool DesignLook::isLargeText(double pixelSize, bool bold)
{
    return pixelSize >= kLargeTextPx - 0.01 || (bold && pixelSize >= kLargeBoldTextPx);
}

bool DesignLook::isLargeText(const QFont &font)
{
    // A font sized in points has no pixel size and is converted at 96 dpi: 18 pt gives 24 px,
    // which is large at any weight, and 14 pt gives 18.67 px, large when bold.
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return isLargeText(px, font.weight() >= QFont::DemiBold);
}

QColor DesignLook::readableOn(const QColor &text, const QColor &background, double minContrast)
{
    // Alpha takes no part in the contrast itself, so the transparent black of a missing palette is
    // measured as black and keeps its zero alpha through any change.
    if (background.alpha() == 0 || !text.isValid() || contrast(text, background) >= minContrast)
        return text;
    // Towards whichever end stands further from the background.
    const QColor end = contrast(Qt::black, background) >= contrast(Qt::white, background)
        ? QColor(Qt::black)
        : QColor(Qt::white);
    // The least change that reads: contrast grows with the amount, so halve the interval.
    double low = 0;
    double high = 1;
    // `high` is 1 or an amount that has passed, `low` one that has not; twenty halvings leave a
    // gap of about a millionth. Text that starts on the far side of the background first loses
    // contrast and then gains it, but failing turns into passing just once, so halving still
    // works.
    for (int i = 0; i < 20; ++i) {
        const double middle = (low + high) / 2;
        if (contrast(designLookMixed(text, end, middle), background) >= minContrast)
            high = middle;
        else
            low = middle;
    }
    // Drawn in 8 bits a channel: step on where rounding fell back under the line.
    QColor result = QColor::fromRgba(designLookMixed(text, end, high).rgba());
    const int target = end == QColor(Qt::black) ? 0 : 255;
    const auto towards = [target](int c) {
        return c == target ? c : c + (target > c ? 1 : -1);
    };
    // Each step moves every channel one level towards the end colour, for example 200 to 201 for
    // white, so 255 steps reach it from anywhere. A `minContrast` that even pure black or white
    // cannot meet ends with that colour.
    for (int step = 0; step < 255 && contrast(result, background) < minContrast; ++step)
        result = QColor(towards(result.red()), towards(result.green()), towards(result.blue()),
                        result.alpha());
    return result;
}

QMetaObject::Connection DesignLook::onChange(const QObject *context, std::function<void()> slot)
{
    // An empty connection is returned and nothing is remembered: a view that subscribes before the
    // design is registered must subscribe again.
    if (!hasDesign() || !context)
        return {};
    return QObject::connect(&di<ServicePlumeDesign>(), &ServicePlumeDesign::designRebuilt, context,
                            std::move(slot));
}
