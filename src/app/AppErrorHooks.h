#pragma once

#include <QtGlobal>

// Errors the toolkit reports (Qt and QML critical and fatal messages) and exceptions that
// escape an event handler reach the log as "Unhandled error: " lines and the error reporter,
// and never stop the program. Toolkit warnings (a binding that met null, say) are logged at
// warning level only: they are no errors and must not flood the error reports. The broker
// worker's developer lines (category "AMQP") go to the log as "[AMQP] " lines.
class AppErrorHooks
{
public:
    // Qt/QML messages: warnings to logWarning, critical and fatal ones to reportUnhandled.
    static void installToolkitHook();
    // Exceptions escaping event delivery (caught by AppApplication::notify) and std::terminate.
    static void installUncaughtHook();

    // Where the error reporting client joins once it runs.
    using Reporter = void (*)(const QString &error, const QString &stackTrace);
    static void setReporter(Reporter reporter);
    static Reporter reporter();
    // Waits (bounded) until the report is out; the terminate handler runs it before abort.
    using Flusher = bool (*)(int timeoutMs);
    static void setFlusher(Flusher flusher);

    static void reportUnhandled(const QString &error, const QString &stackTrace);
    static void logWarning(const QString &message, const QString &where);
    static bool isUncaughtHookInstalled();
    // Whether the log itself echoes to standard error (then a line of the broker worker, which
    // goes to the log, is not also printed by the toolkit's console handler).
    static void setLogEchoesToConsole(bool echoes);
    static bool logEchoesToConsole();
};
