#include "SentryClient.h"

#include "Log.h"
#include "SentryEnvelope.h"
#include "SentryStackTrace.h"
#include "UtilsClock.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {
std::atomic<SentryClient *> g_current { nullptr };

// Set while the client itself works on this thread: a toolkit warning raised by our own
// sending must not come back as a new event (and so on, without end).
thread_local bool t_insideClient = false;

struct InsideClient
{
    bool previous = t_insideClient;
    InsideClient() { t_insideClient = true; }
    ~InsideClient() { t_insideClient = previous; }
};
} // namespace

SentryClient::SentryClient(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

SentryClient::~SentryClient()
{
    SentryClient *self = this;
    g_current.compare_exchange_strong(self, nullptr);
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply.data();
    }
}

bool SentryClient::start(const SentryOptions &options)
{
    m_dsn = SentryDsn::parse(options.dsn);
    if (!m_dsn) {
        // The DSN holds a key: its text stays out of the log.
        logE(QStringLiteral(
            "Sentry не запущен: DSN не распознан, отчёты об ошибках не отправляются"));
        m_started = false;
        SentryClient *self = this;
        g_current.compare_exchange_strong(self, nullptr);
        return false;
    }
    m_options = options;
    m_options.maxQueueSize = std::max(1, m_options.maxQueueSize);
    m_options.maxBreadcrumbs = std::max(0, m_options.maxBreadcrumbs);
    m_started = true;
    g_current = this;
    logI(QStringLiteral("Sentry запущен [") + m_dsn->redacted() + QStringLiteral("] sampleRate[")
         + QString::number(m_options.sampleRate) + QStringLiteral("]"));
    return true;
}

QString SentryClient::captureEvent(const SentryEvent &event)
{
    if (!isStarted())
        return QString();
    const QString eventId = SentryEnvelope::newEventId();
    const qint64 now = UtilsClock::nowMicros();
    if (QThread::currentThread() == thread())
        return enqueue(event, eventId, now);
    QMetaObject::invokeMethod(
        this, [this, event, eventId, now] { enqueue(event, eventId, now); }, Qt::QueuedConnection);
    return eventId;
}

QString SentryClient::captureException(const QString &type, const QString &value,
                                       const QList<SentryFrame> &frames,
                                       const QMap<QString, QString> &tags, const QVariantMap &extra)
{
    SentryEvent event;
    SentryException exception;
    exception.type = type;
    exception.value = value;
    exception.frames = frames;
    event.exception = exception;
    event.tags = tags;
    event.extra = extra;
    return captureEvent(event);
}

QString SentryClient::captureMessage(const QString &message, const QString &level,
                                     const QMap<QString, QString> &tags, const QVariantMap &extra)
{
    SentryEvent event;
    event.level = level;
    event.message = message;
    event.tags = tags;
    event.extra = extra;
    return captureEvent(event);
}

QString SentryClient::captureFailedRequest(const SentryException &exception,
                                           const SentryRequestContext &request,
                                           const SentryResponseContext &response,
                                           const QMap<QString, QString> &tags)
{
    SentryEvent event;
    event.exception = exception;
    event.request = request;
    event.response = response;
    event.tags = tags;
    event.transaction = request.url.path();
    return captureEvent(event);
}

void SentryClient::addBreadcrumb(SentryBreadcrumb breadcrumb)
{
    if (breadcrumb.timeMicros == 0)
        breadcrumb.timeMicros = UtilsClock::nowMicros();
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, breadcrumb] { addBreadcrumb(breadcrumb); }, Qt::QueuedConnection);
        return;
    }
    m_breadcrumbs.push_back(std::move(breadcrumb));
    while (static_cast<int>(m_breadcrumbs.size()) > m_options.maxBreadcrumbs)
        m_breadcrumbs.pop_front();
}

QString SentryClient::enqueue(const SentryEvent &event, const QString &eventId, qint64 timeMicros)
{
    if (!isStarted())
        return QString();
    if (m_options.sampleRate < 1.0
        && QRandomGenerator::global()->generateDouble() >= m_options.sampleRate) {
        if (m_options.debug)
            logD(QStringLiteral("Sentry событие не попало в выборку [") + eventId
                 + QStringLiteral("]"));
        return QString();
    }
    if (m_rateLimiter.isLimited(kEventCategory, UtilsClock::steadyMicros())) {
        if (m_options.debug)
            logD(QStringLiteral("Sentry событие отброшено: ограничение отправки [") + eventId
                 + QStringLiteral("]"));
        return QString();
    }
    const QList<SentryBreadcrumb> breadcrumbs(m_breadcrumbs.begin(), m_breadcrumbs.end());
    const QJsonObject payload
        = SentryEnvelope::eventPayload(event, m_options, eventId, timeMicros, breadcrumbs);
    m_queue.push_back(
        { eventId, kEventCategory, QJsonDocument(payload).toJson(QJsonDocument::Compact) });
    while (static_cast<int>(m_queue.size()) > m_options.maxQueueSize)
        m_queue.pop_front();
    sendNext();
    return eventId;
}

