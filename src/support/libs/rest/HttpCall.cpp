/*
 * Runs one HTTP exchange: the request passes the interceptors in list order, is sent, and its
 * outcome passes them again from index 0 as a response or an error. Each interceptor continues the
 * chain through a handler, possibly later, and the promise completes at the end. While the reply
 * runs, one timer guards the current phase and an optional second one the whole exchange. Limits
 * do not report directly: they set a flag and abort the reply, and onReplyFinished turns the flag
 * into the error. Connections on the reply keep the call alive, so releaseReply must run to let it
 * go.
 */
#include "HttpCall.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

namespace {
// Used only when the reply ended without an HTTP status. Aborts caused by the call's own limits
// are handled before this, so they do not show up as Cancelled.
HttpError::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return HttpError::Kind::ConnectionTimeout;
    case QNetworkReply::OperationCanceledError:
        return HttpError::Kind::Cancelled;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return HttpError::Kind::ConnectionError;
    default:
        return HttpError::Kind::Unknown;
    }
}

// Needs a non-null pointer, which the callers get by asking for the current exception inside a
// catch block.
QString exceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}
} // namespace

HttpCall::HttpCall(QPointer<QNetworkAccessManager> network,
                   QList<std::shared_ptr<HttpInterceptor>> interceptors)
    : m_network(std::move(network))
    , m_interceptors(std::move(interceptors))
{
}

HttpCall::~HttpCall()
{
    releaseReply();
}

void HttpCall::runRequest(int index, HttpRequest request)
{
    // A handler may continue long after the call has been completed elsewhere; nothing may be sent
    // then.
    if (m_promise.isCompleted())
        return;
    // The index one past the last interceptor means the chain is done: with three interceptors, 0
    // to 2 run them and 3 sends.
    if (index >= m_interceptors.size()) {
        send(request);
        return;
    }
    try {
        m_interceptors.at(index)->onRequest(
            request, HttpInterceptor::RequestHandler(shared_from_this(), index));
    } catch (...) {
        // Ends the call directly, without passing the error through the interceptors' onError.
        finishWith(HttpError(HttpError::Kind::Unknown, request, std::nullopt,
                             exceptionText(std::current_exception())));
    }
}

void HttpCall::runResponse(int index, HttpResponse response)
{
    if (m_promise.isCompleted())
        return;
    if (index >= m_interceptors.size()) {
        finishWith(std::move(response));
        return;
    }
    // The response is moved into the interceptor, so the request is copied first for the error
    // built in the catch block.
    const HttpRequest request = response.request;
    try {
        m_interceptors.at(index)->onResponse(
            std::move(response), HttpInterceptor::ResponseHandler(shared_from_this(), index));
    } catch (...) {
        // Goes on as an error after the interceptor that threw; it and the ones before it do not
        // get this error.
        runError(index + 1,
                 HttpError(HttpError::Kind::Unknown, request, std::nullopt,
                           exceptionText(std::current_exception())));
    }
}

void HttpCall::runError(int index, HttpError error)
{
    if (m_promise.isCompleted())
        return;
    if (index >= m_interceptors.size()) {
        finishWith(std::move(error));
        return;
    }
    const HttpError original = error;
    try {
        m_interceptors.at(index)->onError(std::move(error),
                                          HttpInterceptor::ErrorHandler(shared_from_this(), index));
    } catch (...) {
        // A broken link must not swallow the error: the following links still see it.
        runError(index + 1, original);
    }
}

void HttpCall::finishWith(HttpResponse response)
{
    // Reply and timers are let go before the promise completes, so that code reacting to the
    // result finds no running exchange.
    releaseReply();
    m_promise.complete(std::move(response));
}

void HttpCall::finishWith(HttpError error)
{
    releaseReply();
    m_promise.failWith(std::move(error));
}

