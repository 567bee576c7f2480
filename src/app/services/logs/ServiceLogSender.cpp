/*
 * Queues log events in memory and pushes them in batches over HTTP to a Loki store. A single-shot
 * timer starts sendLogs, which copies the queue, posts it and leaves the events queued until the
 * answer arrives. The finished handler sorts that answer into success, rejection or retry, and
 * each of the three paths re-arms the timer, so the cycle continues only through them. Every
 * change to m_queue must change m_queueBytes by the same event's sizeOf, or the memory limit
 * drifts.
 */
#include "ServiceLogSender.h"

#include "Log.h"
#include "OrderedJson.h"
#include "UtilsClock.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <utility>

ServiceLogSender::ServiceLogSender(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ServiceLogSender::sendLogs);
}

// Counts two bytes for each UTF-16 unit of the message and the error text: 100 and 20 characters
// give 240.
qsizetype ServiceLogSender::sizeOf(const LogEventPtr &event)
{
    return (event->message.size() + (event->error ? event->error->size() : 0)) * 2;
}

void ServiceLogSender::addLog(const LogEventPtr &event)
{
    const qsizetype size = sizeOf(event);
    // The oldest events go first until the new one fits. The empty check ends the loop when one
    // event alone exceeds kMaxQueueBytes; it is then queued by itself.
    while (!m_queue.isEmpty()
           && (m_queue.size() > kMaxQueue || m_queueBytes + size > kMaxQueueBytes)) {
        m_queueBytes -= sizeOf(m_queue.takeFirst());
        ++m_droppedTotal;
        ++m_droppedUnreported;
    }
    m_queue.append(event);
    m_queueBytes += size;
}

void ServiceLogSender::removeEvents(const QList<LogEventPtr> &batch)
{
    for (const LogEventPtr &event : batch) {
        // Events pushed out by addLog while the send was running are no longer found; skipping
        // them keeps their size from being subtracted twice.
        const qsizetype index = m_queue.indexOf(event);
        if (index >= 0) {
            m_queueBytes -= sizeOf(event);
            m_queue.removeAt(index);
        }
    }
}

void ServiceLogSender::reportDropped()
{
    // Logged here, not where the events are dropped: a log line there would queue itself.
    if (m_droppedUnreported == 0)
        return;
    // The counter is cleared before logging because the log line may enter addLog and drop more
    // events; clearing it afterwards would lose that count.
    const qint64 dropped = std::exchange(m_droppedUnreported, 0);
    logE(QStringLiteral("Очередь логов переполнена, отброшено [%1]").arg(dropped));
}

int ServiceLogSender::currentDelayMs() const
{
    qint64 delay = m_periodMs;
    // With the 5000 ms period, one failure gives 10000 and three give 40000. Six would give
    // 320000, which the cap cuts to 300000. Stopping at the cap also keeps a long run of failures
    // from overflowing.
    for (int i = 0; i < m_failuresInRow && delay < kMaxBackoffMs; ++i)
        delay *= 2;
    // The cap is never below the period, so a period set longer than kMaxBackoffMs is not
    // shortened.
    return int(std::min<qint64>(delay, std::max(kMaxBackoffMs, m_periodMs)));
}

void ServiceLogSender::init()
{
    updateTimer();
}

void ServiceLogSender::updateTimer()
{
    m_timer.stop();
    m_timer.start(currentDelayMs());
}

ServiceLogSender::Labels ServiceLogSender::labels() const
{
    if (m_labelSource)
        return m_labelSource();
    return { { QStringLiteral("guest_id"), QString() } };
}

ServiceLogSender::Endpoint ServiceLogSender::endpoint() const
{
    return m_endpointSource ? m_endpointSource() : Endpoint {};
}

QByteArray ServiceLogSender::buildBody(const QList<LogEventPtr> &batch, const Labels &labels) const
{
    OrderedJson stream = OrderedJson::object();
    for (const auto &[name, value] : labels)
        stream[name.toStdString()] = value.toStdString();
    OrderedJson values = OrderedJson::array();
    for (const LogEventPtr &event : batch) {
        // Loki takes each entry as a pair of a nanosecond timestamp in string form and the line,
        // hence the factor 1000 on microseconds.
        values.push_back(OrderedJson::array(
            { std::to_string(event->timeMicros * 1000), event->message.toStdString() }));
    }
    OrderedJson item;
    item["stream"] = std::move(stream);
    item["values"] = std::move(values);
    OrderedJson body;
    body["streams"] = OrderedJson::array({ std::move(item) });
    return JsonText::dumpBytes(body);
}

QList<QPair<QByteArray, QByteArray>> ServiceLogSender::buildHeaders(const Endpoint &endpoint)
{
    // Basic authentication joins user and password with a colon before encoding: "a" and "b"
    // become "a:b", sent as "YTpi".
    const QByteArray credential = (endpoint.user + QLatin1Char(':') + endpoint.password).toUtf8();
    return { { "Content-Type", "application/json" },
             { "X-Scope-OrgID", "guest-screen" },
             { "Authorization", "Basic " + credential.toBase64() } };
}

