#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns the operating system's requests to stop into an orderly end of the event loop, after
// which main() lets the registry dispose of the services and ships what is left. Unix:
// SIGTERM, SIGINT and SIGHUP (the handler only writes to a socket pair; the notifier reads it
// on this thread). Windows: WM_CLOSE and WM_ENDSESSION reaching a window of the program, and
// the console's close, log-off and shutdown events.
class AppStopSignals : public QObject
{
    Q_OBJECT
public:
    explicit AppStopSignals(QObject *parent = nullptr);
    ~AppStopSignals() override;

    // Whether a stop was asked for (the exit code is 0 then).
    bool isStopRequested() const { return m_requested; }
    // The signal number (Unix) or event name that asked for the stop, for the log.
    QString reason() const { return m_reason; }

    // Asks the event loop to end; called from the handlers, once is enough.
    void requestStop(const QString &reason);

    // Windows console handler: called on the handler's thread after quit was posted; the
    // system ends the process when the handler returns, so it waits for main() to be done
    // within this bound.
    static constexpr int kConsoleWaitMs = 4500;
    // main() calls this once the orderly end is over (releases the console handler).
    static void markFinished();
    // Windows ends the session as soon as WM_ENDSESSION returns, before the event loop could
    // end: this runs the orderly end right there.
    void setFinishNow(std::function<void()> finish) { m_finishNow = std::move(finish); }
    void finishNow();

signals:
    void stopRequested(const QString &reason);

private:
    void onSignal();

    QSocketNotifier *m_notifier = nullptr;
    QObject *m_nativeFilter = nullptr;
    bool m_requested = false;
    QString m_reason;
    std::function<void()> m_finishNow;
};
