// guest-screen-sim: the point-of-sale side and every outside service the guest screen talks
// to, on one local port. See README.md beside this file.
#include "PayloadData.h"
#include "SimOptions.h"
#include "SimPlayer.h"
#include "SimScenario.h"
#include "SimServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>
#include <memory>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
// Runs on a thread of its own that Windows starts; a queued call is safe from any thread.
BOOL WINAPI onConsoleControl(DWORD event)
{
    // Other events, such as closing the console, are left to the next handler.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    // TRUE marks the event as handled; otherwise the default handler would end the process before
    // the event loop could finish.
    return TRUE;
}
#else
// The signal handler writes to end 0 and the event loop watches end 1. It is global because a
// signal handler receives nothing but the signal number.
int g_signalPipe[2] = { -1, -1 };

// Only a write is safe inside a signal handler; the event loop does the rest.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}
#endif

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("guest-screen-sim"));
    QTextStream err(stderr);
    QTextStream out(stdout);

    QString message;
    int exitCode = 0;
    const std::optional<SimOptions> options
        = SimOptions::parse(app.arguments(), &message, &exitCode);
    // No options means there is nothing to run: with exit code 0 the message is regular output and
    // goes to stdout, otherwise it is an error for stderr.
    if (!options) {
        (exitCode == 0 ? out : err) << message << Qt::endl;
        return exitCode;
    }
    if (options->listScenarios) {
        for (const QString &folder : SimOptions::scenarioFolders()) {
            for (const QFileInfo &file : QDir(folder).entryInfoList({ QStringLiteral("*.json") },
                                                                    QDir::Files, QDir::Name)) {
                // The try block is inside the loop, so a scenario that fails to load is listed as
                // broken and the rest still appear.
                try {
                    const SimScenario s = SimScenario::load(file.filePath());
                    out << file.completeBaseName() << "\t" << s.description << Qt::endl;
                } catch (const SimScenarioError &e) {
                    out << file.completeBaseName() << "\tBROKEN: " << e.text() << Qt::endl;
                }
            }
        }
        return 0;
    }

    // Optional, so that the set can be filled inside the try block and still be used after it.
    std::optional<SimScenarioSet> scenarios;
    try {
        scenarios = SimScenarioSet::load(options->scenarioPaths);
    } catch (const SimScenarioError &e) {
        err << "guest-screen-sim: " << e.text() << Qt::endl;
        return 1;
    }
    // Missing pictures only cause a warning; the simulator starts anyway.
    if (!options->server.imagesDir.exists())
        err << "guest-screen-sim: no pictures at " << options->server.imagesDir.path()
            << " (build the guest-screen-sim-pictures target, or pass --images)" << Qt::endl;

    // Declared after app, so it is destroyed first, while the application object still exists. It
    // takes its own copy of the scenarios, and the set here stays usable for the printout below.
    SimServer server(options->server, *scenarios);
    QString error;
    if (!server.start(&error)) {
        err << "guest-screen-sim: " << error << Qt::endl;
        return 1;
    }
    // Ctrl-C and SIGTERM (Ctrl-C and Ctrl-Break on Windows) end the event loop, so the
    // publisher thread is joined on the way out.
#ifdef Q_OS_WIN
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    std::unique_ptr<QSocketNotifier> signalNotifier;
    // The handlers are installed only once the pair and its notifier exist. If the pair cannot be
    // created, the signals keep their default action and end the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[1], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &app,
                         [] { QCoreApplication::quit(); });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
#endif

    const SimTerminal &terminal = scenarios->first().terminal;
    out << "guest-screen-sim on " << server.baseUrl() << " playing " << scenarios->names()
        << (options->server.loop ? " in a loop" : " once") << Qt::endl;
    out << "  broker " << options->server.broker.host << ':' << options->server.broker.port;
    // Port 0 means no relay is running, so the line names the broker alone.
    if (server.brokerProxyPort() != 0)
        out << ", screens reach it through the relay on port " << server.brokerProxyPort();
    out << Qt::endl;
    out << "  connection codes: " << scenarios->codes().join(QStringLiteral(", ")) << Qt::endl;
    out << "  launch argument: " << PayloadData::fromJson(terminal.payloadData()).toJsonString()
        << Qt::endl;
    out << "  state: " << server.baseUrl() << "/sim/state" << Qt::endl;
    // Returns once one of the handlers above calls quit(), which gives exit code 0; the server is
    // then destroyed as main() unwinds.
    return app.exec();
}
