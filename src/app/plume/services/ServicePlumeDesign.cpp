/*
 * Builds the live design record from layered JSON and serves it to the views.
 * onBuildConfigUpdate() stores the build configuration, buildDesignConfig() merges the layers,
 * applies language overrides, fills gaps from the colour-theme presets and applies the shared
 * styles, and only a finished result replaces m_designConfig. The activeBasic(), activeClassic()
 * and activeModern() blocks are derived from that record on demand and dropped at each successful
 * rebuild. ServicePlumeBaseUrl must be registered before a rebuild, while ToolsStorage and
 * ToolsEventBus may be absent.
 */
#include "ServicePlumeDesign.h"

#include "EventDesignUpdate.h"
#include "Log.h"
#include "PlumeJson.h"
#include "Registry.h"
#include "ServicePlumeBaseUrl.h"
#include "ToolsEventBus.h"
#include "ToolsStorage.h"

#include <utility>

namespace {
const char *const kBlockKeys[]
    = { "design_config_basic", "design_config_classic", "design_config_modern" };

// Fills the gaps in a block from the preset: the block's own JSON comes first and wins, so a value
// it sets survives and a missing one comes from the preset. A null block counts as an empty
// object. key names the block for the JSON reader.
template<class Optional, class Complete>
std::shared_ptr<const Complete> completeBlock(const std::shared_ptr<const Optional> &block,
                                              const Optional &preset, const char *key)
{
    const OrderedJson own = block ? block->toJson() : OrderedJson::object();
    const OrderedJson merged = PlumeJson::mergeFirstWins({ own, preset.toJson() });
    const Optional optional
        = Optional::fromJson(JsonReader(PlumeJson::toQtObject(merged), QString::fromLatin1(key)));
    return std::make_shared<const Complete>(Complete::fromOptional(optional, Complete()));
}

// A block that is already a Complete behind its Optional pointer is copied as it is. Another
// block, or a null one treated as an empty Optional, is completed from the defaults of Complete.
template<class Complete, class Optional>
Complete complete(const std::shared_ptr<const Optional> &block)
{
    if (auto done = std::dynamic_pointer_cast<const Complete>(block))
        return *done;
    return Complete::fromOptional(block ? *block : Optional(), Complete());
}
} // namespace

ServicePlumeDesign::ServicePlumeDesign()
    : m_designConfig(defaultDesignConfig())
{
}

// Built once and shared. It is the last merge layer, so its preset "basic" applies when no other
// layer names one. The constructor also starts from it, which makes the active blocks readable
// before the first build configuration arrives.
const DesignConfig &ServicePlumeDesign::defaultDesignConfig()
{
    static const DesignConfig config = [] {
        DesignConfig record;
        record.preset = QStringLiteral("basic");
        record.designConfigBasic = std::make_shared<const DesignConfigBasicOptional>();
        record.designConfigClassic = std::make_shared<const DesignConfigClassicOptional>();
        record.designConfigModern = std::make_shared<const DesignConfigModernOptional>();
        return record;
    }();
    return config;
}

// Computed on first use after a rebuild and then cached. The reference must not be kept across a
// rebuild, which releases the cached object; the same holds for the two methods below.
const DesignConfigBasic &ServicePlumeDesign::activeBasic() const
{
    if (!m_activeBasic)
        m_activeBasic = std::make_shared<const DesignConfigBasic>(completeBasic(m_designConfig));
    return *m_activeBasic;
}

const DesignConfigClassic &ServicePlumeDesign::activeClassic() const
{
    if (!m_activeClassic)
        m_activeClassic
            = std::make_shared<const DesignConfigClassic>(completeClassic(m_designConfig));
    return *m_activeClassic;
}

const DesignConfigModern &ServicePlumeDesign::activeModern() const
{
    if (!m_activeModern)
        m_activeModern = std::make_shared<const DesignConfigModern>(completeModern(m_designConfig));
    return *m_activeModern;
}

void ServicePlumeDesign::setUseDefaultConfigSource(std::function<bool()> source)
{
    m_useDefaultConfigSource = std::move(source);
}

void ServicePlumeDesign::setFontScaleSource(std::function<double()> source)
{
    m_fontScaleSource = std::move(source);
}

// The source is asked on each call, so a changed scale needs no rebuild; without a source the
// scale is 1.0.
double ServicePlumeDesign::fontScale() const
{
    return m_fontScaleSource ? m_fontScaleSource() : 1.0;
}

