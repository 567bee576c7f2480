/*
 * Funnels Unix signals, Windows messages and console events into requestStop(), which quits the
 * event loop. The system's callbacks receive no object pointer, so they reach the live
 * AppStopSignals through file-level state. On Unix a byte travels from the handler through a
 * socket pair to the notifier and onSignal(); on Windows a native event filter and a console
 * handler do the same job. The Windows constructor installs its filter on the application object,
 * so that object must exist first.
 */
#include "AppStopSignals.h"

#include "Log.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <utility>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <QThread>
#include <windows.h>
#endif

namespace {
AppStopSignals *g_instance = nullptr;
// Atomic because markFinished() sets it on one thread while the console handler polls it on
// another.
std::atomic<bool> g_finished { false };

#ifdef Q_OS_UNIX
constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
// Both ends are -1 until the pair exists. It is never closed, so a later instance reuses it.
int g_stopPipe[2] = { -1, -1 };

void onStopSignal(int number)
{
    // Only async-signal-safe calls here: the number goes down the pipe.
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
}
#endif

#ifdef Q_OS_WIN
class StopEventFilter : public QObject, public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        // The pointer may be read as an MSG only for this event type.
        if (type != "windows_generic_MSG" || !g_instance)
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_CLOSE) {
            g_instance->requestStop(QStringLiteral("WM_CLOSE"));
            // Returning true ends the message's handling here, so the window is not closed by
            // default processing; the quit ends the program.
            return true;
        }
        // A zero wParam means the session end was called off, so the program keeps running.
        if (msg->message == WM_ENDSESSION && msg->wParam) {
            // The session ends once this message returns: the orderly end runs now.
            g_instance->requestStop(QStringLiteral("WM_ENDSESSION"));
            g_instance->finishNow();
            return false;
        }
        return false;
    }
};

BOOL WINAPI onConsoleEvent(DWORD event)
{
    const char *name = nullptr;
    switch (event) {
    case CTRL_C_EVENT:
        name = "CTRL_C";
        break;
    case CTRL_BREAK_EVENT:
        name = "CTRL_BREAK";
        break;
    case CTRL_CLOSE_EVENT:
        name = "CTRL_CLOSE";
        break;
    case CTRL_LOGOFF_EVENT:
        name = "CTRL_LOGOFF";
        break;
    case CTRL_SHUTDOWN_EVENT:
        name = "CTRL_SHUTDOWN";
        break;
    // FALSE passes an event not listed here to the next handler in the chain.
    default:
        return FALSE;
    }
    // This runs on a thread of the system's: the stop is posted to the UI thread.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [reason = QString::fromLatin1(name)] {
                // Checked when the call runs, not when it is posted: the object may be gone by
                // then.
                if (g_instance)
                    g_instance->requestStop(reason);
            },
            Qt::QueuedConnection);
    // CTRL_C and CTRL_BREAK skip the wait, since the process lives on after the handler returns.
    // For the others 4500 ms in steps of 50 gives at most 90 sleeps.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The process is ended when the handler returns: wait for the orderly end.
        for (int waited = 0; waited < AppStopSignals::kConsoleWaitMs && !g_finished; waited += 50)
            ::Sleep(50);
    }
    return TRUE;
}
#endif
} // namespace

AppStopSignals::AppStopSignals(QObject *parent)
    : QObject(parent)
{
    g_instance = this;
    // Cleared so that a finish marked under an earlier instance cannot release the console handler
    // early.
    g_finished = false;
#ifdef Q_OS_UNIX
    if (g_stopPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_stopPipe) != 0)
        g_stopPipe[0] = g_stopPipe[1] = -1;
    if (g_stopPipe[0] >= 0) {
        m_notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &AppStopSignals::onSignal);
        for (const int number : kSignals) {
            struct sigaction action = {};
            action.sa_handler = onStopSignal;
            sigemptyset(&action.sa_mask);
            // SA_RESTART resumes many interrupted system calls instead of letting them fail with
            // EINTR.
            action.sa_flags = SA_RESTART;
            ::sigaction(number, &action, nullptr);
        }
    } else {
        logE(QStringLiteral("Остановка по сигналу недоступна"));
    }
#endif
#ifdef Q_OS_WIN
    auto *filter = new StopEventFilter;
    filter->setParent(this);
    m_nativeFilter = filter;
    QCoreApplication::instance()->installNativeEventFilter(filter);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#endif
}

AppStopSignals::~AppStopSignals()
{
#ifdef Q_OS_UNIX
    // From here on a stop signal ends the process at once, as it did before the loop ran.
    if (m_notifier) {
        for (const int number : kSignals)
            ::signal(number, SIG_DFL);
    }
#endif
#ifdef Q_OS_WIN
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    if (m_nativeFilter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(
            static_cast<StopEventFilter *>(m_nativeFilter));
#endif
    // If a newer instance has registered itself meanwhile, its pointer is kept.
    if (g_instance == this)
        g_instance = nullptr;
}

void AppStopSignals::markFinished()
{
    g_finished = true;
}

void AppStopSignals::finishNow()
{
    if (m_finishNow) {
        // The member is emptied before the call, so a repeated or nested finishNow() finds nothing
        // to run.
        const std::function<void()> finish = std::exchange(m_finishNow, {});
        finish();
    }
}

void AppStopSignals::requestStop(const QString &reason)
{
    // Only the first request counts: SIGINT after SIGTERM leaves the reason at "signal 15".
    if (m_requested)
        return;
    m_requested = true;
    m_reason = reason;
    logI(QStringLiteral("Остановка [%1]").arg(reason));
    emit stopRequested(reason);
    QCoreApplication::quit();
}

void AppStopSignals::onSignal()
{
#ifdef Q_OS_UNIX
    // One read takes up to 16 waiting bytes and the first names the reason: SIGTERM then SIGINT
    // arrive as 15, 2 and give "signal 15".
    char buffer[16];
    const ssize_t n = ::read(g_stopPipe[0], buffer, sizeof buffer);
    if (n <= 0)
        return;
    requestStop(QStringLiteral("signal %1").arg(int(buffer[0])));
#endif
}
