#pragma once

#include "BuildConfig.h"
#include "ColorTheme.h"
#include "DesignConfig.h"
#include "DesignConfigBasic.h"
#include "DesignConfigClassic.h"
#include "DesignConfigModern.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Holds the live design: one DesignConfig with the active variant, the colour theme and all
// three variant blocks resolved. Rebuilt whole from the configuration layers whenever the
// build configuration is set or a debug override changes; screens pick their look through
// configSwitch and the other switches, never by comparing "preset" themselves.
class ServicePlumeDesign : public QObject
{
    Q_OBJECT

public:
    static inline const QString kLanguageCode = QStringLiteral("ru");
    static inline const QString kKeyUseDefaultConfig
        = QStringLiteral("ServicePlumeDebug.keyUseDefaultConfig");

    ServicePlumeDesign();

    // {"design_config_basic": {}, "design_config_classic": {}, "design_config_modern": {},
    //  "preset": "basic"}.
    static const DesignConfig &defaultDesignConfig();

    const DesignConfig &designConfig() const { return m_designConfig; }
    const std::optional<QString> &preset() const { return m_preset; }
    const std::optional<QString> &colorTheme() const { return m_colorTheme; }

    // Rebuilds from the layers with this build configuration, which the later rebuilds of a
    // debug override use too; posts nothing. A layer that does not parse throws and the
    // previous record stays.
    void onBuildConfigUpdate(const BuildConfig &buildConfig);
    // The build configuration of the last onBuildConfigUpdate (an empty one before it).
    const BuildConfig &buildConfig() const { return m_buildConfig; }
    // Debug overrides (none restores the configured value); rebuild, then EventDesignUpdate.
    void setDesignConfigType(const std::optional<QString> &value);
    void setDesignConfigColor(const std::optional<QString> &value);

    // The layered build from a brand layer (exposed for tests and the debug tools).
    DesignConfig buildDesignConfig(const std::optional<DesignConfig> &brandLayer) const;
    static DesignConfig applyColorTheme(const DesignConfig &config);

    // Whether only the default record and the overrides are used. By default the stored
    // "ServicePlumeDebug.keyUseDefaultConfig"; the debug settings service may take over.
    void setUseDefaultConfigSource(std::function<bool()> source);
    // The display font factor for textSwitch (1 until the display-scale service joins).
    void setFontScaleSource(std::function<double()> source);
    double fontScale() const;

    static DesignConfigBasic completeBasic(const DesignConfig &config);
    static DesignConfigClassic completeClassic(const DesignConfig &config);
    static DesignConfigModern completeModern(const DesignConfig &config);

    // One of three functions by the active variant; any other preset counts as basic.
    template<class B, class C, class M> auto configSwitch(B &&basic, C &&classic, M &&modern) const
    {
        if (m_designConfig.isClassic())
            return std::forward<C>(classic)(activeClassic());
        if (m_designConfig.isModern())
            return std::forward<M>(modern)(activeModern());
        return std::forward<B>(basic)(activeBasic());
    }

    // The style configSwitch picks, its size (14 when it has none) times the font factor.
    template<class B, class C, class M>
    TextStyle textSwitch(B &&basic, C &&classic, M &&modern) const
    {
        const TextStyle style = configSwitch(std::forward<B>(basic), std::forward<C>(classic),
                                             std::forward<M>(modern));
        return style.withFontSize(style.fontSize.value_or(TextStyle::kDefaultFontSize)
                                  * fontScale());
    }

    // The builder's result for the basic (or modern) variant, an empty value otherwise.
    template<class F> auto onlyBasic(F &&builder) const
    {
        using R = decltype(builder());
        return configSwitch([&](const DesignConfigBasic &) { return builder(); },
                            [](const DesignConfigClassic &) { return R {}; },
                            [](const DesignConfigModern &) { return R {}; });
    }
    template<class F> auto onlyModern(F &&builder) const
    {
        using R = decltype(builder());
        return configSwitch([](const DesignConfigBasic &) { return R {}; },
                            [](const DesignConfigClassic &) { return R {}; },
                            [&](const DesignConfigModern &) { return builder(); });
    }

    bool isBasic() const { return m_designConfig.isBasic(); }
    bool isModern() const { return m_designConfig.isModern(); }
    // The record's theme, else by variant: basic light, classic dark, modern light.
    ColorTheme getColorTheme() const;
    bool isDark() const { return getColorTheme() == ColorTheme::dark; }
    bool isLight() const { return getColorTheme() == ColorTheme::light; }
    // 1.0 basic, 1.5 classic, 2.0 modern (not scaled).
    double dividerSize() const;

signals:
    // After every successful rebuild, whatever its trigger.
    void designRebuilt();

private:
    bool useDefaultConfig() const;
    void rebuildAndAnnounce();
    // The completed blocks of the live record, built on first use after each rebuild: the
    // switches run for every styled element on every update.
    const DesignConfigBasic &activeBasic() const;
    const DesignConfigClassic &activeClassic() const;
    const DesignConfigModern &activeModern() const;

    DesignConfig m_designConfig;
    BuildConfig m_buildConfig;
    std::optional<QString> m_preset;
    std::optional<QString> m_colorTheme;
    std::function<bool()> m_useDefaultConfigSource;
    std::function<double()> m_fontScaleSource;
    mutable std::shared_ptr<const DesignConfigBasic> m_activeBasic;
    mutable std::shared_ptr<const DesignConfigClassic> m_activeClassic;
    mutable std::shared_ptr<const DesignConfigModern> m_activeModern;
};
