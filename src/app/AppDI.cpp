/*
 * Registers how each service of the program is built and, for some, how it is torn down. The
 * factories are lambdas kept by the registry, so a service and its wiring come into being together
 * when it is first needed. Links between services are handed over as callbacks that look the other
 * side up when called, which lets a service refer to one registered further down. Two helper
 * functions add the support and backend registrations at their place in the sequence.
 */
#include "AppDI.h"

#include "AppAssetsPath.h"
#include "AppSettings.h"
#include "BackendDI.h"
#include "ConsoleEchoOutput.h"
#include "FontsLoader.h"
#include "LogSenderOutput.h"
#include "NetworkImageCache.h"
#include "Registry.h"
#include "SecretStore.h"
#include "SentryClient.h"
#include "SentryErrorReporter.h"
#include "ServiceAppContext.h"
#include "ServiceAssets.h"
#include "ServiceConnectionHealth.h"
#include "ServiceConnectionSequence.h"
#include "ServiceDevice.h"
#include "ServiceDishImages.h"
#include "ServiceDisplayScale.h"
#include "ServiceLogSender.h"
#include "ServicePlumeBaseUrl.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDebug.h"
#include "ServicePlumeDesign.h"
#include "ServiceRabbit.h"
#include "ServiceTerminals.h"
#include "SupportDI.h"
#include "ToolsFigma.h"
#include "ToolsFlushbar.h"
#include "ToolsMapperDecimal.h"
#include "ToolsProgressIndicator.h"
#include "Translate.h"
#include "TranslatorService.h"

namespace {
// Labels of a log batch: the screen's own id, then what identifies the order on screen.
ServiceLogSender::Labels logLabels()
{
    // Asks isCreated() before each lookup so that labelling a log batch does not itself create a
    // service. Early in the start the labels are simply fewer.
    ServiceLogSender::Labels labels;
    Registry &r = Registry::instance();
    const QString guestId
        = r.isCreated<ServiceTerminals>() ? di<ServiceTerminals>().terminalId() : QString();
    // Added even when the id is still empty, unlike the context labels below, which are left out
    // when they have no value.
    labels.append({ QStringLiteral("guest_id"), guestId });
    if (!r.isCreated<ServiceAppContext>())
        return labels;
    const auto context = di<ServiceAppContext>().context();
    if (!context)
        return labels;
    // Skips both a missing value and an empty one, so a label that is present carries text.
    auto add = [&labels](const char *name, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            labels.append({ QString::fromLatin1(name), *value });
    };
    add("context_terminalID", context->terminalId);
    if (context->order) {
        add("context_orderNum", context->order->number);
        add("context_orderId", context->order->id);
    }
    return labels;
}

ServiceLogSender::Endpoint logEndpoint()
{
    // Read from the settings on each call, so registering the sender needs no settings yet.
    const AppSettings &settings = di<AppSettings>();
    return { QUrl(settings.value(QStringLiteral("loki/url"))),
             settings.value(QStringLiteral("loki/user")),
             settings.value(QStringLiteral("loki/password")) };
}
// The debug screen needs the settings PIN; the home screen installs the PIN dialog. Before
// that, the screen opens only where no PIN is set at all.
void debugScreenPinCheck(std::function<void(bool)> confirmed)
{
    // Tests isRegistered() and not isCreated() as logLabels() does: a terminals service that
    // nobody has used yet must still be asked, or a PIN that is set would look like none.
    const QString pin = Registry::instance().isRegistered<ServiceTerminals>()
        ? di<ServiceTerminals>().getSettingsPin()
        : QString();
    confirmed(pin.isEmpty());
}
} // namespace

