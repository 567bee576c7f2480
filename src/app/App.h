#pragma once

#include "SentryOptions.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class Config;
class QQmlApplicationEngine;
class QQuickWindow;
class AppScreenPlacement;

// The start sequence: initialise every service in the fixed order, hand over the launch
// argument, then mount the root window whose home is the home screen.
class App
{
public:
    enum class State { Registering, Initialising, ReporterStarting, Running };

    // The names every folder and the settings search depend on, and the version; called on
    // the application object before anything reads a path.
    static void setIdentity();

    // Starts everything; `mounted` is called once the root window exists.
    static void start(std::unique_ptr<Config> config, const QStringList &arguments,
                      std::function<void()> mounted = {});
    // Registers and initialises every service; `done` after the last step.
    static void init(std::unique_ptr<Config> config, std::function<void()> done);
    // Starts the error reporting client with the deployment's endpoint.
    static void startErrorReporting();
    // Its options: the endpoint, release "guest-screen@" + version, the environment setting,
    // and this screen's local terminal id as the tag "guest_id".
    static SentryOptions errorReportingOptions();
    // Loads the root window (navigator, overlays, home screen) into the engine.
    static QQuickWindow *instanceApp();
    // Tears the window down and disposes every service, newest first.
    static void shutdown();

    static State state();
    static QQmlApplicationEngine *engine();
    static QQuickWindow *window();
    // The root navigator; null while the root has not been created ("no context").
    static QObject *navigatorContext();

    // Registrations of the view layer (which builds on this one), run before the root loads.
    static void setViewRegistrations(std::function<void()> registrations);

    // Echo the log to standard error (the program, not the tests); init hands it to the
    // registrations.
    static void setEchoLogToConsole(bool echo);
    static bool echoLogToConsole();

    static inline const char *kRootUrl = "qrc:/qt/qml/GuestScreen/Root/AppRoot.qml";
};
