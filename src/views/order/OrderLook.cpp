#include "OrderLook.h"

#include "DesignSwitches.h"
#include "PlumeDesign.h"
#include "Registry.h"

#include <algorithm>
#include <cmath>

namespace {
double relativeLuminance(const QColor &color)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF())
        + 0.0722 * channel(rgb.blueF());
}

QColor mixed(const QColor &from, const QColor &to, double amount)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto mix = [amount](double x, double y) {
        return x + (y - x) * amount;
    };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), a.alphaF());
}

QString byVariant(const char *basic, const char *classic, const char *modern)
{
    if (!Registry::instance().isRegistered<ServicePlumeDesign>())
        return QString::fromLatin1(basic);
    return configSwitch([&](const DesignConfigBasic &) { return QString::fromLatin1(basic); },
                        [&](const DesignConfigClassic &) { return QString::fromLatin1(classic); },
                        [&](const DesignConfigModern &) { return QString::fromLatin1(modern); });
}
} // namespace

QString OrderLook::modifierPriceKey(bool positive)
{
    return positive ? byVariant("dark_1", "tertiary", "tertiary") : QStringLiteral("dark_1");
}

QString OrderLook::highlightKey()
{
    return byVariant("green", "secondary", darkTheme() ? "basic_1" : "secondary");
}

bool OrderLook::darkTheme()
{
    return Registry::instance().isRegistered<ServicePlumeDesign>() && isDark();
}

QString OrderLook::activeTileKey()
{
    // Chosen so that the bonus tile's text colour, which the variant fixes, reads on it in
    // both themes.
    const bool dark = darkTheme();
    return byVariant(dark ? "general" : "secondary", "plain_1", dark ? "plain_1" : "dark_1");
}

QString OrderLook::neutralTileTextKey()
{
    return byVariant("light", "superdark", "dark_1");
}

QString OrderLook::bonusTextKey()
{
    return byVariant("basic_3", "dark_1", "secondary");
}

QString OrderLook::modifiersHeaderFontKey()
{
    return byVariant("g_small_2", "small", "small");
}

QColor OrderLook::color(const QString &key)
{
    if (!Registry::instance().isRegistered<PlumeDesign>())
        return QColor(Qt::transparent);
    return di<PlumeDesign>().color(key);
}

QColor OrderLook::bonusTextColor()
{
    if (Registry::instance().isRegistered<ServicePlumeDesign>()) {
        const auto &configured = di<ServicePlumeDesign>().designConfig().buttonSecondaryTextColor;
        if (configured && configured->isValid())
            return *configured;
    }
    return color(bonusTextKey());
}

QColor OrderLook::textColor(const QString &key)
{
    return readableOn(color(key), color(pageBackgroundKey()));
}

double OrderLook::contrast(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor OrderLook::readableOn(const QColor &text, const QColor &background)
{
    if (background.alpha() == 0 || !text.isValid() || contrast(text, background) >= kMinContrast)
        return text;
    // Towards whichever end stands further from the background.
    const QColor end = contrast(Qt::black, background) >= contrast(Qt::white, background)
        ? QColor(Qt::black)
        : QColor(Qt::white);
    // The least change that reads: contrast grows with the amount, so halve the interval.
    double low = 0;
    double high = 1;
    for (int i = 0; i < 20; ++i) {
        const double middle = (low + high) / 2;
        if (contrast(mixed(text, end, middle), background) >= kMinContrast)
            high = middle;
        else
            low = middle;
    }
    // Drawn in 8 bits a channel: step on where rounding fell back under the line.
    QColor result = QColor::fromRgba(mixed(text, end, high).rgba());
    const int target = end == QColor(Qt::black) ? 0 : 255;
    const auto towards = [target](int c) {
        return c == target ? c : c + (target > c ? 1 : -1);
    };
    for (int step = 0; step < 255 && contrast(result, background) < kMinContrast; ++step)
        result = QColor(towards(result.red()), towards(result.green()), towards(result.blue()),
                        result.alpha());
    return result;
}
