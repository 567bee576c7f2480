/*
 * Fills the registry with recipes for the support tools and then sets up logging. The lazy
 * singletons are only described here and built when first requested, so their order does not
 * matter.
 */
#include "SupportDI.h"

#include "LoggerSetup.h"
#include "Registry.h"
#include "ToolsDevice.h"
#include "ToolsEventBus.h"
#include "ToolsMapper.h"
#include "ToolsNavigator.h"
#include "ToolsStorage.h"
#include "UtilsTimer.h"

void setupSupportDI(std::vector<std::shared_ptr<LogOutput>> additionalListLogOutput)
{
    Registry &r = Registry::instance();
    r.registerLazySingleton<ToolsStorage>([] { return std::make_unique<ToolsStorage>(); });
    r.registerLazySingleton<ToolsNavigator>([] { return std::make_unique<ToolsNavigator>(); });
    r.registerLazySingleton<ToolsDevice>([] { return std::make_unique<ToolsDevice>(); });
    r.registerLazySingleton<ToolsMapper>([] { return std::make_unique<ToolsMapper>(); });
    r.registerLazySingleton<ToolsEventBus>([] { return std::make_unique<ToolsEventBus>(); });
    // A factory, not a singleton: each request passes its own period and callback and gets its own
    // timer.
    r.registerFactory<UtilsTimer, std::chrono::milliseconds, UtilsTimer::Callback>(
        [](std::chrono::milliseconds period, UtilsTimer::Callback callback) {
            auto timer = std::make_unique<UtilsTimer>(period, std::move(callback));
            // Started before it is handed over, so the caller must not expect an idle timer.
            timer->start();
            return timer;
        });
    LoggerSetup::registerLogger(false, 5000, 500, 0.2, std::move(additionalListLogOutput));
}
