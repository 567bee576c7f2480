/*
 * Looks up the guest panels' colours, fonts and sizes by design key, and picks a text by the
 * active design variant. Each lookup first asks the registry whether the design service it checks
 * is registered and otherwise returns a neutral value (the basic text, transparent, a default
 * font, 0), so callers need no check of their own.
 */
#include "PanelLook.h"

#include "DesignSwitches.h"
#include "OrderLook.h"
#include "PlumeDesign.h"
#include "Registry.h"

QString PanelLook::byVariant(const QString &basic, const QString &classic, const QString &modern)
{
    if (!Registry::instance().isRegistered<ServicePlumeDesign>())
        return basic;
    return configSwitch([&](const DesignConfigBasic &) { return basic; },
                        [&](const DesignConfigClassic &) { return classic; },
                        [&](const DesignConfigModern &) { return modern; });
}

// Without the registered service isDark is not asked and the theme counts as light.
bool PanelLook::darkTheme()
{
    return Registry::instance().isRegistered<ServicePlumeDesign>() && isDark();
}

QColor PanelLook::color(const QString &key)
{
    if (!Registry::instance().isRegistered<PlumeDesign>())
        return QColor(Qt::transparent);
    return di<PlumeDesign>().color(key);
}

QColor PanelLook::textColorOn(const QString &key, const QColor &background)
{
    return OrderLook::readableOn(color(key), background);
}

QFont PanelLook::font(const QString &key)
{
    if (!Registry::instance().isRegistered<PlumeDesign>())
        return QFont();
    return di<PlumeDesign>().font(key);
}

double PanelLook::fontSize(const QString &key)
{
    if (!Registry::instance().isRegistered<PlumeDesign>())
        return 0;
    return di<PlumeDesign>().fontSize(key);
}
