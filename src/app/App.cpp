/*
 * Takes the program from its configuration to a visible window and back down again. Starting
 * registers the configuration, runs the initialisation steps and, in their completion callback,
 * hands over the arguments, starts error reporting, loads the QML root and begins log shipping.
 * One process-wide state object holds the engine, the window and its helpers, while services are
 * reached through the registry. The setters for view registrations and console echo must be called
 * before the start, since their values are read during it.
 */
#include "App.h"

#include "AppExitFlush.h"

#include "AppErrorHooks.h"
#include "AppInitSteps.h"
#include "AppLaunchArgument.h"
#include "AppScreenPlacement.h"
#include "AppScreenshot.h"
#include "AppSettings.h"
#include "AppVersion.h"
#include "Config.h"
#include "DishImageProvider.h"
#include "Log.h"
#include "NetworkImageCache.h"
#include "Registry.h"
#include "SentryClient.h"
#include "SentryOptions.h"
#include "ServiceConnectionHealth.h"
#include "ServiceDishImages.h"
#include "ServiceDisplayScale.h"
#include "ServiceLogSender.h"
#include "ServiceTerminals.h"
#include "ToolsNavigator.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <chrono>
#include <cstdio>

namespace {
// The engine owns the root window; placement and screenshot are built on that window, so shutdown
// drops them before the engine.
struct AppState
{
    App::State state = App::State::Registering;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // A QPointer turns null by itself when the window is destroyed, so window() does not hand out
    // a dangling pointer.
    QPointer<QQuickWindow> window;
    std::unique_ptr<AppScreenPlacement> placement;
    std::unique_ptr<AppScreenshot> screenshot;
    bool echo = false;
    std::function<void()> viewRegistrations;
};

// A function-local static is built on first use, so the setters work before init() has run.
AppState &s()
{
    static AppState state;
    return state;
}
} // namespace

void App::setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("GuestScreen"));
    QCoreApplication::setApplicationName(AppVersion::kProgramName);
    QCoreApplication::setApplicationVersion(AppVersion::version());
}

// Takes effect at the next instanceApp(), which runs the callback before loading the QML; an empty
// function is skipped.
void App::setViewRegistrations(std::function<void()> registrations)
{
    s().viewRegistrations = std::move(registrations);
}

// Read once, when init() builds the step list; a later change does not alter steps already built.
void App::setEchoLogToConsole(bool echo)
{
    s().echo = echo;
}

bool App::echoLogToConsole()
{
    return s().echo;
}

App::State App::state()
{
    return s().state;
}

QQmlApplicationEngine *App::engine()
{
    return s().engine.get();
}

QQuickWindow *App::window()
{
    return s().window;
}

// Null until ToolsNavigator is registered; the check comes first so that an early caller does not
// ask the registry for an absent service.
QObject *App::navigatorContext()
{
    if (!Registry::instance().isRegistered<ToolsNavigator>())
        return nullptr;
    return di<ToolsNavigator>().navigator();
}

// Moves the state from Registering to Initialising and leaves it there: start() advances it
// further in the callback. An empty done is allowed.
void App::init(std::unique_ptr<Config> config, std::function<void()> done)
{
    s().state = State::Registering;
    // Step 2: the configuration before any other service, so every service can reach it.
    Registry::instance().registerSingleton<Config>(std::move(config));
    s().state = State::Initialising;
    AppInitSteps::runAll(AppInitSteps::steps(echoLogToConsole()), [done = std::move(done)] {
        logI(QStringLiteral("Инициализация завершена"));
        if (done)
            done();
    });
}

void App::start(std::unique_ptr<Config> config, const QStringList &arguments,
                std::function<void()> mounted)
{
    // The arguments are captured by copy because the callback may outlive the caller's list.
    init(std::move(config), [arguments, mounted = std::move(mounted)] {
        logI(QStringLiteral("Аргументы запуска [%1]").arg(arguments.size()));
        // Handed over before the window is built, so the launch data is in place when the QML
        // loads.
        AppLaunchArgument::handOver(arguments);
        s().state = State::ReporterStarting;
        startErrorReporting();
        instanceApp();
        // Log shipping runs from start-up on; the home screen starting it again is harmless.
        di<ServiceLogSender>().init();
        // Set before mounted runs, so that callback already sees Running from state().
        s().state = State::Running;
        if (mounted)
            mounted();
    });
}

