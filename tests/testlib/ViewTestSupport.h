#pragma once

#include "AppAssetsPath.h"
#include "AppTranslates.h"
#include "HomeViewModel.h"
#include "Registry.h"
#include "ScreenTestSupport.h"
#include "ServiceAppContext.h"
#include "ServiceConnectionSequence.h"
#include "ServiceDisplayScale.h"
#include "WidgetsDI.h"

#include <memory>

// What the view tests and the home-frame benchmark need on top of the design services: the
// widget kit's services, and for the home screen the context store and the display scale.
namespace ScreenTest {

inline void registerKitServices(const QString &assetsDir)
{
    registerDesignServices(assetsDir);
    WidgetsDI::setup();
}

inline void registerHomeServices(const QString &assetsDir)
{
    registerDesignServices(assetsDir);
    Registry &registry = Registry::instance();
    registry.registerLazySingleton<ServiceAppContext>(
        [] { return std::make_unique<ServiceAppContext>(); });
    registry.registerLazySingleton<ServiceDisplayScale>(
        [] { return std::make_unique<ServiceDisplayScale>(); });
    WidgetsDI::setup();
    // No network: the connection sequence stops at "no payload", and the home screen opens
    // no dialog for it.
    ServiceConnectionSequence::Steps steps;
    steps.hasPayload = [] {
        return false;
    };
    registry.registerLazySingleton<ServiceConnectionSequence>(
        [steps] { return std::make_unique<ServiceConnectionSequence>(steps); },
        [](ServiceConnectionSequence &s) { s.dispose(); });
    HomeViewModel::setDialogsOverride([] { return HomeViewModel::Dialogs(); });
}

// Undoes either set-up, so the next test starts from nothing.
inline void resetViewServices()
{
    HomeViewModel::setDialogsOverride({});
    AppTranslates::setUpperCaseSource({});
    Registry::instance().reset();
    AppAssetsPath::setOverride(QString());
}

} // namespace ScreenTest