// Must run before the first di<>() lookup of a service registered here. The flag only decides
// whether the log gets a second output on the console.
void setupDI(bool echoLogToConsole)
{
    Registry &r = Registry::instance();
    r.registerLazySingleton<AppSettings>([] { return std::make_unique<AppSettings>(); });
    r.registerLazySingleton<ServiceLogSender>([] {
        auto sender = std::make_unique<ServiceLogSender>();
        // Passed as functions and not as results: the terminal and the order on screen change
        // while the program runs, so labels taken once here would go stale.
        sender->setLabelSource(logLabels);
        sender->setEndpointSource(logEndpoint);
        return sender;
    });
    // Unlike the services, the log outputs are created right away, because setupSupportDI() takes
    // them as finished objects. The vector is moved there and must not be used afterwards.
    std::vector<std::shared_ptr<LogOutput>> outputs;
    outputs.push_back(std::make_shared<LogSenderOutput>());
    if (echoLogToConsole)
        outputs.push_back(std::make_shared<ConsoleEchoOutput>());
    setupSupportDI(std::move(outputs));
    r.registerLazySingleton<ToolsFlushbar>([] { return std::make_unique<ToolsFlushbar>(); });
    r.registerLazySingleton<ToolsProgressIndicator>(
        [] { return std::make_unique<ToolsProgressIndicator>(); });
    r.registerLazySingleton<ToolsFigma>([] { return std::make_unique<ToolsFigma>(); });
    r.registerLazySingleton<SecretStore>([] { return std::make_unique<SecretStore>(); });
    r.registerLazySingleton<SentryClient>([] { return std::make_unique<SentryClient>(); });
    // Registered under the interface type, so callers ask for ErrorReporter and do not depend on
    // the Sentry class behind it.
    r.registerLazySingleton<ErrorReporter>([] { return std::make_unique<SentryErrorReporter>(); });

    r.registerLazySingleton<Translate>([] {
        // The asset path is worked out inside the factory, at first use, not while the
        // registrations run.
        return std::make_unique<Translate>(AppAssetsPath::filePath(TranslatorService::kAssetFile));
    });
    r.registerLazySingleton<ServicePlumeBuildConfig>([] {
        auto buildConfig = std::make_unique<ServicePlumeBuildConfig>();
        // Set inside the factory, so nobody can get hold of a build configuration that lacks its
        // font download step.
        buildConfig->setFontsDownloader(&FontsLoader::downloadStep);
        return buildConfig;
    });
    r.registerLazySingleton<ServicePlumeDesign>([] {
        auto design = std::make_unique<ServicePlumeDesign>();
        // Text sizes follow the display's font factor.
        design->setFontScaleSource([] {
            // Evaluated whenever the design asks, so a later change of the factor is picked up.
            // Until the scale service exists the factor is 1.0, which leaves sizes unchanged, and
            // asking does not create that service.
            return Registry::instance().isCreated<ServiceDisplayScale>()
                ? di<ServiceDisplayScale>().fontFactor()
                : 1.0;
        });
        return design;
    });
    // Created with its start-up lock set: no debug icon until start-up has finished.
    r.registerLazySingleton<ServicePlumeDebug>([] {
        auto debug = std::make_unique<ServicePlumeDebug>();
        // Installs the check that applies until the home screen replaces it with its dialog.
        debug->setPinCheck(debugScreenPinCheck);
        return debug;
    });
    r.registerLazySingleton<ServicePlumeBaseUrl>(
        [] { return std::make_unique<ServicePlumeBaseUrl>(); });
    r.registerLazySingleton<NetworkImageCache>(
        [] { return std::make_unique<NetworkImageCache>(); });
    r.registerLazySingleton<ServiceAssets>(
        [] {
            auto assets = std::make_unique<ServiceAssets>();
            // The loader is handed in as a callback, so the wiring between the assets service and
            // FontsLoader stays in this function.
            assets->setFontsLoader(
                [](const BuildConfig &config) { FontsLoader::startLoadFonts(config); });
            return assets;
        },
        [](ServiceAssets &s) { s.onDispose(); });
    r.registerLazySingleton<ServiceDishImages>(
        [] { return std::make_unique<ServiceDishImages>(); });
    setupBackendDI();
    // The factories above that mention ServiceTerminals are not affected by its later place, since
    // they look it up only when their callbacks run.
    r.registerLazySingleton<ServiceTerminals>([] { return std::make_unique<ServiceTerminals>(); },
                                              [](ServiceTerminals &s) { s.dispose(); });
    r.registerLazySingleton<ServiceAppContext>(
        [] { return std::make_unique<ServiceAppContext>(); });
    r.registerLazySingleton<ServiceConnectionHealth>(
        [] { return std::make_unique<ServiceConnectionHealth>(); },
        [](ServiceConnectionHealth &s) { s.dispose(); });
    r.registerLazySingleton<ServiceDevice>([] { return std::make_unique<ServiceDevice>(); });
    // Has a teardown call like the health and sequence services around it; a new service that
    // needs dispose() has to be given one in the same way, or it will not be called from here.
    r.registerLazySingleton<ServiceRabbit>([] { return std::make_unique<ServiceRabbit>(); },
                                           [](ServiceRabbit &s) { s.dispose(); });
    r.registerLazySingleton<ServiceConnectionSequence>(
        [] { return std::make_unique<ServiceConnectionSequence>(); },
        [](ServiceConnectionSequence &s) { s.dispose(); });
    r.registerLazySingleton<ServiceDisplayScale>(
        [] { return std::make_unique<ServiceDisplayScale>(); });
    r.registerLazySingleton<ToolsMapperDecimal>(
        [] { return std::make_unique<ToolsMapperDecimal>(); });
}