void HttpCall::send(const HttpRequest &request)
{
    // Kept because the signal handlers and onReplyFinished read their limits from it after this
    // function has returned.
    m_sent = request;
    // The QPointer turns null when the manager is destroyed, which can happen while an interceptor
    // holds the request back.
    if (!m_network) {
        runError(0,
                 HttpError(HttpError::Kind::Cancelled, request, std::nullopt,
                           QStringLiteral("HTTP client disposed")));
        return;
    }
    QNetworkRequest networkRequest(request.url);
    for (const HttpHeaders::Entry &header : request.headers.entries())
        networkRequest.setRawHeader(header.first.toUtf8(), header.second.toUtf8());
    // Time-outs are ours, per phase; the network layer's own would blur them.
    networkRequest.setTransferTimeout(0);

    QNetworkReply *reply = nullptr;
    // The plain get takes no body here, so a GET with one goes out as a custom request. Other
    // methods without a body send an empty one.
    if (request.method == "GET" && !request.body)
        reply = m_network->get(networkRequest);
    else
        reply = m_network->sendCustomRequest(networkRequest, request.method,
                                             request.body.value_or(QByteArray()));
    m_reply = reply;
    m_phase = Phase::Connecting;
    m_timer = std::make_unique<QTimer>();
    m_timer->setSingleShot(true);
    // The call owns its timers; a strong pointer in their connections would make the call hold
    // itself.
    std::weak_ptr<HttpCall> weak = weak_from_this();
    // The connections hold the call alive until the reply ends.
    auto self = shared_from_this();
    QObject::connect(m_timer.get(), &QTimer::timeout, reply, [weak] {
        if (auto call = weak.lock())
            call->onTimeout();
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [self](qint64 sent, qint64) {
        // The first bytes sent show that the connection stands. Later progress restarts the send
        // limit, which therefore measures a standstill and not the whole upload. Once the phase is
        // Receiving, late upload signals change nothing.
        if (sent > 0 && self->m_phase == Phase::Connecting) {
            self->m_phase = Phase::Sending;
        }
        if (self->m_phase == Phase::Sending)
            self->restartTimer(self->m_sent.sendTimeout);
    });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [self] {
        self->m_phase = Phase::Receiving;
        self->restartTimer(self->m_sent.receiveTimeout);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [self] {
        self->m_phase = Phase::Receiving;
        self->restartTimer(self->m_sent.receiveTimeout);
    });
    // Each piece of the body restarts the receive limit, so a slow but steady download is bounded
    // only by totalTimeout.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [self](qint64 received, qint64 total) {
                         self->m_phase = Phase::Receiving;
                         self->restartTimer(self->m_sent.receiveTimeout);
                         self->onDownloadProgress(received, total);
                     });
    QObject::connect(reply, &QNetworkReply::finished, reply, [self] { self->onReplyFinished(); });
    restartTimer(request.connectTimeout);
    m_deadlinePassed = false;
    m_tooLarge = false;
    // Zero or less means no overall limit. Unlike the phase timer, this one is not restarted by
    // progress.
    if (request.totalTimeout.count() > 0) {
        m_deadline = std::make_unique<QTimer>();
        m_deadline->setSingleShot(true);
        QObject::connect(m_deadline.get(), &QTimer::timeout, reply, [weak] {
            if (auto call = weak.lock())
                call->onDeadline();
        });
        m_deadline->start(request.totalTimeout);
    }
}

void HttpCall::onDeadline()
{
    if (!m_reply)
        return;
    // Marks the overall limit for the error text, while m_timedOut records the phase it struck in
    // for the error kind. Both must be set before abort, which can finish the reply at once.
    m_deadlinePassed = true;
    m_timedOut = m_phase == Phase::Connecting ? HttpError::Kind::ConnectionTimeout
        : m_phase == Phase::Sending           ? HttpError::Kind::SendTimeout
                                              : HttpError::Kind::ReceiveTimeout;
    m_reply->abort();
}

void HttpCall::onDownloadProgress(qint64 received, qint64 total)
{
    const qint64 limit = m_sent.maxResponseBytes;
    // The total is -1 while the size is unknown, so the larger value counts. With a limit of 1000,
    // an announced 5000 aborts at the first progress; without an announcement the abort comes once
    // more than 1000 bytes are received. A limit of zero or less turns the check off.
    if (!m_reply || m_tooLarge || limit <= 0 || std::max(received, total) <= limit)
        return;
    m_tooLarge = true;
    m_reply->abort();
}

