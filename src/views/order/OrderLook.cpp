#include "OrderLook.h"

#include "DesignSwitches.h"
#include "PlumeDesign.h"
#include "Registry.h"

namespace {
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
