/*
 * Readies everything for a crash in advance, then, while the process dies, writes the dump with
 * low-level file calls and static buffers. install() stores the two paths and hooks the signals; a
 * crash enters through fatalSignal() or unhandledException(), both of which call writeDump()
 * before the earlier handling takes over. The dump is text in sections: a heading with the reason,
 * the frames, the memory map on Linux and the log's end. Before install() has run, writeDump()
 * does nothing, and g_written lets one dump through per process.
 */
#include "CrashHandler.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <boost/stacktrace/safe_dump_to.hpp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
// Fixed arrays, filled by install(), so that the handler needs no QString and no heap: the crash
// may have struck inside the allocator.
constexpr std::size_t kPathBytes = 4096;
char g_dumpPath[kPathBytes] = {};
char g_logPath[kPathBytes] = {};
std::atomic<bool> g_installed { false };
std::atomic<bool> g_written { false };
boost::stacktrace::detail::native_frame_ptr_t g_frames[CrashHandler::kMaxFrames];
// Static so that copying takes no room on the crashing stack. It can be shared because g_written
// admits one writer.
char g_copyBuffer[4096];

#ifdef Q_OS_WIN
using FileHandle = int;
FileHandle openForWrite(const char *path)
{
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
FileHandle openForRead(const char *path)
{
    return _open(path, _O_RDONLY | _O_BINARY);
}
long long readSome(FileHandle fd, char *buffer, unsigned size)
{
    return _read(fd, buffer, size);
}
void writeAll(FileHandle fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const int written = _write(fd, data, unsigned(size));
        if (written <= 0)
            return;
        data += written;
        size -= std::size_t(written);
    }
}
long long seekFromEnd(FileHandle fd, long long back)
{
    return _lseeki64(fd, -back, SEEK_END);
}
void closeFile(FileHandle fd)
{
    _close(fd);
}
#else
using FileHandle = int;
FileHandle openForWrite(const char *path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}
FileHandle openForRead(const char *path)
{
    return ::open(path, O_RDONLY | O_CLOEXEC);
}
long long readSome(FileHandle fd, char *buffer, unsigned size)
{
    return ::read(fd, buffer, size);
}
// A write may accept fewer bytes than asked, so the loop goes on from where it stopped. An error
// drops the rest silently: a dying process has nowhere to report it.
void writeAll(FileHandle fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= std::size_t(written);
    }
}
long long seekFromEnd(FileHandle fd, long long back)
{
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        return -1;
    // A file shorter than the wanted tail is read from its start. With back = 16384, a file of
    // 20000 bytes starts at 3616 and one of 5000 at 0.
    return ::lseek(fd, end > back ? end - back : 0, SEEK_SET);
}
void closeFile(FileHandle fd)
{
    ::close(fd);
}
#endif

void writeText(FileHandle fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

// "0x" and 16 hex digits, no allocation.
void writeHex(FileHandle fd, std::uintptr_t value)
{
    char text[2 + 2 * sizeof(value) + 1];
    text[0] = '0';
    text[1] = 'x';
    const int digits = int(2 * sizeof(value));
    for (int i = 0; i < digits; ++i) {
        // Highest nibble first. With 8-byte addresses, 0x1a gives zeros until i = 14 (shift 4,
        // digit 1) and i = 15 (shift 0, digit a).
        const unsigned nibble = unsigned(value >> (4 * (digits - 1 - i))) & 0xFu;
        text[2 + i] = char(nibble < 10 ? '0' + nibble : 'a' + nibble - 10);
    }
    text[2 + digits] = '\n';
    writeAll(fd, text, sizeof(text));
}

// The reason on one line, whatever it holds.
void writeLine(FileHandle fd, const char *text)
{
    std::size_t length = 0;
    // Stops at 1024 bytes, so an overlong reason is cut. Line breaks become spaces, which keeps
    // the reason from running into the section lines after it.
    while (text[length] && length < 1024) {
        const char c = text[length] == '\n' || text[length] == '\r' ? ' ' : text[length];
        writeAll(fd, &c, 1);
        ++length;
    }
    writeAll(fd, "\n", 1);
}

// Appends a file to the dump; lastBytes = 0 means from the beginning, without a seek, as the
// memory map needs. A file that cannot be opened leaves its section empty and the dump goes on.
void copyFile(FileHandle out, const char *path, long long lastBytes)
{
    const FileHandle in = openForRead(path);
    if (in < 0)
        return;
    if (lastBytes > 0 && seekFromEnd(in, lastBytes) < 0) {
        closeFile(in);
        return;
    }
    for (;;) {
        const long long got = readSome(in, g_copyBuffer, sizeof(g_copyBuffer));
        if (got <= 0)
            break;
        writeAll(out, g_copyBuffer, std::size_t(got));
    }
    closeFile(in);
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
#ifdef SIGBUS
    case SIGBUS:
        return "SIGBUS";
#endif
    default:
        return "signal";
    }
}

