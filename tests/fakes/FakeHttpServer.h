#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QUrlQuery>
#include <deque>
#include <functional>
#include <map>

// One request as a stub service received it.
struct FakeRequest
{
    QByteArray method; // "GET", "POST", ...
    QString path; // decoded path, without the query
    QString rawPath; // the path as sent (percent-encoded)
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of a header (case-insensitive), empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QJsonObject json() const;
    // The token of an "Authorization: Bearer <token>" header, empty when there is none.
    QString bearerToken() const;
    // The body read as an HTML form.
    QUrlQuery form() const;
};

// What a stub service answers.
struct FakeReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = -1; // -1: the server's delay
    bool dropConnection = false; // close the connection without answering

    static FakeReply json(const QJsonObject &object, int status = 200);
    static FakeReply json(const QByteArray &text, int status = 200);
    static FakeReply text(const QByteArray &text, int status = 200);
    static FakeReply empty(int status = 204);
    static FakeReply drop();
    FakeReply &withDelay(int ms);
    FakeReply &withHeader(const QByteArray &name, const QByteArray &value);
};

// A stub HTTP service on 127.0.0.1 for tests and the simulator. Routes are a method and a
// path; a path ending in "*" matches every path with that prefix. Scripted replies
// (enqueue) are used up in order before the route's handler answers. Every request is
// recorded with its headers and body. Unmatched requests get 404 {"detail":"Not found"}.
class FakeHttpServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    using Handler = std::function<FakeReply(const FakeRequest &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);

    // Listens on 127.0.0.1 (port 0: any free port). False when it cannot.
    bool start(quint16 port = 0);
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path.
    QUrl url(const QString &path = {}) const;

    void on(const QByteArray &method, const QString &path, Handler handler);
    void on(const QByteArray &method, const QString &path, const FakeReply &reply);
    void enqueue(const QByteArray &method, const QString &path, const FakeReply &reply);
    // Delay for every reply that does not set its own.
    void setDelay(int ms) { m_delayMs = ms; }

    const QList<FakeRequest> &requests() const { return m_requests; }
    QList<FakeRequest> requests(const QByteArray &method, const QString &path) const;
    int count(const QByteArray &method, const QString &path) const;
    void clearRequests() { m_requests.clear(); }

    // A port on 127.0.0.1 where nothing listens (a refused connection).
    static quint16 unusedPort();

signals:
    void requestReceived(const FakeRequest &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QByteArray method;
        QString path;
        Handler handler;
    };

    static bool matches(const QString &pattern, const QString &path);
    FakeReply replyFor(const FakeRequest &request);
    static QString key(const QByteArray &method, const QString &path);

    quint16 m_port = 0;
    int m_delayMs = 0;
    QList<Route> m_routes;
    std::map<QString, std::deque<FakeReply>> m_scripted;
    QList<FakeRequest> m_requests;
};
