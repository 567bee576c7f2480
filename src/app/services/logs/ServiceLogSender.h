#pragma once

#include "LogEvent.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkReply;

// Ships every log event to a Loki push endpoint: a bounded queue sent whole every 5 seconds
// after the previous send ended; what the store accepted is removed by identity, so events
// added during a send stay queued.
class ServiceLogSender : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxQueue = 1000;
    static constexpr int kPeriodMs = 5000;
    static constexpr qint64 kMaxAgeMicros = 24LL * 60 * 60 * 1000 * 1000;
    // The push itself has no time-out in the protocol; without one a hung request would stop
    // shipping for good, so it is cut after this long and retried like any failed send.
    static constexpr int kTransferTimeoutMs = 30000;
    // The queue is bounded by its text too: a thousand long lines must not hold the memory.
    static constexpr qsizetype kMaxQueueBytes = 4 * 1024 * 1024;
    // While the store is down the pause doubles after each failed send, up to this.
    static constexpr int kMaxBackoffMs = 5 * 60 * 1000;
    // The store's error answer is read up to this much.
    static constexpr qint64 kMaxErrorBodyBytes = 4096;

    using Labels = QList<QPair<QString, QString>>;

    struct Endpoint
    {
        QUrl url;
        QString user;
        QString password;
    };

    explicit ServiceLogSender(QObject *parent = nullptr);

    void addLog(const LogEventPtr &event);
    // Starts the 5-second cycle.
    void init();
    void updateTimer();
    void sendLogs();

    // Where the labels come from ("guest_id", then the context's labels when present).
    void setLabelSource(std::function<Labels()> source) { m_labelSource = std::move(source); }
    // Where the endpoint comes from (settings in the program).
    void setEndpointSource(std::function<Endpoint()> source)
    {
        m_endpointSource = std::move(source);
    }
    void setPeriodMs(int ms) { m_periodMs = ms; }
    void setTransferTimeoutMs(int ms) { m_transferTimeoutMs = ms; }

    const QList<LogEventPtr> &queue() const { return m_queue; }
    qsizetype queueBytes() const { return m_queueBytes; }
    // Events dropped since start: pushed out of the full queue, or in a batch the store refused.
    qint64 droppedCount() const { return m_droppedTotal; }
    // The pause before the next send: the period, doubled for every failed send in a row.
    int currentDelayMs() const;
    bool isSending() const { return !m_reply.isNull(); }
    bool isTimerActive() const { return m_timer.isActive(); }

    // Body and headers for a batch (exposed for tests).
    QByteArray buildBody(const QList<LogEventPtr> &batch, const Labels &labels) const;
    static QList<QPair<QByteArray, QByteArray>> buildHeaders(const Endpoint &endpoint);
    static std::optional<qint64> parseOldestAcceptableTimestamp(const QString &text);

signals:
    // After every send, successful or not (tests).
    void sendFinished(bool success);

private:
    void onSuccessLogSend(const QList<LogEventPtr> &batch);
    void onErrorLogSend(const QString &error);
    // A 4xx other than 429: the store will never take this batch.
    void onRejectedLogSend(const QList<LogEventPtr> &batch, const QString &error);
    void removeOldLogs();
    void removeLogsOlderThanAcceptableTime(const QString &text);
    void removeEvents(const QList<LogEventPtr> &batch);
    void reportDropped();
    static qsizetype sizeOf(const LogEventPtr &event);
    Labels labels() const;
    Endpoint endpoint() const;

    QList<LogEventPtr> m_queue;
    QTimer m_timer;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    std::function<Labels()> m_labelSource;
    std::function<Endpoint()> m_endpointSource;
    int m_periodMs = kPeriodMs;
    int m_transferTimeoutMs = kTransferTimeoutMs;
    qsizetype m_queueBytes = 0;
    qint64 m_droppedTotal = 0;
    qint64 m_droppedUnreported = 0;
    int m_failuresInRow = 0;
};