#ifdef Q_OS_WIN
LONG WINAPI unhandledException(EXCEPTION_POINTERS *info)
{
    // The prefix takes 12 characters, so the 8 hex digits fill places 12 to 19 and the end mark
    // goes to 20. Code 0xC0000005 gives "exception 0xC0000005".
    char reason[64] = "exception 0x";
    const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned nibble = unsigned(code >> (4 * (7 - i))) & 0xFu;
        reason[12 + i] = char(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
    }
    reason[20] = '\0';
    CrashHandler::writeDump(reason);
    // Lets Windows go on with its usual handling of the crash after the dump.
    return EXCEPTION_CONTINUE_SEARCH;
}
#endif

#ifndef Q_OS_WIN
constexpr int kSignals[] = { SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL };
// Holds what each signal did before install(), at the same index as in kSignals; fatalSignal()
// relies on that match to put it back.
struct sigaction g_previous[std::size(kSignals)];
#endif

void fatalSignal(int signal)
{
    CrashHandler::writeDump(signalName(signal));
    // Whatever handled the signal before us (the default: end the process) now gets it.
#ifdef Q_OS_WIN
    std::signal(signal, SIG_DFL);
#else
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] == signal)
            sigaction(signal, &g_previous[i], nullptr);
    }
#endif
    // Raised again after the earlier handling is back, so the process still ends with the original
    // signal instead of carrying on after the crash.
    std::raise(signal);
}

#ifndef Q_OS_WIN
void installSignals()
{
    // Its own stack: a stack overflow leaves none to run the handler on.
    static char alternateStack[64 * 1024];
    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    sigaltstack(&stack, nullptr);
    struct sigaction action
    {
    };
    action.sa_handler = fatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND drops this handler as it is entered, so a second fault of the same kind inside
    // it cannot loop. SA_ONSTACK is what makes the alternate stack count.
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
}
#endif

bool copyPath(char *target, const QString &path)
{
    const QByteArray bytes = QFile::encodeName(QDir::toNativeSeparators(path));
    // Refuses a path that leaves no room for the final zero: 4095 bytes fit, 4096 do not. The copy
    // below takes that zero along.
    if (bytes.isEmpty() || std::size_t(bytes.size()) >= kPathBytes)
        return false;
    std::memcpy(target, bytes.constData(), std::size_t(bytes.size()) + 1);
    return true;
}
} // namespace

QString CrashHandler::dumpPath(const QString &dumpFolder)
{
    return QDir(dumpFolder).filePath(kDumpName);
}

bool CrashHandler::install(const QString &dumpFolder, const QString &logFile)
{
    if (!QDir().mkpath(dumpFolder) || !copyPath(g_dumpPath, dumpPath(dumpFolder)))
        return false;
    // A log path that cannot be used does not fail the installation; the empty path makes
    // writeDump() skip the log section.
    if (!copyPath(g_logPath, logFile))
        g_logPath[0] = '\0';
    // Set after the paths are in place, since writeDump() takes this flag as leave to use them. A
    // repeated call ends here, which keeps g_previous from being overwritten with our own handler.
    if (g_installed.exchange(true))
        return true;
#ifdef Q_OS_WIN
    for (int signal : { SIGSEGV, SIGABRT, SIGFPE, SIGILL })
        std::signal(signal, fatalSignal);
    SetUnhandledExceptionFilter(unhandledException);
#else
    installSignals();
#endif
    return true;
}

bool CrashHandler::isInstalled()
{
    return g_installed.load();
}

void CrashHandler::writeDump(const char *reason)
{
    // The order matters: a call before install() stops at the first test and does not use up the
    // single dump.
    if (!g_installed.load() || g_written.exchange(true))
        return;
    const FileHandle fd = openForWrite(g_dumpPath);
    if (fd < 0)
        return;
    writeText(fd, "guest-screen crash dump 1\nreason ");
    writeLine(fd, reason ? reason : "unknown");
    // The count includes a terminating null frame.
    const std::size_t count = boost::stacktrace::safe_dump_to(0, g_frames, sizeof(g_frames));
    writeText(fd, "frames\n");
    for (std::size_t i = 0; i < count && i < std::size_t(CrashHandler::kMaxFrames); ++i) {
        if (g_frames[i])
            writeHex(fd, reinterpret_cast<std::uintptr_t>(g_frames[i]));
    }
#ifdef Q_OS_LINUX
    writeText(fd, "maps\n");
    copyFile(fd, "/proc/self/maps", 0);
#endif
    if (g_logPath[0]) {
        writeText(fd, "log\n");
        copyFile(fd, g_logPath, kLogTailBytes);
    }
    closeFile(fd);
}
