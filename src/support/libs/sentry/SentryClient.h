#pragma once

#include "SentryBreadcrumb.h"
#include "SentryDsn.h"
#include "SentryEvent.h"
#include "SentryOptions.h"
#include "SentryRateLimiter.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;

// The program's error-reporting client. Nothing is reported before start(); afterwards every
// capture becomes an event in a bounded queue that is sent, one envelope at a time, with
// QNetworkAccessManager on the thread that made the client. Captures from other threads are
// handed over to that thread. The server's rate limits are honoured: events of a limited
// category are dropped, not kept.
class SentryClient : public QObject
{
    Q_OBJECT

public:
    static inline const QString kClientName = QStringLiteral("guest-screen.sentry/1.0.0");
    // Every event we send counts in this rate-limit category.
    static inline const QString kEventCategory = QStringLiteral("error");

    explicit SentryClient(QObject *parent = nullptr);
    ~SentryClient() override;

    // Starts reporting with these options. An invalid DSN leaves the client off (false).
    bool start(const SentryOptions &options);
    bool isStarted() const { return m_started.load(); }
    const SentryOptions &options() const { return m_options; }

    // Each returns the event id, or "" when the event is not going to be sent (not started,
    // sampled out, rate limited). From another thread the id is returned at once and the
    // event is queued on the client's thread.
    QString captureEvent(const SentryEvent &event);
    QString captureException(const QString &type, const QString &value,
                             const QList<SentryFrame> &frames = {},
                             const QMap<QString, QString> &tags = {},
                             const QVariantMap &extra = {});
    QString captureMessage(const QString &message, const QString &level = QStringLiteral("info"),
                           const QMap<QString, QString> &tags = {}, const QVariantMap &extra = {});
    // A failed HTTP exchange: the exception describes the failure; the transaction is the
    // request's path.
    QString captureFailedRequest(const SentryException &exception,
                                 const SentryRequestContext &request,
                                 const SentryResponseContext &response,
                                 const QMap<QString, QString> &tags = {});
    void addBreadcrumb(SentryBreadcrumb breadcrumb);

    // Calls done(true) once nothing is waiting or in flight, or done(false) after timeoutMs.
    // Never blocks; done runs on the client's thread.
    void flush(int timeoutMs, std::function<void(bool drained)> done);
    // Events queued plus the one in flight.
    int pendingCount() const;
    const SentryRateLimiter &rateLimiter() const { return m_rateLimiter; }

    // The started client, or nullptr.
    static SentryClient *current();
    // Fits the program's global error hooks: reports an unhandled error through the started
    // client (nothing before start). Callable from any thread.
    static void reportUnhandledError(const QString &error, const QString &stackTrace);

signals:
    // The server answered a sent event: accepted (2xx) or not (any other answer, or none).
    void eventAnswered(const QString &eventId, bool accepted);

private:
    struct Pending
    {
        QString eventId;
        QString category;
        QByteArray payload;
    };
    struct FlushWaiter
    {
        quint64 id = 0;
        std::function<void(bool)> done;
    };

    QString enqueue(const SentryEvent &event, const QString &eventId, qint64 timeMicros);
    void sendNext();
    void onReplyFinished();
    void notifyFlushWaiters();
    bool isIdle() const { return !m_reply && m_queue.empty(); }

    std::atomic<bool> m_started { false };
    SentryOptions m_options;
    std::optional<SentryDsn> m_dsn;
    SentryRateLimiter m_rateLimiter;
    std::deque<Pending> m_queue;
    std::deque<SentryBreadcrumb> m_breadcrumbs;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_inFlightId;
    std::vector<FlushWaiter> m_flushWaiters;
    quint64 m_nextFlushId = 0;
};
