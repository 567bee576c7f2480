#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One screen per data folder. The first start holds a lock file there and listens on a local
// socket that only the same user may open; a later start with the same data folder hands its
// launch argument over that socket and ends, leaving the running screen undisturbed. The
// running screen applies a handed argument as it does its own at start.
class AppSingleInstance : public QObject
{
    Q_OBJECT
public:
    // What one hand-over may carry (a plug-in payload is a few kilobytes).
    static constexpr qsizetype kMaxArgumentBytes = 64 * 1024;
    // How long either side waits for the other.
    static constexpr int kHandOverTimeoutMs = 3000;
    static inline const char *kLockFileName = "guest-screen.lock";

    explicit AppSingleInstance(QObject *parent = nullptr);
    ~AppSingleInstance() override;

    // Takes the data folder's lock (one left by a process that is gone is taken over) and
    // starts listening; false when a running screen holds it.
    bool acquire();
    bool isListening() const;

    // The second start: hands the first argument (or none) to the running screen and waits
    // for its receipt; false when no screen answered.
    static bool handOver(const QStringList &arguments);

    // The frame on the socket: a magic, the length (4 bytes, big-endian), the argument. What
    // arrives is read back with readFrame: nothing when it is malformed, too long or followed
    // by more.
    static QByteArray frame(const QString &argument);
    static std::optional<QString> readFrame(const QByteArray &bytes, bool *complete = nullptr);

    // Handed arguments wait until the screen runs; from then on they apply at once.
    void setReady();

signals:
    // A well-formed hand-over arrived (the argument may be empty: a start without one).
    void argumentReceived(const QString &argument);

private:
    void onConnection();
    void onData(QLocalSocket *socket);
    void apply(const QString &argument);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_ready = false;
    std::optional<QString> m_pending;
};
