#pragma once

#include <QtGlobal>

// Errors the toolkit reports (Qt and QML warnings and errors) and exceptions that escape an
// event handler reach the log as "Unhandled error: " lines and never stop the program.
class AppErrorHooks
{
public:
    // Qt/QML messages of warning level and above.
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
    static bool isUncaughtHookInstalled();
};
