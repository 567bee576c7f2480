/*
 * Prints an answer as UTF-8 on the standard streams; on Windows it first makes sure there is a
 * stream to print on and otherwise shows a message box.
 */
#include "AppConsole.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>

namespace {
bool isUsable(DWORD which)
{
    // A handle can be non-null and still lead nowhere; an unknown file type reveals that.
    const HANDLE handle = ::GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Standard streams that lead somewhere: already redirected, or the parent's console attached.
bool haveStreams()
{
    if (isUsable(STD_OUTPUT_HANDLE) || isUsable(STD_ERROR_HANDLE))
        return true;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    FILE *stream = nullptr;
    // Attaching a console does not connect the C runtime's streams to it; without reopening them
    // on CONOUT$ the fputs calls would be lost.
    freopen_s(&stream, "CONOUT$", "w", stdout);
    freopen_s(&stream, "CONOUT$", "w", stderr);
    ::SetConsoleOutputCP(CP_UTF8);
    // The console's prompt was printed before us: start on a line of our own.
    std::fputs("\n", stdout);
    return true;
}
} // namespace
#endif

void AppConsole::show(const QString &out, const QString &err)
{
#ifdef Q_OS_WIN
    if (!haveStreams()) {
        QString text = err;
        if (!text.isEmpty() && !out.isEmpty())
            text += QLatin1Char('\n');
        text += out;
        ::MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text.utf16()), L"guest-screen",
                      MB_OK | (err.isEmpty() ? MB_ICONINFORMATION : MB_ICONERROR));
        return;
    }
#endif
    // Errors are written and flushed first, so they come before the normal text on a shared
    // terminal.
    if (!err.isEmpty()) {
        std::fputs(err.toUtf8().constData(), stderr);
        std::fflush(stderr);
    }
    if (!out.isEmpty()) {
        std::fputs(out.toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
}
