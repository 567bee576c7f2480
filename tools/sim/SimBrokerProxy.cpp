/*
 * Relays bytes both ways between each accepted client and its own new connection to the broker.
 * onNewConnection builds a Pair and wires its sockets, and closePair is the one place that takes a
 * pair apart, whether a socket failed, setDown cut the link or the relay is destroyed. m_pairs
 * owns the pairs, and a pair that is not in it has already been deleted.
 */
#include "SimBrokerProxy.h"

SimBrokerProxy::SimBrokerProxy(QHostAddress listenAddress, QString brokerHost, int brokerPort,
                               QObject *parent)
    : QObject(parent)
    , m_address(std::move(listenAddress))
    , m_brokerHost(std::move(brokerHost))
    , m_brokerPort(brokerPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SimBrokerProxy::onNewConnection);
}

SimBrokerProxy::~SimBrokerProxy()
{
    m_server.close();
    // closePair removes the pair from m_pairs first, which is what ends this loop.
    while (!m_pairs.isEmpty())
        closePair(m_pairs.first());
}

bool SimBrokerProxy::start(quint16 port)
{
    if (!m_server.listen(m_address, port))
        return false;
    // Keeps the real port: after start(0) this is the one the system picked, and setDown(false)
    // must listen on it again.
    m_port = m_server.serverPort();
    return true;
}

void SimBrokerProxy::setDown(bool down)
{
    if (down == m_down)
        return;
    m_down = down;
    if (down) {
        m_server.close();
        // Closing the server only stops new connections; the accepted sockets have to be cut one
        // by one.
        while (!m_pairs.isEmpty())
            closePair(m_pairs.first());
    } else if (m_port != 0) {
        m_server.listen(m_address, m_port);
    }
}

void SimBrokerProxy::onNewConnection()
{
    // One newConnection signal may stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        if (m_down) {
            client->abort();
            client->deleteLater();
            continue;
        }
        ++m_total;
        auto *pair = new Pair;
        pair->client = client;
        pair->broker = new QTcpSocket(this);
        m_pairs.append(pair);

        QTcpSocket *broker = pair->broker;
        // The handlers hold a raw Pair pointer; closePair detaches them from both sockets before
        // deleting it.
        connect(client, &QTcpSocket::readyRead, this, [pair] {
            if (!pair->client)
                return;
            const QByteArray data = pair->client->readAll();
            // An AMQP client speaks first, so its opening bytes can arrive while the broker socket
            // is still connecting. They wait in pending and are sent, in order, on connected.
            if (pair->broker && pair->broker->state() == QAbstractSocket::ConnectedState)
                pair->broker->write(data);
            else
                pair->pending += data;
        });
        connect(broker, &QTcpSocket::connected, this, [pair] {
            if (pair->broker && !pair->pending.isEmpty())
                pair->broker->write(pair->pending);
            pair->pending.clear();
        });
        connect(broker, &QTcpSocket::readyRead, this, [pair] {
            if (pair->broker && pair->client)
                pair->client->write(pair->broker->readAll());
        });
        // One broken link can raise several of these signals; the first closes the pair and
        // closePair ignores the rest. A refused broker connection thus also drops the client.
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { closePair(pair); });
        connect(broker, &QTcpSocket::disconnected, this, [this, pair] { closePair(pair); });
        connect(broker, &QTcpSocket::errorOccurred, this, [this, pair] { closePair(pair); });
        connect(client, &QTcpSocket::errorOccurred, this, [this, pair] { closePair(pair); });
        broker->connectToHost(m_brokerHost, quint16(m_brokerPort));
    }
}

void SimBrokerProxy::closePair(Pair *pair)
{
    if (!m_pairs.removeOne(pair))
        return;
    // Both sockets are aborted, not closed gracefully: the far side must see a dead link.
    if (pair->client) {
        // Detached before abort(), which can emit disconnected and call back into closePair.
        pair->client->disconnect(this);
        pair->client->abort();
        // Deleted later because this call may come from one of the socket's own signals.
        pair->client->deleteLater();
    }
    if (pair->broker) {
        pair->broker->disconnect(this);
        pair->broker->abort();
        pair->broker->deleteLater();
    }
    delete pair;
}
