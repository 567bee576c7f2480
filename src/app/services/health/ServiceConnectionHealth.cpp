/*
 * Turns reported events of the terminal link into counts, last-event times and latency samples,
 * and logs them window by window. init() starts the timer that calls logWindowSummary(), which
 * writes up to three lines and then resets the window; dispose() writes the last one. Link loss
 * and a ready consumer are passed on to OrderStaleMark when it is registered, and that class
 * reports its marks back here to be counted. Latency takes two steps: markContextApplied() queues
 * creation times, and markFrameSwapped() turns them into samples.
 */
#include "ServiceConnectionHealth.h"

#include "Log.h"
#include "LogText.h"
#include "OrderStaleMark.h"
#include "Registry.h"
#include "UtilsClock.h"
#include "UtilsTimer.h"

#include <algorithm>

namespace {

// "null" stands for an event that has not happened since this object was created.
QString timeText(const std::optional<IsoDateTime> &time)
{
    return time ? time->toIso8601() : QStringLiteral("null");
}

// Nearest rank: the smallest sample with at least p of the samples at or below it.
qint64 latencyPercentile(const QList<qint64> &sorted, int percent)
{
    // Adding 99 rounds the rank up: 10 samples give rank 5 for p50 and rank 10 for p99. The list
    // must be sorted and not empty; latencySummary() sees to both.
    const qsizetype rank = (sorted.size() * percent + 99) / 100;
    // Ranks count from 1, list positions from 0; the lower bound keeps a percent of 0 on the first
    // sample.
    return sorted.at(std::max<qsizetype>(rank, 1) - 1);
}

QString latencyMsText(qint64 micros)
{
    return QString::number(double(micros) / 1000.0, 'f', 1);
}

} // namespace

void ServiceConnectionHealth::CountMap::add(const QString &key)
{
    // The list is searched from its start, so a mark costs more the more different keys the window
    // holds.
    for (QPair<QString, int> &entry : m_entries) {
        if (entry.first == key) {
            ++entry.second;
            return;
        }
    }
    m_entries.append({ key, 1 });
}