// An installed source decides alone. Otherwise the stored flag counts, but only once the storage
// is registered and ready, so an early rebuild uses the normal layers.
bool ServicePlumeDesign::useDefaultConfig() const
{
    if (m_useDefaultConfigSource)
        return m_useDefaultConfigSource();
    Registry &registry = Registry::instance();
    if (!registry.isRegistered<ToolsStorage>())
        return false;
    ToolsStorage &storage = di<ToolsStorage>();
    return storage.isReady() && storage.getBool(kKeyUseDefaultConfig);
}

void ServicePlumeDesign::onBuildConfigUpdate(const BuildConfig &buildConfig)
{
    logI(QStringLiteral("вызван"));
    // A failed rebuild keeps the configuration the design in force was built from.
    std::optional<BuildConfig> previous;
    // rebuildAndAnnounce() passes m_buildConfig itself. std::exchange would first move the member
    // out and then assign it from its own emptied object, so that case skips the swap and needs no
    // rollback.
    if (&buildConfig != &m_buildConfig)
        previous = std::exchange(m_buildConfig, buildConfig);
    const QList<Brand> brands = di<ServicePlumeBaseUrl>().getLocalization().brands;
    std::optional<DesignConfig> brandLayer;
    // With no brand or with several, there is no single brand to take a design from, and the layer
    // stays empty.
    if (brands.size() == 1)
        brandLayer = brands.first().designConfig;
    DesignConfig result;
    try {
        result = buildDesignConfig(brandLayer);
    } catch (...) {
        if (previous)
            m_buildConfig = std::move(*previous);
        throw;
    }
    // Reached only after a successful build. The caches must go before the signal, or listeners
    // would read blocks of the previous design.
    m_designConfig = std::move(result);
    m_activeBasic.reset();
    m_activeClassic.reset();
    m_activeModern.reset();
    logI(QStringLiteral("результат ") + PlumeJson::forLog(m_designConfig.toJson()));
    emit designRebuilt();
}

// Rebuilds from the stored configuration. The event is posted after the rebuild, so an exception
// skips it. A configuration set through ServicePlumeBuildConfig emits designRebuilt but posts no
// such event.
void ServicePlumeDesign::rebuildAndAnnounce()
{
    onBuildConfigUpdate(m_buildConfig);
    if (Registry::instance().isRegistered<ToolsEventBus>())
        di<ToolsEventBus>().post(EventDesignUpdate {});
}

// An empty optional lifts the override, and the preset comes from the configuration layers again.
void ServicePlumeDesign::setDesignConfigType(const std::optional<QString> &value)
{
    m_preset = value;
    rebuildAndAnnounce();
}

void ServicePlumeDesign::setDesignConfigColor(const std::optional<QString> &value)
{
    m_colorTheme = value;
    rebuildAndAnnounce();
}

DesignConfig
ServicePlumeDesign::buildDesignConfig(const std::optional<DesignConfig> &brandLayer) const
{
    logI(QStringLiteral("вызван"));
    // Keys are added only for overrides that are set, because a key present in this first layer
    // hides the same key in the others.
    OrderedJson overrides = OrderedJson::object();
    if (m_colorTheme)
        overrides["color_theme"] = JsonText::str(*m_colorTheme);
    if (m_preset)
        overrides["preset"] = JsonText::str(*m_preset);

    // The order is the priority. If the brand layer says preset "a" and the general configuration
    // says "b", the result is "a", unless setDesignConfigType() has put a value in the first
    // layer.
    QList<OrderedJson> layers { overrides };
    // The default switch leaves out the brand, localization and general layers, but the type and
    // colour overrides still apply.
    if (useDefaultConfig()) {
        layers.append(defaultDesignConfig().toJson());
    } else {
        layers.append(OrderedJson::object());
        layers.append(brandLayer ? brandLayer->toJson() : OrderedJson::object());
        layers.append(di<ServicePlumeBaseUrl>().getLocalization().designConfig.toJson());
        layers.append(m_buildConfig.generalConfig.designConfig.toJson());
        layers.append(defaultDesignConfig().toJson());
    }
    OrderedJson merged = PlumeJson::deepCopy(PlumeJson::mergeFirstWins(layers));

    logI(QStringLiteral("languageCode[%1]").arg(kLanguageCode));
    const std::string language = kLanguageCode.toStdString();
    // Language overrides are written after the merge, so they beat the block's value whichever
    // layer it came from. For the current language, a block with "x": 1 and a language entry "x":
    // 2 ends with "x": 2.
    for (const char *blockKey : kBlockKeys) {
        const auto block = merged.find(blockKey);
        const bool hasBlock = block != merged.end() && block->is_object();
        // This is a copy, so writing into the block does not disturb the loop over it. Without a
        // block it is empty, the loop does not run, and the iterator is not dereferenced. A nested
        // object is replaced whole, not merged.
        const OrderedJson languageOverrides = hasBlock
            ? PlumeJson::objectAt(PlumeJson::objectAt(*block, "languages"), language.c_str())
            : OrderedJson::object();
        logI(QStringLiteral("overrides[") + JsonText::dump(languageOverrides)
             + QStringLiteral("]"));
        for (auto it = languageOverrides.begin(); it != languageOverrides.end(); ++it) {
            const auto current = block->find(it.key());
            const QString before
                = current != block->end() ? JsonText::dump(*current) : QStringLiteral("null");
            logI(QStringLiteral("Замена key[") + QString::fromStdString(it.key())
                 + QStringLiteral("]     [") + before + QStringLiteral("] -> [")
                 + JsonText::dump(it.value()) + QStringLiteral("]"));
            (*block)[it.key()] = it.value();
        }
    }

    const DesignConfig read
        = DesignConfig::fromJson(JsonReader(PlumeJson::toQtObject(PlumeJson::deepCopy(merged))));
    // The theme goes first: it completes all three blocks, so the pointers below are dereferenced
    // without a null test and the shared styles land on filled blocks.
    DesignConfig result = applyColorTheme(read);

    auto basic = result.designConfigBasic;
    auto classic = result.designConfigClassic;
    auto modern = result.designConfigModern;
    // Only a block whose test matches gets the shared font and colour styles. It is stored as a
    // plain Optional again, so complete() later converts it instead of copying it.
    if (result.isBasic())
        basic = std::make_shared<const DesignConfigBasicOptional>(
            basic->copyWithFontStyle(result.fontStyles).copyWithColorStyle(result.colorStyles));
    if (result.isClassic())
        classic = std::make_shared<const DesignConfigClassicOptional>(
            classic->copyWithFontStyle(result.fontStyles).copyWithColorStyle(result.colorStyles));
    if (result.isModern())
        modern = std::make_shared<const DesignConfigModernOptional>(
            modern->copyWithFontStyle(result.fontStyles).copyWithColorStyle(result.colorStyles));
    result = result.copyWithBlocks(basic, classic, modern);

    logI(QStringLiteral("результат ") + PlumeJson::forLog(result.toJson()));
    return result;
}