void App::startErrorReporting()
{
    // Errors raised before this point reach the log only.
    if (di<SentryClient>().start(errorReportingOptions())) {
        // The hooks are installed only once the client reports a successful start; otherwise they
        // are left as they were.
        AppErrorHooks::setReporter(&SentryClient::reportUnhandledError);
        AppErrorHooks::setFlusher(
            [](int timeoutMs) { return AppExitFlush::flushReports(timeoutMs); });
    }
}

SentryOptions App::errorReportingOptions()
{
    const AppSettings &settings = di<AppSettings>();
    SentryOptions options;
    options.dsn = settings.value(QStringLiteral("sentry/dsn"));
    options.release = AppVersion::sentryRelease();
    options.environment = settings.value(QStringLiteral("sentry/environment"));
    // The same id as the log's "guest_id" label, so a report leads to this screen's logs.
    if (Registry::instance().isCreated<ServiceTerminals>()
        && !di<ServiceTerminals>().terminalId().isEmpty())
        options.tags.insert(QStringLiteral("guest_id"), di<ServiceTerminals>().terminalId());
    options.tags.insert(QStringLiteral("revision"), AppVersion::revision());
    options.debug = false;
    // Rates are fractions from 0 to 1, so 1.0 keeps every error event and every trace.
    options.sampleRate = 1.0;
    options.tracesSampleRate = 1.0;
    return options;
}

// Builds the engine on first use, prepares it, loads the root and wires up the window.
// Registrations, network factory, image provider and import path all come before load(), because
// the QML may need them while it is being created. Returns null if nothing was created or the root
// is not a QQuickWindow.
QQuickWindow *App::instanceApp()
{
    if (!s().engine)
        s().engine = std::make_unique<QQmlApplicationEngine>();
    QQmlApplicationEngine &engine = *s().engine;
    if (s().viewRegistrations)
        s().viewRegistrations();
    // Every network picture of the screens goes through the one disk-backed cache.
    engine.setNetworkAccessManagerFactory(di<NetworkImageCache>().qmlFactory());
    // The engine takes ownership of the provider, so it is not deleted here.
    engine.addImageProvider(DishImageProvider::kProviderId,
                            new DishImageProvider(di<ServiceDishImages>()));
    // Qt 6.4 does not search the modules' resource prefix by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QString::fromLatin1(kRootUrl)));
    if (engine.rootObjects().isEmpty()) {
        logE(QStringLiteral("Корневое окно не создано"));
        return nullptr;
    }
    // The cast gives null for a root of another type, and the window steps below are then skipped.
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    s().window = window;
    if (window)
        di<ServiceDisplayScale>().attach(window);
    if (QObject *navigator
        = window ? window->findChild<QObject *>(QStringLiteral("navigator")) : nullptr)
        di<ToolsNavigator>().setNavigator(navigator);
    if (window) {
        // Without registered settings the screen choice is an empty string.
        const QString setting = Registry::instance().isRegistered<AppSettings>()
            ? di<AppSettings>().value(QStringLiteral("display/screen"))
            : QString();
        if (qEnvironmentVariableIsSet("GUEST_SCREEN_WINDOWED")) {
            // A desktop preview: an ordinary window instead of the guest's full screen.
            window->setFlags(Qt::Window);
            window->resize(1280, 720);
            window->show();
        } else {
            s().placement = std::make_unique<AppScreenPlacement>(window, setting);
            s().placement->place();
        }
        s().screenshot = std::make_unique<AppScreenshot>(window);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [] {
                // The connection fires once per connect; the static flag also keeps the line to
                // one per process if instanceApp() connects again.
                static bool first = true;
                if (first) {
                    first = false;
                    logI(QStringLiteral("Первый кадр"));
                    // Start-up measurements read this line (the monotonic clock, in ns).
                    if (qEnvironmentVariableIsSet("GUEST_SCREEN_REPORT_FIRST_FRAME")) {
                        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch());
                        std::printf("first-frame-steady-ns %lld\n", (long long)ns.count());
                        // Flushed at once, since stdout is usually buffered when piped and a
                        // reader would otherwise wait.
                        std::fflush(stdout);
                    }
                }
            },
            Qt::SingleShotConnection);
        // Contexts applied before this frame are now on screen: the health window's latency.
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
            if (Registry::instance().isCreated<ServiceConnectionHealth>())
                di<ServiceConnectionHealth>().markFrameSwapped();
        });
    }
    return window;
}

void App::shutdown()
{
    // Logs and error reports still waiting go out first, within a bound.
    AppExitFlush::run();
    // Window helpers go before the engine that owns the window, and the registry goes last because
    // the engine's image provider and network factory were built from its services.
    s().screenshot.reset();
    s().placement.reset();
    s().engine.reset();
    s().window = nullptr;
    Registry::instance().reset();
}
