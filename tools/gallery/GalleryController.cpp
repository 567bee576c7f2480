/*
 * Puts the gallery's services in the registry and turns variant and theme names into settings of
 * the shared ServicePlumeDesign. setupServices must run first, because apply, preset and theme all
 * fetch that service from the registry. The controller keeps no copy of the design: its getters
 * read the service, and designRebuilt is passed on as changed.
 */
#include "GalleryController.h"

#include "AppAssetsPath.h"
#include "AppSupport.h"
#include "Registry.h"
#include "ServicePlumeBaseUrl.h"
#include "ServicePlumeDesign.h"
#include "SupportDI.h"
#include "ToolsEventBus.h"
#include "WidgetsDI.h"

GalleryController::GalleryController(QObject *parent)
    : QObject(parent)
{
    // Without a registered design service the controller still constructs, but changed is then not
    // wired to anything.
    if (Registry::instance().isRegistered<ServicePlumeDesign>())
        connect(&di<ServicePlumeDesign>(), &ServicePlumeDesign::designRebuilt, this,
                &GalleryController::changed);
}

void GalleryController::setupServices(const QString &assetsDir)
{
    AppAssetsPath::setOverride(assetsDir);
    Registry &registry = Registry::instance();
    // A registered ToolsEventBus counts as the sign that the support setup has already run.
    if (!registry.isRegistered<ToolsEventBus>()) {
        setupSupportDI({});
        AppSupport::init();
    }
    registry.registerLazySingleton<ServicePlumeBaseUrl>(
        [] { return std::make_unique<ServicePlumeBaseUrl>(); });
    registry.registerLazySingleton<ServicePlumeDesign>([] {
        auto design = std::make_unique<ServicePlumeDesign>();
        // Only the default record and the overrides: the gallery has no build configuration.
        design->setUseDefaultConfigSource([] { return true; });
        return design;
    });
    WidgetsDI::setup();
}

void GalleryController::apply(const QString &preset, const QString &theme)
{
    ServicePlumeDesign &design = di<ServicePlumeDesign>();
    design.setDesignConfigType(preset);
    design.setDesignConfigColor(theme);
}

QString GalleryController::preset() const
{
    // A design record without a preset reads as "basic".
    return di<ServicePlumeDesign>().designConfig().preset.value_or(QStringLiteral("basic"));
}

QString GalleryController::theme() const
{
    return di<ServicePlumeDesign>().isDark() ? QStringLiteral("dark") : QStringLiteral("light");
}
