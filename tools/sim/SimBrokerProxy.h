#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP relay between the guest screen and RabbitMQ. The connect reply points the screen at
// it, so the simulator can take the broker away without touching the broker: setDown(true)
// cuts every relayed connection and refuses new ones, setDown(false) listens again on the same
// port. The screen sees exactly what a vanished broker looks like (a dropped socket, then
// refused connections).
class SimBrokerProxy : public QObject
{
    Q_OBJECT

public:
    SimBrokerProxy(QHostAddress listenAddress, QString brokerHost, int brokerPort,
                   QObject *parent = nullptr);
    ~SimBrokerProxy() override;

    // Listens on `port` (0: any free port). False when it cannot.
    bool start(quint16 port);
    quint16 port() const { return m_port; }
    bool isDown() const { return m_down; }
    void setDown(bool down);
    int openConnections() const { return int(m_pairs.size()); }
    int totalConnections() const { return m_total; }

private:
    struct Pair
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> broker;
        QByteArray pending; // client bytes that arrived before the broker answered
    };

    void onNewConnection();
    void closePair(Pair *pair);

    QHostAddress m_address;
    QString m_brokerHost;
    int m_brokerPort;
    QTcpServer m_server;
    quint16 m_port = 0;
    bool m_down = false;
    int m_total = 0;
    QList<Pair *> m_pairs;
};
