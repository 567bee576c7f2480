#pragma once

#include <QString>

// Evidence of a crash, written while the process dies: on a fatal signal (SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL), an unhandled structured exception on Windows, or from the
// program's std::terminate handler. Everything the handler needs is prepared by install()
// (the paths, the buffers, an alternate signal stack), and the handler itself only calls
// async-signal-safe functions: it writes the raw return addresses of the stack, the memory
// map of the process (Linux, to place each address in its module) and the end of the
// diagnostic log into one dump file. The next start reads it (CrashDump), writes it out
// readably and sends it as an error report; nothing is symbolised in the dying process.
class CrashHandler
{
public:
    static inline const QString kDumpName = QStringLiteral("crash.dump");
    // How much of the diagnostic log's end goes into the dump.
    static constexpr int kLogTailBytes = 16 * 1024;
    static constexpr int kMaxFrames = 128;

    // dumpFolder: where the dump is written (made now); logFile: the diagnostic log whose end
    // goes into it. Installs the handlers (once; a second call changes only the paths).
    static bool install(const QString &dumpFolder, const QString &logFile);
    static bool isInstalled();
    static QString dumpPath(const QString &dumpFolder);

    // Writes the dump for this reason, once per process; async-signal-safe. The terminate
    // handler calls it with "terminate: <what>", then aborts (the abort finds it written).
    static void writeDump(const char *reason);
};