void HttpCall::restartTimer(std::chrono::milliseconds interval)
{
    if (!m_timer)
        return;
    // Zero or less switches the limit off; started with 0, the timer would fire straight away.
    if (interval.count() <= 0) {
        m_timer->stop();
        return;
    }
    m_timer->start(interval);
}

void HttpCall::onTimeout()
{
    if (!m_reply)
        return;
    switch (m_phase) {
    case Phase::Connecting:
        m_timedOut = HttpError::Kind::ConnectionTimeout;
        break;
    case Phase::Sending:
        m_timedOut = HttpError::Kind::SendTimeout;
        break;
    case Phase::Receiving:
        m_timedOut = HttpError::Kind::ReceiveTimeout;
        break;
    }
    // Finishes the reply synchronously; onReplyFinished reports the time-out.
    m_reply->abort();
}

void HttpCall::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    // After releaseReply the pointer is null, so a finish arriving later is ignored.
    if (!reply || m_promise.isCompleted())
        return;
    if (m_timer)
        m_timer->stop();
    const HttpRequest request = m_sent;
    // The flags are checked before the status: an aborted reply may already carry a 200 and would
    // otherwise pass for a success with a cut body.
    if (m_tooLarge) {
        releaseReply();
        runError(
            0,
            HttpError(
                HttpError::Kind::Unknown, request, std::nullopt,
                QStringLiteral("Response larger than %1 bytes").arg(request.maxResponseBytes)));
        return;
    }
    if (m_deadlinePassed) {
        releaseReply();
        runError(0,
                 HttpError(*m_timedOut, request, std::nullopt,
                           QStringLiteral("No complete answer within %1 ms")
                               .arg(request.totalTimeout.count())));
        return;
    }
    if (m_timedOut) {
        // Names the limit of the phase that ran out: a connectTimeout of 5000 gives "No answer
        // within 5000 ms".
        const auto limit = *m_timedOut == HttpError::Kind::ConnectionTimeout
            ? request.connectTimeout
            : *m_timedOut == HttpError::Kind::SendTimeout ? request.sendTimeout
                                                          : request.receiveTimeout;
        const HttpError::Kind kind = *m_timedOut;
        releaseReply();
        runError(0,
                 HttpError(kind, request, std::nullopt,
                           QStringLiteral("No answer within %1 ms").arg(limit.count())));
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer arrived. Error and text are read before the reply is
    // released.
    if (!status.isValid()) {
        const HttpError::Kind kind = kindOf(reply->error());
        const QString cause = reply->errorString();
        releaseReply();
        runError(0, HttpError(kind, request, std::nullopt, cause));
        return;
    }
    HttpResponse response;
    response.request = request;
    response.statusCode = status.toInt();
    // Names are put in lower case so that a lookup need not care how the server wrote them.
    for (const QNetworkReply::RawHeaderPair &pair : reply->rawHeaderPairs())
        response.headers.append({ QString::fromLatin1(pair.first).toLower(),
                                  QStringList { QString::fromUtf8(pair.second) } });
    // Only 200 to 299 counts as success; a 404 takes the error path but keeps its response.
    const bool success = response.statusCode >= 200 && response.statusCode < 300;
    // An error body only serves the log and the error report.
    response.body = success ? reply->readAll() : reply->read(HttpRequest::kMaxErrorBodyBytes);
    releaseReply();
    if (success)
        runResponse(0, std::move(response));
    else
        runError(0, HttpError::badResponse(std::move(response)));
}

// Can be called repeatedly: whatever was already let go is null and skipped.
void HttpCall::releaseReply()
{
    // The timer may be the one emitting right now: never delete it in place.
    if (m_timer) {
        m_timer->stop();
        // Ownership leaves the smart pointer here, so the event loop alone deletes the timer.
        m_timer.release()->deleteLater();
    }
    if (m_deadline) {
        m_deadline->stop();
        m_deadline.release()->deleteLater();
    }
    if (QNetworkReply *reply = m_reply) {
        // Cleared first, so a timer or progress handler that still runs sees no reply and returns.
        m_reply = nullptr;
        // This also destroys the lambdas holding the shared pointers to the call, which may then
        // end.
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->deleteLater();
    }
}