void ServiceLogSender::sendLogs()
{
    // Returning without re-arming the timer is enough here, since the running send's finished
    // handler does it.
    if (m_reply)
        return; // one send at a time
    // Both calls may log and both may change the queue, so they come before the batch is copied.
    reportDropped();
    removeOldLogs();
    // The copy fixes what this request carries; the handler captures it to remove exactly these
    // events later.
    const QList<LogEventPtr> batch = m_queue;
    const Endpoint target = endpoint();
    QNetworkRequest request(target.url);
    for (const auto &[name, value] : buildHeaders(target))
        request.setRawHeader(name, value);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply *reply = m_network.post(request, buildBody(batch, labels()));
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, batch] {
        reply->deleteLater();
        // Cleared before the result is handled, so a slot on sendFinished sees isSending() as
        // false and can start another send. The reply itself lives until the event loop runs
        // deleteLater.
        m_reply = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0) {
            // No answer at all: no connection, refused, timed out.
            onErrorLogSend(reply->errorString());
            emit sendFinished(false);
            return;
        }
        if (!QString::number(status).startsWith(QLatin1Char('2'))) {
            const QString answer = QString::fromUtf8(reply->read(kMaxErrorBodyBytes));
            const QString error
                = QStringLiteral("Ошибка отправки логов код(%1) [%2]").arg(status).arg(answer);
            // The order of the tests matters: parseOldestAcceptableTimestamp logs an error when it
            // finds no date, so it runs only for a 400 that mentions the phrase. Without a
            // readable date the batch counts as rejected, because there is no limit to trim the
            // queue by.
            const bool tooFarBehind = status == 400
                && answer.contains(QLatin1String("too far behind"))
                && parseOldestAcceptableTimestamp(answer).has_value();
            // The store refuses such a batch for good: sending it again would block the queue.
            if (status >= 400 && status < 500 && status != 429 && !tooFarBehind) {
                onRejectedLogSend(batch, error);
            } else {
                // Reached by 429, 5xx, redirects and a 400 with a usable date: the events stay
                // queued for another try.
                onErrorLogSend(error);
            }
            emit sendFinished(false);
            return;
        }
        onSuccessLogSend(batch);
        emit sendFinished(true);
    });
}

void ServiceLogSender::onSuccessLogSend(const QList<LogEventPtr> &batch)
{
    removeEvents(batch);
    m_failuresInRow = 0;
    updateTimer();
}

void ServiceLogSender::onRejectedLogSend(const QList<LogEventPtr> &batch, const QString &error)
{
    removeEvents(batch);
    m_droppedTotal += batch.size();
    logE(QStringLiteral("Логи отклонены loki, отброшено [%1] ").arg(batch.size()) + error);
    // The store did answer, so the next batch goes out after the normal period instead of a
    // backoff.
    m_failuresInRow = 0;
    updateTimer();
}

void ServiceLogSender::onErrorLogSend(const QString &error)
{
    logE(QStringLiteral("Ошибка при отправке логов в loki [") + error + QLatin1Char(']'));
    if (error.contains(QLatin1String("400")) && error.contains(QLatin1String("too far behind"))) {
        logI(QStringLiteral("Удаляем старые логи из-за ошибки таймстемпов"));
        // Trimming the queue before the retry is what lets the next batch get past the store's
        // time limit.
        removeLogsOlderThanAcceptableTime(error);
    }
    ++m_failuresInRow;
    updateTimer();
}

void ServiceLogSender::removeOldLogs()
{
    const qint64 limit = UtilsClock::nowMicros() - kMaxAgeMicros;
    // The predicate also adjusts m_queueBytes, as removeIf reports only a count. Logging waits
    // until removeIf returns, because a log line may append to the same queue.
    const qsizetype removed = m_queue.removeIf([this, limit](const LogEventPtr &event) {
        if (event->timeMicros >= limit)
            return false;
        m_queueBytes -= sizeOf(event);
        return true;
    });
    if (removed > 0)
        logI(QStringLiteral("Удалено старых логов: %1").arg(removed));
}

std::optional<qint64> ServiceLogSender::parseOldestAcceptableTimestamp(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("oldest acceptable timestamp is: ([0-9TZ:-]+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    // No match leaves the stamp empty, which gives an invalid date and ends in the same error path
    // as a malformed one.
    const QString stamp = match.hasMatch() ? match.captured(1) : QString();
    const QDateTime time = QDateTime::fromString(stamp, Qt::ISODate);
    if (!time.isValid()) {
        logE(QStringLiteral("Ошибка парсинга времени из ошибки Loki: ")
             + QStringLiteral("invalid date [") + stamp + QLatin1Char(']'));
        return std::nullopt;
    }
    // Milliseconds become microseconds, the unit of timeMicros: 2024-01-01T00:00:00Z gives
    // 1704067200000000.
    return time.toMSecsSinceEpoch() * 1000;
}

void ServiceLogSender::removeLogsOlderThanAcceptableTime(const QString &text)
{
    const std::optional<qint64> oldest = parseOldestAcceptableTimestamp(text);
    if (!oldest)
        return;
    const qsizetype removed = m_queue.removeIf([this, limit = *oldest](const LogEventPtr &event) {
        // An event exactly at the limit is kept, as the store names the oldest time it still
        // accepts.
        if (event->timeMicros >= limit)
            return false;
        m_queueBytes -= sizeOf(event);
        return true;
    });
    // Written as a UTC time with milliseconds and "Z", as the store sends it.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(*oldest / 1000, Qt::UTC);
    logI(QStringLiteral("Удалено %1 логов старше %2")
             .arg(removed)
             .arg(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('Z')));
}