int ServiceConnectionHealth::CountMap::value(const QString &key) const
{
    for (const QPair<QString, int> &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    // A key not seen in this window counts as 0.
    return 0;
}

QString ServiceConnectionHealth::CountMap::toText() const
{
    if (m_entries.isEmpty())
        return QStringLiteral("-");
    // Entries (a, 2) and (b, 1) give "a:2,b:1".
    QStringList parts;
    parts.reserve(m_entries.size());
    for (const QPair<QString, int> &entry : m_entries)
        parts.append(entry.first + QLatin1Char(':') + QString::number(entry.second));
    return parts.join(QLatin1Char(','));
}

ServiceConnectionHealth::ServiceConnectionHealth()
    : m_windowStart(now())
{
}

ServiceConnectionHealth::~ServiceConnectionHealth()
{
    dispose();
}

// Wall-clock time, not the steady clock: it is compared with the creation times of contexts and
// printed in the log.
IsoDateTime ServiceConnectionHealth::now()
{
    return IsoDateTime::fromMicros(UtilsClock::nowMicros(), false);
}

void ServiceConnectionHealth::init()
{
    // A second init() must stop the earlier timer before replacing it.
    if (m_summaryTimer)
        m_summaryTimer->cancel();
    // Only the start time moves here; counts marked before init() stay and go into the first
    // summary.
    m_windowStart = now();
    m_summaryTimer = std::make_unique<UtilsTimer>(m_summaryInterval,
                                                  [this](UtilsTimer &) { logWindowSummary(); });
    m_summaryTimer->start();
    // Whole minutes only: an interval of 90 s is logged as 1, one under a minute as 0.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(m_summaryInterval);
    logI(QStringLiteral("Мониторинг подключения запущен периодМинут[%1]").arg(minutes.count()));
}

void ServiceConnectionHealth::dispose()
{
    if (m_disposed)
        return;
    // Set before the work, so the destructor's call after an explicit dispose() writes no second
    // summary.
    m_disposed = true;
    // The timer's callback uses this object, so it is stopped before the last summary and before
    // the members go.
    if (m_summaryTimer) {
        m_summaryTimer->cancel();
        m_summaryTimer.reset();
    }
    logWindowSummary();
}

std::chrono::milliseconds
ServiceConnectionHealth::summaryIntervalFromSetting(const QString &seconds)
{
    bool ok = false;
    const qint64 value = seconds.trimmed().toLongLong(&ok);
    constexpr qint64 kDay = 24 * 60 * 60;
    // Unlike the stale-order setting, 0 is refused: it falls back to the default instead of
    // switching the summary off.
    if (!ok || value < 1 || value > kDay)
        return kSummaryInterval;
    return std::chrono::seconds(value);
}

bool ServiceConnectionHealth::isSummaryTimerActive() const
{
    return m_summaryTimer && m_summaryTimer->isActive();
}

// The stale-order mark is not told here: a connection without a consumer brings no messages, so
// its wait goes on.
void ServiceConnectionHealth::markRabbitConnected()
{
    m_rabbitConnectedNow = true;
    ++m_rabbitConnections;
    m_lastRabbitConnected = now();
}

void ServiceConnectionHealth::markRabbitDisconnected()
{
    m_rabbitConnectedNow = false;
    ++m_rabbitDisconnections;
    m_lastRabbitDisconnected = now();
    tellStaleMark(false);
}

// An error counts as link loss for the stale-order mark but leaves m_rabbitConnectedNow as it is.
// If a disconnect follows, linkDown() ignores the second report.
void ServiceConnectionHealth::markRabbitError(const QString &error)
{
    ++m_rabbitErrors;
    m_lastRabbitError = now();
    logE(QStringLiteral("Мониторинг подключения: ошибка Rabbit [") + error + QLatin1Char(']'));
    tellStaleMark(false);
}

void ServiceConnectionHealth::markRabbitConsumerReady()
{
    tellStaleMark(true);
}

void ServiceConnectionHealth::tellStaleMark(bool linkUp)
{
    // The link's events reach the stale-order mark through here, where they are counted.
    if (!Registry::instance().isRegistered<OrderStaleMark>())
        return;
    // Looked up at each event, so the mark may be registered later than this object.
    OrderStaleMark &mark = di<OrderStaleMark>();
    if (linkUp)
        mark.linkUp();
    else
        mark.linkDown();
}

void ServiceConnectionHealth::markRabbitMessageReceived()
{
    ++m_rabbitMessages;
}

void ServiceConnectionHealth::markContextUpdated(const std::optional<IsoDateTime> &createdAt)
{
    ++m_contextUpdates;
    m_lastContextUpdate = now();
    // An update without a creation time is still counted; only the log line is left out.
    if (createdAt)
        logI(QStringLiteral("Мониторинг подключения: контекст обновлен createdAt[")
             + createdAt->toString() + QLatin1Char(']'));
}

// A message that can't be decoded still came over the link, so the stale-order mark is not told of
// a loss.
void ServiceConnectionHealth::markRabbitDecodeError(const QString &error)
{
    ++m_rabbitDecodeErrors;
    logE(QStringLiteral("Мониторинг подключения: ошибка декодирования Rabbit [") + error
         + QLatin1Char(']'));
}

void ServiceConnectionHealth::markRabbitIgnored(const QString &reason)
{
    m_ignoredByReason.add(reason);
}

void ServiceConnectionHealth::markSubscribeSuccess(const QString &source)
{
    ++m_subscribeSuccesses;
    m_lastSubscribeSuccess = now();
    // Total and per-source count rise together and are reset together, so the sources add up to
    // the total.
    m_subscribeSuccessBySource.add(source);
}

void ServiceConnectionHealth::markSubscribeError(const QString &error, const QString &source)
{
    ++m_subscribeErrors;
    m_lastSubscribeError = now();
    m_subscribeErrorsBySource.add(source);
    logE(QStringLiteral("Мониторинг подключения: ошибка subscribe источник[") + source
         + QStringLiteral("] ошибка[") + error + QLatin1Char(']'));
}

void ServiceConnectionHealth::markContextApplied(qint64 createdMicros)
{
    // Without frames (no window) the oldest waiting ones go, so memory stays bounded.
    if (m_pendingCreatedMicros.size() >= kMaxPendingFrames)
        m_pendingCreatedMicros.removeFirst();
    // Waits for the next markFrameSwapped(). resetWindow() keeps the queue, so a context applied
    // just before a summary is counted in the window in which its frame appears.
    m_pendingCreatedMicros.append(createdMicros);
}

void ServiceConnectionHealth::markFrameSwapped()
{
    if (m_pendingCreatedMicros.isEmpty())
        return;
    // One time serves the whole frame: contexts created at 100,000 and 250,000 µs and shown at
    // 300,000 give samples of 200,000 and 50,000.
    const qint64 at = now().microsSinceEpoch();
    for (const qint64 created : std::as_const(m_pendingCreatedMicros))
        m_latencyMicros.append(at - created);
    // Emptied so that the next frame does not measure the same contexts again.
    m_pendingCreatedMicros.clear();
}

QString ServiceConnectionHealth::latencySummary() const
{
    if (m_latencyMicros.isEmpty())
        return {};
    // Sorts a copy, which leaves the samples untouched in this const method. Samples of 1 to 100
    // ms, one each, give p50 50.0, p99 99.0 and max 100.0.
    QList<qint64> sorted = m_latencyMicros;
    std::sort(sorted.begin(), sorted.end());
    return QStringLiteral("Задержка брокер-экран сообщения[") + QString::number(sorted.size())
        + QStringLiteral("] p50Ms[") + latencyMsText(latencyPercentile(sorted, 50))
        + QStringLiteral("] p99Ms[") + latencyMsText(latencyPercentile(sorted, 99))
        + QStringLiteral("] maxMs[") + latencyMsText(sorted.constLast()) + QLatin1Char(']');
}

QString ServiceConnectionHealth::windowSummary() const
{
    constexpr qint64 microsPerMinute = 60'000'000;
    const qint64 elapsed = now().microsSinceEpoch() - m_windowStart.microsSinceEpoch();
    // Whole minutes, rounded down (a clock set back gives a negative window, not zero).
    qint64 minutes = elapsed / microsPerMinute;
    // Integer division cuts toward zero, so a negative span with a remainder needs one more step
    // down: -90 s gives -1, then -2, while exactly -60 s stays -1.
    if (elapsed < 0 && elapsed % microsPerMinute != 0)
        --minutes;

    QString line;
    line.reserve(900);
    line += QStringLiteral("Сводка состояния подключения окноМинут[") + QString::number(minutes);
    line += QStringLiteral("] rabbitПодключенСейчас[") + LogText::boolText(m_rabbitConnectedNow);
    line += QStringLiteral("] rabbitПодключения[") + QString::number(m_rabbitConnections);
    line += QStringLiteral("] rabbitОтключения[") + QString::number(m_rabbitDisconnections);
    line += QStringLiteral("] rabbitОшибки[") + QString::number(m_rabbitErrors);
    line += QStringLiteral("] rabbitСообщения[") + QString::number(m_rabbitMessages);
    line += QStringLiteral("] обновленияКонтекста[") + QString::number(m_contextUpdates);
    line += QStringLiteral("] ошибкиДекодированияRabbit[") + QString::number(m_rabbitDecodeErrors);
    line += QStringLiteral("] subscribeУспех[") + QString::number(m_subscribeSuccesses);
    line += QStringLiteral("] subscribeОшибки[") + QString::number(m_subscribeErrors);
    line += QStringLiteral("] игнорыПоПричинам[") + m_ignoredByReason.toText();
    line += QStringLiteral("] subscribeУспехПоИсточнику[") + m_subscribeSuccessBySource.toText();
    line += QStringLiteral("] subscribeОшибкиПоИсточнику[") + m_subscribeErrorsBySource.toText();
    // These times outlast the window, so one may lie before its start while the matching count is
    // 0.
    line += QStringLiteral("] последнееПодключениеRabbit[") + timeText(m_lastRabbitConnected);
    line += QStringLiteral("] последнееОтключениеRabbit[") + timeText(m_lastRabbitDisconnected);
    line += QStringLiteral("] последняяОшибкаRabbit[") + timeText(m_lastRabbitError);
    line += QStringLiteral("] последнееОбновлениеКонтекста[") + timeText(m_lastContextUpdate);
    line += QStringLiteral("] последнийУспехSubscribe[") + timeText(m_lastSubscribeSuccess);
    line += QStringLiteral("] последняяОшибкаSubscribe[") + timeText(m_lastSubscribeError);
    line += QLatin1Char(']');
    return line;
}

void ServiceConnectionHealth::markAuthUnavailable()
{
    ++m_authUnavailable;
}

void ServiceConnectionHealth::markOrderStaleShown()
{
    ++m_orderStaleMarks;
    // Stays set across windows until the mark is cleared, while the count above starts again at 0.
    m_orderStaleNow = true;
}

void ServiceConnectionHealth::markOrderStaleCleared()
{
    m_orderStaleNow = false;
}

QString ServiceConnectionHealth::resilienceSummary() const
{
    // A mark that is still shown keeps this line coming in later windows, even when no new mark
    // was counted in them.
    if (m_authUnavailable == 0 && m_orderStaleMarks == 0 && !m_orderStaleNow)
        return {};
    return QStringLiteral("Сводка устойчивости авторизацияНедоступна[")
        + QString::number(m_authUnavailable) + QStringLiteral("] отметкиУстаревшегоЗаказа[")
        + QString::number(m_orderStaleMarks) + QStringLiteral("] заказУстарелСейчас[")
        + LogText::boolText(m_orderStaleNow) + QLatin1Char(']');
}

void ServiceConnectionHealth::logWindowSummary()
{
    // Taken before the lines are built and written, so the time this takes belongs to the next
    // window.
    const IsoDateTime at = now();
    logI(windowSummary());
    const QString latency = latencySummary();
    if (!latency.isEmpty())
        logI(latency);
    const QString resilience = resilienceSummary();
    if (!resilience.isEmpty())
        logI(resilience);
    // Must come after all three lines, which read the values cleared here.
    resetWindow(at);
}

// Clears counts and samples only. The connected and stale flags and the last-event times describe
// the present state, so they carry over; a new per-window counter has to be added here too.
void ServiceConnectionHealth::resetWindow(const IsoDateTime &at)
{
    m_windowStart = at;
    m_rabbitConnections = 0;
    m_rabbitDisconnections = 0;
    m_rabbitErrors = 0;
    m_rabbitMessages = 0;
    m_contextUpdates = 0;
    m_rabbitDecodeErrors = 0;
    m_subscribeSuccesses = 0;
    m_subscribeErrors = 0;
    m_authUnavailable = 0;
    m_orderStaleMarks = 0;
    m_ignoredByReason.clear();
    m_subscribeSuccessBySource.clear();
    m_subscribeErrorsBySource.clear();
    m_latencyMicros.clear();
}
