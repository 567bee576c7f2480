#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A crash dump written by CrashHandler, read at the next start: the reason, the stack (each
// return address placed in its module with the memory map the dying process left), and the
// last lines of the diagnostic log before the crash.
struct CrashDump
{
    struct Frame
    {
        quint64 address = 0;
        QString module; // the file the address lies in; empty when not known
        quint64 offset = 0; // the address within that file
        QString function; // filled by symbolise() where it can
        QString file;
        int line = 0;
    };

    QString reason;
    QList<Frame> frames;
    QStringList logLines;

    // Nothing when the file does not exist or is not a crash dump.
    static std::optional<CrashDump> read(const QString &path);

    // Names the frames' functions, files and lines with addr2line where it is installed
    // (binutils; one run per module, each bounded by timeoutMs). Frames it cannot name keep
    // their module and offset.
    void symbolise(int timeoutMs = 5000);

    // One line a frame, innermost first, at most maxFrames of them:
    // "#3 0x... function (file:line) in module+0x...".
    QString stackText(int maxFrames = 1000) const;
};
