#include "AppErrorHooks.h"

#include "Log.h"
#include "Logger.h"
#include "Registry.h"

#include <QString>
#include <cstdio>
#include <exception>

namespace {
QtMessageHandler g_previousHandler = nullptr;
AppErrorHooks::Reporter g_reporter = nullptr;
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
    if (type == QtWarningMsg)
        AppErrorHooks::logWarning(message, where);
    else
        AppErrorHooks::reportUnhandled(message, where);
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
    std::set_terminate(terminateHandler);
}

bool AppErrorHooks::isUncaughtHookInstalled()
{
    return g_uncaughtInstalled;
}

void AppErrorHooks::setReporter(Reporter reporter)
{
    g_reporter = reporter;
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
