#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny HTTP/1.1 server on 127.0.0.1 standing in for the Sentry ingest endpoint: records
// every request and answers with a scripted reply, or holds the answer back, or never answers.
class SentryStubServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };
    struct Reply
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body = "{}";
    };
    enum class Mode { Answer, Hold, Silent };

    explicit SentryStubServer(QObject *parent = nullptr);
    ~SentryStubServer() override;

    quint16 listen();
    quint16 port() const { return m_server.serverPort(); }

    // Replies used once each, in order, before the default one.
    void queueReply(const Reply &reply) { m_scripted.append(reply); }
    void setDefaultReply(const Reply &reply) { m_default = reply; }
    void setMode(Mode mode) { m_mode = mode; }
    // Answers every request held back so far.
    void releaseHeld();
    int heldCount() const { return m_held.size(); }

    const QList<Request> &requests() const { return m_requests; }

signals:
    void requestReceived();

private:
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    QList<Reply> m_scripted;
    Reply m_default;
    Mode m_mode = Mode::Answer;
    QList<QPointer<QTcpSocket>> m_held;
};
