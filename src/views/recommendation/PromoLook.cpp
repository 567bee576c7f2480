/*
 * Answers what the live design looks like to the promotion bar, looking the registry up again on
 * each call and caching nothing, so a design change shows at the next read. A shared registration
 * check guards the reads of ServicePlumeDesign, which fall back to fixed answers without it.
 * Colours come from PlumeDesign, which has a registration check of its own.
 */
#include "PromoLook.h"

#include "DesignSwitches.h"
#include "PlumeDesign.h"
#include "Registry.h"

namespace {
bool promoLookHasDesign()
{
    return Registry::instance().isRegistered<ServicePlumeDesign>();
}
} // namespace

PromoLook::Variant PromoLook::variant()
{
    if (!promoLookHasDesign())
        return Basic;
    return configSwitch([](const DesignConfigBasic &) { return Basic; },
                        [](const DesignConfigClassic &) { return Classic; },
                        [](const DesignConfigModern &) { return Modern; });
}

bool PromoLook::dark()
{
    return promoLookHasDesign() && isDark();
}

QColor PromoLook::color(const QString &key)
{
    if (!Registry::instance().isRegistered<PlumeDesign>())
        return QColor(Qt::transparent);
    return di<PlumeDesign>().color(key);
}

TextStyle PromoLook::style(const QString &key)
{
    const TextStyle fallback = TextStyle::make(TextStyle::kFallbackFamily,
                                               TextStyle::kDefaultFontSize, std::nullopt, 1.0);
    if (!promoLookHasDesign())
        return fallback;
    // One generic lambda serves all three variants, whose blocks differ in type; a key the block
    // lacks gives the fallback.
    const auto pick = [&](const auto &block) {
        return block.style(key).value_or(fallback);
    };
    return di<ServicePlumeDesign>().configSwitch(pick, pick, pick);
}

double PromoLook::fontScale()
{
    return promoLookHasDesign() ? di<ServicePlumeDesign>().fontScale() : 1.0;
}

bool PromoLook::upperCase()
{
    return promoLookHasDesign() && di<ServicePlumeDesign>().designConfig().isDefaultUpperCase();
}

const DesignConfig &PromoLook::config()
{
    if (!promoLookHasDesign())
        return ServicePlumeDesign::defaultDesignConfig();
    return di<ServicePlumeDesign>().designConfig();
}

std::optional<double> PromoLook::roundedCard()
{
    return config().roundedCard;
}