// An unset theme equals neither value, so each block falls to its own default: light for basic and
// modern, dark for classic. All three blocks are completed, not just the selected one.
DesignConfig ServicePlumeDesign::applyColorTheme(const DesignConfig &config)
{
    const std::optional<ColorTheme> theme = config.colorTheme;
    const bool dark = theme == ColorTheme::dark;
    const bool light = theme == ColorTheme::light;
    const DesignConfigBasicOptional basicPreset
        = dark ? DesignConfigBasicOptional::dark() : DesignConfigBasicOptional::light();
    const DesignConfigClassicOptional classicPreset
        = light ? DesignConfigClassicOptional::light() : DesignConfigClassicOptional::dark();
    const DesignConfigModernOptional modernPreset
        = dark ? DesignConfigModernOptional::dark() : DesignConfigModernOptional::light();
    return config.copyWithBlocks(
        completeBlock<DesignConfigBasicOptional, DesignConfigBasic>(
            config.designConfigBasic, basicPreset, "design_config_basic"),
        completeBlock<DesignConfigClassicOptional, DesignConfigClassic>(
            config.designConfigClassic, classicPreset, "design_config_classic"),
        completeBlock<DesignConfigModernOptional, DesignConfigModern>(
            config.designConfigModern, modernPreset, "design_config_modern"));
}

DesignConfigBasic ServicePlumeDesign::completeBasic(const DesignConfig &config)
{
    return complete<DesignConfigBasic>(config.designConfigBasic);
}

DesignConfigClassic ServicePlumeDesign::completeClassic(const DesignConfig &config)
{
    return complete<DesignConfigClassic>(config.designConfigClassic);
}

DesignConfigModern ServicePlumeDesign::completeModern(const DesignConfig &config)
{
    return complete<DesignConfigModern>(config.designConfigModern);
}

// Without an explicit theme, the fallbacks must match the presets chosen in applyColorTheme();
// change both together.
ColorTheme ServicePlumeDesign::getColorTheme() const
{
    if (m_designConfig.colorTheme)
        return *m_designConfig.colorTheme;
    return configSwitch([](const DesignConfigBasic &) { return ColorTheme::light; },
                        [](const DesignConfigClassic &) { return ColorTheme::dark; },
                        [](const DesignConfigModern &) { return ColorTheme::light; });
}

// Depends on the selected design type alone; the lambdas ignore the block's contents.
double ServicePlumeDesign::dividerSize() const
{
    return configSwitch([](const DesignConfigBasic &) { return 1.0; },
                        [](const DesignConfigClassic &) { return 1.5; },
                        [](const DesignConfigModern &) { return 2.0; });
}
