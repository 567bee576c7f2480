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
    registerIfMissing<PlumeDesign>(
        [] { return std::make_unique<PlumeDesign>(di<ServicePlumeDesign>()); });
    registerIfMissing<DisplayScale>(
        [] { return std::make_unique<DisplayScale>(di<ServiceDisplayScale>()); });
    registerIfMissing<ToolsProgressIndicator>(
        [] { return std::make_unique<ToolsProgressIndicator>(); });
    registerIfMissing<ToolsFlushbar>([] { return std::make_unique<ToolsFlushbar>(); });
    registerIfMissing<WidgetKitStyle>([] { return std::make_unique<WidgetKitStyle>(nullptr); });
    registerIfMissing<KitHaptics>([] { return std::make_unique<KitHaptics>(nullptr); });
    registerIfMissing<DialogNavigator>([] { return std::make_unique<DialogNavigator>(nullptr); });
    registerIfMissing<ErrorPresenter>(
        [] { return std::make_unique<AlertPresenter>(di<DialogNavigator>()); });
    registerIfMissing<SubscriptionErrorPresenter>(
        [] { return std::make_unique<SubscriptionAlertPresenter>(di<DialogNavigator>()); });
}
