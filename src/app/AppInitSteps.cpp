/*
 * Builds the start-up sequence as a list of numbered, named closures and runs them strictly one
 * after another. runAll() moves the list into a StepRunner, whose next() takes one step and gives
 * runOne() a callback that leads back to next(). runOne() turns an exception into a logged,
 * finished step and lets a step finish only once, so the chain neither stops nor forks. Later
 * steps rely on earlier ones: the settings and services they look up are registered by step 3.
 */
#include "AppInitSteps.h"

#include "AppDI.h"
#include "AppErrorHooks.h"
#include "AppSettings.h"
#include "AppSupport.h"
#include "AppTranslates.h"
#include "AppVersion.h"
#include "Log.h"
#include "NetworkImageCache.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "ServiceAssets.h"
#include "ServiceAuth.h"
#include "ServiceConnectionHealth.h"
#include "ServiceDevice.h"
#include "ServicePayloads.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDebug.h"
#include "ServiceTerminals.h"
#include "ToolsDevice.h"
#include "ToolsFigma.h"
#include "Translate.h"

#include <QTimer>
#include <memory>

// The position in the list decides the order; the number serves only the error log. Step 3, for
// example, stands at index 1, right after step 1. A new step must call done on every path, or the
// start-up stays at it and `finished` is never called.
std::vector<AppInitSteps::Step> AppInitSteps::steps(bool echoLogToConsole)
{
    // Numbers follow the full start-up order. Step 2, the configuration, is App::init's own;
    // 9 to 11 need no step of their own here: the application object exists before init, the
    // window goes full screen with AppScreenPlacement, and the progress overlay is part of the
    // root window.
    return {
        { 1, QStringLiteral("flushbar colour"),
          [](Done done) {
              AppSupport::color_flushbar_message() = QColor(143, 192, 86);
              done();
          } },
        { 3, QStringLiteral("registrations"),
          [echoLogToConsole](Done done) {
              // Must come before the lookups below and in the later steps: they ask the registry
              // for what is registered here.
              setupDI(echoLogToConsole);
              // The first line of every log: what runs, on what, with which settings.
              const AppSettings &settings = di<AppSettings>();
              logI(AppVersion::startLine(settings.path()));
              settings.logReport();
              done();
          } },
        { 4, QStringLiteral("toolkit error hook"),
          [](Done done) {
              AppErrorHooks::installToolkitHook();
              done();
          } },
        { 5, QStringLiteral("uncaught error hook"),
          [](Done done) {
              AppErrorHooks::installUncaughtHook();
              done();
          } },
        { 6, QStringLiteral("orientation"),
          [](Done done) {
              di<ToolsDevice>().lockScreenLandscape();
              done();
          } },
        { 7, QStringLiteral("system bars"),
          [](Done done) {
              di<ToolsDevice>().setStatusBarDark();
              done();
          } },
        { 8, QStringLiteral("storage"),
          [](Done done) {
              AppSupport::init();
              done();
          } },
        { 12, QStringLiteral("translations"),
          [](Done done) {
              di<Translate>().init();
              // Set after the init above, so a lookup through this hook finds the translations
              // object already initialised.
              AppTranslates::setTranslateLookup(
                  [](const QString &key) { return di<Translate>().getTranslate(key); });
              done();
          } },
        { 13, QStringLiteral("build configuration"),
          [](Done done) {
              // The service receives done itself, so the next step starts when the service calls
              // it, not when this closure returns. Steps 14, 16 and 19 work the same way.
              di<ServicePlumeBuildConfig>().init(done);
          } },
        { 14, QStringLiteral("assets"),
          [](Done done) {
              di<ServiceAssets>().init(done);
          } },
        { 15, QStringLiteral("design overlay tool"),
          [](Done done) {
              const AppSettings &settings = di<AppSettings>();
              di<ToolsFigma>().init(settings.value(QStringLiteral("figma/token")),
                                    settings.value(QStringLiteral("figma/host")));
              done();
          } },
        { 16, QStringLiteral("access token"),
          [](Done done) {
              di<ServiceAuth>().init(done);
          } },
        { 17, QStringLiteral("device"),
          [](Done done) {
              di<ServiceDevice>().init();
              // The name is cached for the session; a failure only leaves it uncached.
              di<ServiceDevice>().getDeviceName().then([done](const QString &) { done(); },
                                                       [done](std::exception_ptr) { done(); });
          } },
        { 18, QStringLiteral("payload"),
          [](Done done) {
              di<ServicePayloads>().init();
              done();
          } },
        { 19, QStringLiteral("terminal session"),
          [](Done done) {
              di<ServiceTerminals>().init(done);
          } },
        { 20, QStringLiteral("context store"),
          [](Done done) {
              // Only the lookup itself matters here; the returned reference is dropped. Steps 23
              // and 24 do the same.
              di<ServiceAppContext>();
              done();
          } },
        { 21, QStringLiteral("connection health"),
          [](Done done) {
              auto &health = di<ServiceConnectionHealth>();
              // The interval is set before init() so that the service starts with the configured
              // value.
              health.setSummaryInterval(ServiceConnectionHealth::summaryIntervalFromSetting(
                  di<AppSettings>().value(QStringLiteral("health/summarySeconds"))));
              health.init();
              done();
          } },
        { 22, QStringLiteral("debug settings"),
          [](Done done) {
              di<ServicePlumeDebug>().setDebugEnabled(true);
              di<ServicePlumeDebug>().clearStartupLock();
              done();
          } },
        { 23, QStringLiteral("device tools"),
          [](Done done) {
              di<ToolsDevice>();
              done();
          } },
        { 24, QStringLiteral("image cache"),
          [](Done done) {
              di<NetworkImageCache>();
              done();
          } },
    };
}

