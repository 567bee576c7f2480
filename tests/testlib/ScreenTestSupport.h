#pragma once

#include "AppAssetsPath.h"
#include "AppSupport.h"
#include "BuildConfig.h"
#include "LimitedConsoleOutput.h"
#include "Registry.h"
#include "ServicePlumeBaseUrl.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "SupportDI.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <memory>

// What every screen test needs: the support and design services, the design set from a JSON
// record as a build configuration would set it, and the log.
namespace ScreenTest {

// Assets come from `assetsDir`; the design never switches to the debug default record.
inline void registerDesignServices(const QString &assetsDir)
{
    AppAssetsPath::setOverride(assetsDir);
    setupSupportDI({});
    AppSupport::init();
    Registry &registry = Registry::instance();
    registry.registerLazySingleton<ServicePlumeBuildConfig>(
        [] { return std::make_unique<ServicePlumeBuildConfig>(); });
    registry.registerLazySingleton<ServicePlumeBaseUrl>(
        [] { return std::make_unique<ServicePlumeBaseUrl>(); });
    registry.registerLazySingleton<ServicePlumeDesign>([] {
        auto design = std::make_unique<ServicePlumeDesign>();
        design->setUseDefaultConfigSource([] { return false; });
        return design;
    });
}

// The design record (JSON of DesignConfig) as the build configuration's.
inline void setDesign(const QByteArray &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    BuildConfig config;
    config.generalConfig.designConfig = DesignConfig::fromJson(JsonReader(object));
    di<ServicePlumeBuildConfig>().setBuildConfig(config);
}

inline void setPreset(const QString &preset, const QString &theme = QStringLiteral("light"))
{
    setDesign(QStringLiteral(R"({"preset":"%1","color_theme":"%2"})").arg(preset, theme).toUtf8());
}

// The messages logged so far in this test process, oldest first.
inline QStringList logMessages()
{
    QStringList list;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        list << event.origin->message;
    return list;
}

// Of the events logged at error level: the printed line (level label and message) when
// `printed`, else the bare message.
inline QStringList loggedErrors(bool printed)
{
    QStringList list;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash()) {
        if (event.lines.first().contains(QLatin1String("[E]")))
            list << (printed ? event.lines.first() : event.origin->message);
    }
    return list;
}

} // namespace ScreenTest
