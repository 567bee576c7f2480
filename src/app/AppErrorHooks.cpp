#include "AppErrorHooks.h"

#include "Log.h"
#include "Logger.h"
#include "Registry.h"
#include "UtilsTerminateHook.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <cstdio>
#include <exception>

namespace {
QtMessageHandler g_previousHandler = nullptr;
AppErrorHooks::Reporter g_reporter = nullptr;
AppErrorHooks::Flusher g_flusher = nullptr;
// How long a crash waits for its report to go out.
constexpr int kTerminateFlushMs = 2000;
bool g_uncaughtInstalled = false;
thread_local bool t_inHandler = false;

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The toolkit's own presentation first: the console.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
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
    AppErrorHooks::reportUnhandled(text, QString());
    // The report is only queued so far: let it go out before the process ends.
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