void AppInitSteps::runOne(const Step &step, Done done)
{
    // The flag is on the heap because copying a std::function copies its captures: every copy of
    // `once` has to see the same flag. A step that calls done and then throws would otherwise
    // advance the chain twice, running two steps at the same time.
    auto called = std::make_shared<bool>(false);
    Done once = [called, done] {
        if (*called)
            return;
        *called = true;
        done();
    };
    // Only what is thrown before run() returns is caught here. A step that finishes later has to
    // report its failure by calling done, as step 17 does in its rejection branch.
    try {
        step.run(once);
    } catch (const std::exception &error) {
        logE(QStringLiteral("Ошибка шага инициализации [%1] %2").arg(step.number).arg(step.name),
             error);
        once();
    } catch (...) {
        logE(QStringLiteral("Ошибка шага инициализации [%1] %2").arg(step.number).arg(step.name));
        once();
    }
}

namespace {
// Walks the steps; each finished step schedules the next through its own callback, so the
// runner stays alive exactly while a step is pending.
struct StepRunner : std::enable_shared_from_this<StepRunner>
{
    std::vector<AppInitSteps::Step> steps;
    size_t index = 0;
    AppInitSteps::Done finished;

    void next()
    {
        if (index >= steps.size()) {
            if (finished)
                finished();
            return;
        }
        // The index moves on before the step runs, because a synchronous step calls next() again
        // from inside runOne(); with a later increment it would pick the same step again. The
        // reference stays valid since the vector is not changed after runAll() has filled it.
        const AppInitSteps::Step &step = steps[index++];
        // The callback owns the runner: runAll() drops its own pointer on return, while a step may
        // still be waiting for an answer.
        auto self = shared_from_this();
        AppInitSteps::runOne(step, [self] { self->next(); });
    }
};
} // namespace

// Returns as soon as a step is left waiting; if all steps finish synchronously, `finished` has
// already run by then. An empty list calls `finished` at once.
void AppInitSteps::runAll(std::vector<Step> steps, Done finished)
{
    auto runner = std::make_shared<StepRunner>();
    runner->steps = std::move(steps);
    runner->finished = std::move(finished);
    runner->next();
}
