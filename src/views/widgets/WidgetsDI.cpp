/*
 * Fills the registry with lazy single instances, whose factories run on first request and not
 * during setup. The factories fetch what they depend on through di, so a dependency has to be
 * registered by the time of that first request, not before its user. The design's factory also
 * ties the text sizes to the display scale.
 */
#include "WidgetsDI.h"

#include "AlertPresenter.h"
#include "DialogNavigator.h"
#include "DisplayScale.h"
#include "ErrorPresenter.h"
#include "KitHaptics.h"
#include "PlumeDesign.h"
#include "Registry.h"
#include "ServiceDisplayScale.h"
#include "ServicePlumeDesign.h"
#include "SubscriptionAlertPresenter.h"
#include "SubscriptionErrorPresenter.h"
#include "ToolsFlushbar.h"
#include "ToolsProgressIndicator.h"
#include "WidgetKitStyle.h"

namespace {
// T is given by the caller and F is deduced, so a factory may return a pointer to a class derived
// from T; std::function converts it.
template<class T, class F> void registerIfMissing(F factory)
{
    Registry &registry = Registry::instance();
    if (!registry.isRegistered<T>())
        registry.registerLazySingleton<T>(std::function<std::unique_ptr<T>()>(factory));
}
} // namespace

void WidgetsDI::setup()
{
    registerIfMissing<ServicePlumeDesign>([] { return std::make_unique<ServicePlumeDesign>(); });
    registerIfMissing<ServiceDisplayScale>([] { return std::make_unique<ServiceDisplayScale>(); });
    registerIfMissing<PlumeDesign>([] {
        ServicePlumeDesign &service = di<ServicePlumeDesign>();
        ServiceDisplayScale &scale = di<ServiceDisplayScale>();
        // Text sizes follow the display's font factor, as the kit's do.
        service.setFontScaleSource([] {
            // Looked up on each call instead of holding a reference to the scale service; when
            // none is registered the factor is 1.0.
            return Registry::instance().isRegistered<ServiceDisplayScale>()
                ? di<ServiceDisplayScale>().fontFactor()
                : 1.0;
        });
        // The design is the context object of the connection below, so Qt drops the connection
        // when the design is destroyed.
        auto design = std::make_unique<PlumeDesign>(service);
        // The fonts are worked out ahead: every later change of the scale (the window being
        // attached first of all) works them out again.
        QObject::connect(&scale, &ServiceDisplayScale::scaleChanged, design.get(),
                         &PlumeDesign::refresh);
        return design;
    });
    registerIfMissing<DisplayScale>(
        [] { return std::make_unique<DisplayScale>(di<ServiceDisplayScale>()); });
    registerIfMissing<ToolsProgressIndicator>(
        [] { return std::make_unique<ToolsProgressIndicator>(); });
    registerIfMissing<ToolsFlushbar>([] { return std::make_unique<ToolsFlushbar>(); });
    registerIfMissing<WidgetKitStyle>([] { return std::make_unique<WidgetKitStyle>(nullptr); });
    registerIfMissing<KitHaptics>([] { return std::make_unique<KitHaptics>(nullptr); });
    registerIfMissing<DialogNavigator>([] { return std::make_unique<DialogNavigator>(nullptr); });
    // Registered under the interface, so code that asks for ErrorPresenter gets the
    // AlertPresenter. Both presenters use the one DialogNavigator.
    registerIfMissing<ErrorPresenter>(
        [] { return std::make_unique<AlertPresenter>(di<DialogNavigator>()); });
    registerIfMissing<SubscriptionErrorPresenter>(
        [] { return std::make_unique<SubscriptionAlertPresenter>(di<DialogNavigator>()); });
}
