#pragma once

#include "IsoDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class UtilsTimer;

// Counts what happens on the terminal link and writes one summary line to the log per window
// (30 minutes), then counts afresh; the shipped logs thus show each installation's health.
class ServiceConnectionHealth
{
public:
    static constexpr std::chrono::milliseconds kSummaryInterval = std::chrono::minutes(30);
    static constexpr qsizetype kMaxPendingFrames = 4096;

    // Counts in the order their keys first appeared in the window.
    class CountMap
    {
    public:
        void add(const QString &key);
        int value(const QString &key) const;
        bool isEmpty() const { return m_entries.isEmpty(); }
        void clear() { m_entries.clear(); }
        // "-" when empty, else "key:count" joined by ",".
        QString toText() const;

    private:
        QList<QPair<QString, int>> m_entries;
    };

    ServiceConnectionHealth();
    ~ServiceConnectionHealth();
    ServiceConnectionHealth(const ServiceConnectionHealth &) = delete;
    ServiceConnectionHealth &operator=(const ServiceConnectionHealth &) = delete;

    // Start-up: a new window from now and the periodic summary.
    void init();
    // Stops the summary timer and writes the last window's summary; once only (the destructor
    // calls it too).
    void dispose();

    void markRabbitConnected();
    void markRabbitDisconnected();
    void markRabbitError(const QString &error);
    // A consumer is set up: messages flow again (the link counts as up only from here).
    void markRabbitConsumerReady();
    void markRabbitMessageReceived();
    void markContextUpdated(const std::optional<IsoDateTime> &createdAt);
    void markRabbitDecodeError(const QString &error);
    void markRabbitIgnored(const QString &reason);
    void markSubscribeSuccess(const QString &source);
    void markSubscribeError(const QString &error, const QString &source);
    // A context created at createdMicros (this screen's clock, the terminal's skew taken out)
    // is now in the view; the next swapped frame shows it.
    void markContextApplied(qint64 createdMicros);
    // A frame reached the screen: every context applied before it is shown.
    void markFrameSwapped();

    // A token request failed without a refusal of the credentials (the pairing was kept).
    void markAuthUnavailable();
    // The order on screen was marked as not current (the link down too long), and unmarked.
    void markOrderStaleShown();
    void markOrderStaleCleared();

    // Logs the window's line and starts a new window.
    void logWindowSummary();
    // The line logWindowSummary would write now.
    QString windowSummary() const;
    // The broker-to-screen latency line logWindowSummary writes after the summary; empty when
    // no context reached the screen in the window (then no line is written).
    QString latencySummary() const;
    // The line of what the screen rode out in the window (auth service unavailable, stale-order
    // marks), written after the summary; empty when nothing of it happened (then no line).
    QString resilienceSummary() const;

    // The program keeps the 30 minutes; tests shorten it. Takes effect at the next init().
    void setSummaryInterval(std::chrono::milliseconds interval) { m_summaryInterval = interval; }
    // The window from the deployment setting "health/summarySeconds": whole seconds from 1 to a
    // day; anything else (empty, not a number, out of range) keeps the 30 minutes.
    static std::chrono::milliseconds summaryIntervalFromSetting(const QString &seconds);
    bool isSummaryTimerActive() const;

    bool rabbitConnectedNow() const { return m_rabbitConnectedNow; }
    int rabbitConnections() const { return m_rabbitConnections; }
    int rabbitDisconnections() const { return m_rabbitDisconnections; }
    int rabbitErrors() const { return m_rabbitErrors; }
    int rabbitMessages() const { return m_rabbitMessages; }
    int contextUpdates() const { return m_contextUpdates; }
    int rabbitDecodeErrors() const { return m_rabbitDecodeErrors; }
    int subscribeSuccesses() const { return m_subscribeSuccesses; }
    int subscribeErrors() const { return m_subscribeErrors; }
    int authUnavailable() const { return m_authUnavailable; }
    int orderStaleMarks() const { return m_orderStaleMarks; }
    bool orderStaleNow() const { return m_orderStaleNow; }
    const CountMap &ignoredByReason() const { return m_ignoredByReason; }
    const CountMap &subscribeSuccessBySource() const { return m_subscribeSuccessBySource; }
    const CountMap &subscribeErrorsBySource() const { return m_subscribeErrorsBySource; }
    IsoDateTime windowStart() const { return m_windowStart; }
    std::optional<IsoDateTime> lastRabbitConnected() const { return m_lastRabbitConnected; }
    std::optional<IsoDateTime> lastRabbitDisconnected() const { return m_lastRabbitDisconnected; }
    std::optional<IsoDateTime> lastRabbitError() const { return m_lastRabbitError; }
    std::optional<IsoDateTime> lastContextUpdate() const { return m_lastContextUpdate; }
    std::optional<IsoDateTime> lastSubscribeSuccess() const { return m_lastSubscribeSuccess; }
    std::optional<IsoDateTime> lastSubscribeError() const { return m_lastSubscribeError; }

private:
    static IsoDateTime now();
    void tellStaleMark(bool linkUp);
    void resetWindow(const IsoDateTime &now);

    std::chrono::milliseconds m_summaryInterval = kSummaryInterval;
    std::unique_ptr<UtilsTimer> m_summaryTimer;
    bool m_disposed = false;

    IsoDateTime m_windowStart;
    bool m_rabbitConnectedNow = false;
    std::optional<IsoDateTime> m_lastRabbitConnected;
    std::optional<IsoDateTime> m_lastRabbitDisconnected;
    std::optional<IsoDateTime> m_lastRabbitError;
    std::optional<IsoDateTime> m_lastContextUpdate;
    std::optional<IsoDateTime> m_lastSubscribeSuccess;
    std::optional<IsoDateTime> m_lastSubscribeError;
    int m_rabbitConnections = 0;
    int m_rabbitDisconnections = 0;
    int m_rabbitErrors = 0;
    int m_rabbitMessages = 0;
    int m_contextUpdates = 0;
    int m_rabbitDecodeErrors = 0;
    int m_subscribeSuccesses = 0;
    int m_subscribeErrors = 0;
    int m_authUnavailable = 0;
    int m_orderStaleMarks = 0;
    bool m_orderStaleNow = false;
    CountMap m_ignoredByReason;
    CountMap m_subscribeSuccessBySource;
    CountMap m_subscribeErrorsBySource;
    QList<qint64> m_pendingCreatedMicros;
    QList<qint64> m_latencyMicros;
};
