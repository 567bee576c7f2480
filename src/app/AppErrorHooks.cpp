#include "AppErrorHooks.h"

#include "CrashHandler.h"
#include "Log.h"
#include "Logger.h"
#include "LoggerTools.h"
#include "Registry.h"
#include "UtilsTerminateHook.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {
QtMessageHandler g_previousHandler = nullptr;
AppErrorHooks::Reporter g_reporter = nullptr;
AppErrorHooks::Flusher g_flusher = nullptr;
// How long a crash waits for its report to go out.
constexpr int kTerminateFlushMs = 2000;
bool g_uncaughtInstalled = false;
// Read on the worker thread too.
std::atomic<bool> g_logEchoes { false };
thread_local bool t_inHandler = false;

// The broker worker's own lines (category "AMQP", Qt debug and info messages made on the
// worker thread) belong in the log: a Windows till has no console to show them.
bool isLoggedCategory(const QMessageLogContext &context)
{
    return context.category && std::strcmp(context.category, "AMQP") == 0;
}

void logCategoryLine(QtMsgType type, const QString &message)
{
    if (!Log::hasLogger())
        return;
    const LogLevel level = type == QtDebugMsg ? LogLevel::Debug : LogLevel::Info;
    di<Logger>().log(level, QStringLiteral("[AMQP] ") + LoggerTools::modifyLogMessage(message));
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool logged = (type == QtDebugMsg || type == QtInfoMsg) && isLoggedCategory(context);
    // The toolkit's own presentation first: the console. A line that goes to the log reaches
    // the console through the log's own echo, once. (Nothing here reads the registry: this
    // runs on the worker thread too.)
    if (g_previousHandler && !(logged && AppErrorHooks::logEchoesToConsole()))
        g_previousHandler(type, context, message);
    if (logged) {
        // Handed over, queued, to the log's thread: the logger and the registry are not
        // touched from the worker.
        QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread())
            QMetaObject::invokeMethod(
                app, [type, message] { logCategoryLine(type, message); }, Qt::QueuedConnection);
        else
            logCategoryLine(type, message);
        return;
    }
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    // A logging output that itself warns must not loop back here.
    if (t_inHandler)
        return;
    t_inHandler = true;
    QString where;
    if (context.file)
        where = QStringLiteral("%1:%2").arg(QString::fromUtf8(context.file)).arg(context.line);
    if (context.function)
        where += (where.isEmpty() ? QString() : QStringLiteral(" "))
            + QString::fromUtf8(context.function);
    // The log and its outputs belong to the UI thread: a message from another thread is
    // handed over and written there. Warnings are logged, never reported as errors.
    const bool warning = type == QtWarningMsg;
    const auto deliver = [message, where, warning] {
        if (warning)
            AppErrorHooks::logWarning(message, where);
        else
            AppErrorHooks::reportUnhandled(message, where);
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
    else
        deliver();
    t_inHandler = false;
}

void terminateHandler()
{
    QString text = QStringLiteral("terminate");
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
            text = QStringLiteral("unknown exception");
        }
    }
    // The stack as it is now (the abort below finds the dump written and adds nothing).
    CrashHandler::writeDump(("terminate: " + text.toUtf8()).constData());
    AppErrorHooks::reportUnhandled(text, QString());
    // The report is only queued so far: let it go out before the process ends. It carries no
    // stack; the next start sends the dump's report with the stack all the same.
    if (g_flusher)
        g_flusher(kTerminateFlushMs);
    std::fflush(stdout);
    std::abort();
}
} // namespace

void AppErrorHooks::installToolkitHook()
{
    QtMessageHandler previous = qInstallMessageHandler(messageHandler);
    if (previous != messageHandler)
        g_previousHandler = previous;
}

void AppErrorHooks::installUncaughtHook()
{
    g_uncaughtInstalled = true;
    // Threads of ours (the AMQP worker) take it over as they start.
    UtilsTerminateHook::install(terminateHandler);
}

void AppErrorHooks::setLogEchoesToConsole(bool echoes)
{
    g_logEchoes = echoes;
}

bool AppErrorHooks::logEchoesToConsole()
{
    return g_logEchoes;
}

bool AppErrorHooks::isUncaughtHookInstalled()
{
    return g_uncaughtInstalled;
}

void AppErrorHooks::setReporter(Reporter reporter)
{
    g_reporter = reporter;
}

void AppErrorHooks::setFlusher(Flusher flusher)
{
    g_flusher = flusher;
}

AppErrorHooks::Reporter AppErrorHooks::reporter()
{
    return g_reporter;
}

void AppErrorHooks::logWarning(const QString &message, const QString &where)
{
    const QString text = where.isEmpty() ? message : message + QLatin1Char('\n') + where;
    if (Log::hasLogger())
        di<Logger>().warning(text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

void AppErrorHooks::reportUnhandled(const QString &error, const QString &stackTrace)
{
    if (Log::hasLogger())
        di<Logger>().error(QStringLiteral("Unhandled error: ") + error + QLatin1Char('\n')
                           + stackTrace);
    else
        std::fprintf(stderr, "Unhandled error: %s\n%s\n", qPrintable(error),
                     qPrintable(stackTrace));
    if (g_reporter)
        g_reporter(error, stackTrace);
}
