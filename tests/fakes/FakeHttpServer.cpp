/*
 * Turns each incoming request into a FakeRequest, picks a FakeReply for it and writes that reply
 * to the socket, at once or after a delay. handleRequest drives this: it records the request,
 * emits the signal, asks replyFor, then answers. replyFor tries the scripted replies first, then
 * the routes in list order, then falls back to 404. The recorded list also serves the request
 * queries, which use the same path matching as the routes. URLs are usable only after start has
 * succeeded, because they contain the bound port.
 */
#include "FakeHttpServer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace {
// Routes, scripts and queries compare this text exactly, so they must name methods in upper case.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "UNKNOWN";
    }
}
} // namespace

QByteArray FakeRequest::header(const QByteArray &name) const
{
    // With a repeated header the first one wins.
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

bool FakeRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QJsonObject FakeRequest::json() const
{
    // A body that is not valid JSON, or whose top level is not an object, gives an empty object.
    return QJsonDocument::fromJson(body).object();
}

QString FakeRequest::bearerToken() const
{
    const QByteArray value = header("Authorization");
    // The scheme is matched with exact case and one blank; mid(7) then skips "Bearer ".
    if (!value.startsWith("Bearer "))
        return {};
    return QString::fromUtf8(value.mid(7));
}

QUrlQuery FakeRequest::form() const
{
    // A form encodes blanks as "+"; QUrlQuery leaves them alone.
    QByteArray text = body;
    // This must come before any percent-decoding: a literal plus arrives as "%2B" and so is not
    // turned into a blank.
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

FakeReply FakeReply::json(const QJsonObject &object, int status)
{
    return json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

FakeReply FakeReply::json(const QByteArray &text, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.body = text;
    return reply;
}

FakeReply FakeReply::text(const QByteArray &text, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.body = text;
    reply.contentType = "text/plain; charset=utf-8";
    return reply;
}

FakeReply FakeReply::empty(int status)
{
    FakeReply reply;
    reply.status = status;
    // An empty content type makes handleRequest leave out the Content-Type header.
    reply.contentType.clear();
    return reply;
}

FakeReply FakeReply::drop()
{
    FakeReply reply;
    reply.dropConnection = true;
    return reply;
}

FakeReply &FakeReply::withDelay(int ms)
{
    // 0 forces an immediate answer even when the server has a delay; a negative value falls back
    // to the server's delay.
    delayMs = ms;
    return *this;
}

FakeReply &FakeReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({ name, value });
    return *this;
}

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QAbstractHttpServer(parent)
{
}

bool FakeHttpServer::start(quint16 port)
{
    // listen returns the bound port, or 0 on failure, so a port argument of 0 still ends up as the
    // real port here.
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

QUrl FakeHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(m_port) + path);
}

QString FakeHttpServer::key(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + path;
}

void FakeHttpServer::on(const QByteArray &method, const QString &path, Handler handler)
{
    // A later route for the same method and path replaces the earlier one.
    m_routes.removeIf([&](const Route &r) { return r.method == method && r.path == path; });
    // A replaced route moves to the end of the list. Since replyFor takes the first match, this
    // changes which route wins when patterns overlap.
    m_routes.append(Route { method, path, std::move(handler) });
}

void FakeHttpServer::on(const QByteArray &method, const QString &path, const FakeReply &reply)
{
    on(method, path, [reply](const FakeRequest &) { return reply; });
}

void FakeHttpServer::enqueue(const QByteArray &method, const QString &path, const FakeReply &reply)
{
    // No route is needed for the path: scripted replies are found by their own key.
    m_scripted[key(method, path)].push_back(reply);
}

bool FakeHttpServer::matches(const QString &pattern, const QString &path)
{
    if (pattern.endsWith(QLatin1Char('*')))
        return path.startsWith(pattern.left(pattern.size() - 1));
    return pattern == path;
}

QList<FakeRequest> FakeHttpServer::requests(const QByteArray &method, const QString &path) const
{
    QList<FakeRequest> list;
    for (const FakeRequest &request : m_requests) {
        if (request.method == method && matches(path, request.path))
            list.append(request);
    }
    return list;
}

int FakeHttpServer::count(const QByteArray &method, const QString &path) const
{
    return int(requests(method, path).size());
}

FakeReply FakeHttpServer::replyFor(const FakeRequest &request)
{
    for (auto &[routeKey, queue] : m_scripted) {
        // The first blank ends the method, so a decoded path may itself contain blanks.
        const int blank = routeKey.indexOf(QLatin1Char(' '));
        if (queue.empty() || routeKey.left(blank).toLatin1() != request.method
            || !matches(routeKey.mid(blank + 1), request.path))
            continue;
        FakeReply reply = queue.front();
        queue.pop_front();
        return reply;
    }
    for (const Route &route : m_routes) {
        if (route.method == request.method && matches(route.path, request.path))
            return route.handler(request);
    }
    return FakeReply::json(
        QJsonObject { { QStringLiteral("detail"), QStringLiteral("Not found") } }, 404);
}

bool FakeHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    FakeRequest received;
    received.method = methodName(request.method());
    // Matching uses the decoded path: "/a%20b" is compared as "/a b", while rawPath keeps the
    // encoded form.
    received.path = request.url().path(QUrl::FullyDecoded);
    received.rawPath = request.url().path(QUrl::FullyEncoded);
    received.query = request.query();
    received.headers = request.headers();
    received.body = request.body();
    // Recorded before the signal, so a directly connected slot already finds the request in the
    // list. Such a slot can also still script the reply, which is chosen afterwards.
    m_requests.append(received);
    emit requestReceived(received);

    const FakeReply reply = replyFor(received);
    // The responder can only be moved, not copied; sharing it lets the copyable lambda keep it
    // alive until a delayed answer runs.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // The client may disconnect during the delay and the socket may be deleted; the guard then
    // becomes null and the answer is skipped.
    QPointer<QTcpSocket> guard(socket);
    auto answer = [reply, responder, guard] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState)
            return;
        // A drop goes through the same delay as a normal reply.
        if (reply.dropConnection) {
            guard->disconnectFromHost();
            return;
        }
        responder->writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        if (!reply.contentType.isEmpty())
            responder->writeHeader("Content-Type", reply.contentType);
        for (const auto &header : reply.headers)
            responder->writeHeader(header.first, header.second);
        responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder->writeBody(reply.body);
    };
    // With a server delay of 200, a reply without its own delay waits 200 ms, withDelay(50) waits
    // 50 ms and withDelay(0) does not wait.
    const int delay = reply.delayMs >= 0 ? reply.delayMs : m_delayMs;
    if (delay > 0)
        QTimer::singleShot(delay, this, answer);
    else
        answer();
    return true;
}

void FakeHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // handleRequest answers every request.
}

quint16 FakeHttpServer::unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Port 0 let the system choose; the number must be read before close, after which serverPort
    // returns 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
