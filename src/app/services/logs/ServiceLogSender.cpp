#include "ServiceLogSender.h"

#include "Log.h"
#include "OrderedJson.h"
#include "UtilsClock.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimeZone>

ServiceLogSender::ServiceLogSender(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ServiceLogSender::sendLogs);
}

void ServiceLogSender::addLog(const LogEventPtr &event)
{
    while (m_queue.size() > kMaxQueue)
        m_queue.removeFirst();
    m_queue.append(event);
}

void ServiceLogSender::init()
{
    updateTimer();
}

void ServiceLogSender::updateTimer()
{
    m_timer.stop();
    m_timer.start(m_periodMs);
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
    const QByteArray credential = (endpoint.user + QLatin1Char(':') + endpoint.password).toUtf8();
    return { { "Content-Type", "application/json" },
             { "X-Scope-OrgID", "guest-screen" },
             { "Authorization", "Basic " + credential.toBase64() } };
}

void ServiceLogSender::sendLogs()
{
    if (m_reply)
        return; // one send at a time
    removeOldLogs();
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
        m_reply = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0) {
            // No answer at all: no connection, refused, timed out.
            onErrorLogSend(reply->errorString());
            emit sendFinished(false);
            return;
        }
        if (!QString::number(status).startsWith(QLatin1Char('2'))) {
            onErrorLogSend(QStringLiteral("Ошибка отправки логов код(%1) [%2]")
                               .arg(status)
                               .arg(QString::fromUtf8(reply->readAll())));
            emit sendFinished(false);
            return;
        }
        onSuccessLogSend(batch);
        emit sendFinished(true);
    });
}

void ServiceLogSender::onSuccessLogSend(const QList<LogEventPtr> &batch)
{
    for (const LogEventPtr &event : batch) {
        const qsizetype index = m_queue.indexOf(event);
        if (index >= 0)
            m_queue.removeAt(index);
    }
    updateTimer();
}

void ServiceLogSender::onErrorLogSend(const QString &error)
{
    logE(QStringLiteral("Ошибка при отправке логов в loki [") + error + QLatin1Char(']'));
    if (error.contains(QLatin1String("400")) && error.contains(QLatin1String("too far behind"))) {
        logI(QStringLiteral("Удаляем старые логи из-за ошибки таймстемпов"));
        removeLogsOlderThanAcceptableTime(error);
    }
    updateTimer();
}

void ServiceLogSender::removeOldLogs()
{
    const qint64 limit = UtilsClock::nowMicros() - kMaxAgeMicros;
    const qsizetype removed
        = m_queue.removeIf([limit](const LogEventPtr &event) { return event->timeMicros < limit; });
    if (removed > 0)
        logI(QStringLiteral("Удалено старых логов: %1").arg(removed));
}

std::optional<qint64> ServiceLogSender::parseOldestAcceptableTimestamp(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("oldest acceptable timestamp is: ([0-9TZ:-]+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    const QString stamp = match.hasMatch() ? match.captured(1) : QString();
    const QDateTime time = QDateTime::fromString(stamp, Qt::ISODate);
    if (!time.isValid()) {
        logE(QStringLiteral("Ошибка парсинга времени из ошибки Loki: ")
             + QStringLiteral("invalid date [") + stamp + QLatin1Char(']'));
        return std::nullopt;
    }
    return time.toMSecsSinceEpoch() * 1000;
}

void ServiceLogSender::removeLogsOlderThanAcceptableTime(const QString &text)
{
    const std::optional<qint64> oldest = parseOldestAcceptableTimestamp(text);
    if (!oldest)
        return;
    const qsizetype removed = m_queue.removeIf(
        [limit = *oldest](const LogEventPtr &event) { return event->timeMicros < limit; });
    // Written as a UTC time with milliseconds and "Z", as the store sends it.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(*oldest / 1000, Qt::UTC);
    logI(QStringLiteral("Удалено %1 логов старше %2")
             .arg(removed)
             .arg(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('Z')));
}
