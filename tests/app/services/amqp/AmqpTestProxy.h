#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP stand-in between the client and the broker, on the test's event loop, that can
// misbehave: say nothing at all (a frozen broker), hang up at once, stop forwarding in the
// middle of a connection, drop every connection, or close them as the broker does.
class AmqpTestProxy : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        Forward, // pass bytes both ways to the broker
        Silent, // accept and never answer
        HangUp, // accept and close at once
    };

    AmqpTestProxy(const QString &brokerHost, int brokerPort, QObject *parent = nullptr);

    int port() const { return m_server.serverPort(); }
    void setMode(Mode mode) { m_mode = mode; }
    // The next `count` connections are hung up on, whatever the mode.
    void hangUpNext(int count) { m_hangUps = count; }
    // Stops passing bytes on the open connections (both ways); new ones follow the mode.
    void freezeOpenConnections();
    // Aborts every open connection on both sides.
    void dropAll();
    // Closes every open connection as the broker would (connection.close with `replyCode`,
    // as when an operator closes it): the client hears the close, the broker side is dropped
    // once the client has gone.
    void closeAsBroker(int replyCode, const QByteArray &replyText);
    int accepted() const { return m_accepted; }
    // Connections open on both sides now.
    int openConnections() const;

private:
    struct Pair
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> broker;
        bool frozen = false;
        bool closing = false;
    };

    void onNewConnection();

    QTcpServer m_server;
    QString m_brokerHost;
    int m_brokerPort = 0;
    Mode m_mode = Mode::Forward;
    int m_hangUps = 0;
    int m_accepted = 0;
    QList<std::shared_ptr<Pair>> m_pairs;
};
