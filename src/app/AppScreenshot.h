#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QQuickWindow;
class QSocketNotifier;

// Writes a PNG of the window on request, for support and for end-to-end checks. A request is
// SIGUSR1 on Unix, or a connection to a local socket that only the same user may open.
class AppScreenshot : public QObject
{
    Q_OBJECT
public:
    explicit AppScreenshot(QQuickWindow *window, QObject *parent = nullptr);
    ~AppScreenshot() override;

    // How long the start waits to learn whether another instance holds the socket.
    static constexpr int kProbeMs = 500;

    // The local socket's name for this data folder and operating-system user.
    static QString serverName();
    // Whether a running program listens on the local socket of that name.
    static bool isServerAnswering(const QString &name);
    // Whether this instance took the local socket.
    bool isListening() const;
    // Where screenshots go: the user's documents folder.
    static QString directory();

    // Grabs the window now; returns the file written, or "" when nothing could be written.
    QString take();

signals:
    void taken(const QString &path);

private:
    void onSignal();
    void onLocalRequest();

    QPointer<QQuickWindow> m_window;
    QLocalServer *m_server = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};