void SentryClient::sendNext()
{
    InsideClient inside;
    if (m_reply)
        return;
    const qint64 now = UtilsClock::nowMicros();
    const qint64 steadyNow = UtilsClock::steadyMicros();
    // A limit that arrived after an event was queued drops it too.
    while (!m_queue.empty() && m_rateLimiter.isLimited(m_queue.front().category, steadyNow))
        m_queue.pop_front();
    if (m_queue.empty() || !m_dsn) {
        notifyFlushWaiters();
        return;
    }
    Pending item = std::move(m_queue.front());
    m_queue.pop_front();

    QNetworkRequest request(m_dsn->envelopeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-sentry-envelope"));
    request.setHeader(QNetworkRequest::UserAgentHeader, kClientName);
    request.setRawHeader(QByteArrayLiteral("X-Sentry-Auth"), m_dsn->authHeader(kClientName));
    request.setTransferTimeout(m_options.sendTimeoutMs);
    m_inFlightId = item.eventId;
    m_reply = m_network->post(
        request, SentryEnvelope::build(m_dsn->text(), item.eventId, now, item.payload));
    connect(m_reply.data(), &QNetworkReply::finished, this, &SentryClient::onReplyFinished);
}

void SentryClient::onReplyFinished()
{
    InsideClient inside;
    QNetworkReply *reply = m_reply.data();
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 steadyNow = UtilsClock::steadyMicros();
    const qint64 wallNow = UtilsClock::nowMicros();
    const bool wasLimited = m_rateLimiter.isLimited(kEventCategory, steadyNow);
    m_rateLimiter.update(status, reply->rawHeader(QByteArrayLiteral("Retry-After")),
                         reply->rawHeader(QByteArrayLiteral("X-Sentry-Rate-Limits")), steadyNow,
                         wallNow);
    if (!wasLimited && m_rateLimiter.isLimited(kEventCategory, steadyNow)) {
        // The limit is kept on the monotonic clock; the line names the wall-clock moment.
        logI(QStringLiteral("Sentry ограничил отправку событий до [")
             + SentryEnvelope::timestampText(wallNow + m_rateLimiter.limitedUntil(kEventCategory)
                                             - steadyNow)
             + QStringLiteral("]"));
    }
    if (m_options.debug || (status != 0 && (status < 200 || status >= 300) && status != 429)) {
        // A refused event is worth a line; a down server is not (errors would flood the log).
        logD(QStringLiteral("Sentry отправка события [") + m_inFlightId
             + QStringLiteral("] status[") + QString::number(status) + QStringLiteral("] error[")
             + reply->errorString() + QStringLiteral("]"));
    }
    const QString answeredId = m_inFlightId;
    m_inFlightId.clear();
    emit eventAnswered(answeredId, status >= 200 && status < 300);
    sendNext();
}

void SentryClient::flush(int timeoutMs, std::function<void(bool drained)> done)
{
    if (!done)
        return;
    if (isIdle()) {
        QMetaObject::invokeMethod(
            this, [done] { done(true); }, Qt::QueuedConnection);
        return;
    }
    const quint64 id = ++m_nextFlushId;
    m_flushWaiters.push_back({ id, std::move(done) });
    QTimer::singleShot(std::max(0, timeoutMs), this, [this, id] {
        auto it = std::find_if(m_flushWaiters.begin(), m_flushWaiters.end(),
                               [id](const FlushWaiter &w) { return w.id == id; });
        if (it == m_flushWaiters.end())
            return;
        auto callback = std::move(it->done);
        m_flushWaiters.erase(it);
        callback(false);
    });
}

void SentryClient::notifyFlushWaiters()
{
    if (!isIdle() || m_flushWaiters.empty())
        return;
    std::vector<FlushWaiter> waiters;
    waiters.swap(m_flushWaiters);
    for (FlushWaiter &waiter : waiters)
        waiter.done(true);
}

int SentryClient::pendingCount() const
{
    return static_cast<int>(m_queue.size()) + (m_reply ? 1 : 0);
}

SentryClient *SentryClient::current()
{
    return g_current.load();
}

void SentryClient::reportUnhandledError(const QString &error, const QString &stackTrace)
{
    SentryClient *client = g_current.load();
    if (!client || t_insideClient)
        return;
    SentryException exception;
    exception.type = QStringLiteral("UnhandledError");
    exception.value = error;
    exception.mechanismType = QStringLiteral("unhandled_error");
    exception.handled = false;
    exception.frames = SentryStackTrace::parse(stackTrace);
    SentryEvent event;
    event.exception = exception;
    client->captureEvent(event);
}
