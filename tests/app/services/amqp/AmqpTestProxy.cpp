/*
 * Relays TCP between clients and the broker on a local port, so that tests can stage network
 * failures. Each relayed client gets a Pair, shared by m_pairs and the socket lambdas, whose
 * frozen and closing flags decide what happens to bytes and hang-ups. The work is driven by socket
 * signals, so the thread's event loop must run. A Pair stays in m_pairs after its sockets close,
 * until dropAll().
 */
#include "AmqpTestProxy.h"

#include <QtEndian>

AmqpTestProxy::AmqpTestProxy(const QString &brokerHost, int brokerPort, QObject *parent)
    : QObject(parent)
    , m_brokerHost(brokerHost)
    , m_brokerPort(brokerPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &AmqpTestProxy::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

void AmqpTestProxy::freezeOpenConnections()
{
    // Only pairs present now are frozen; a client that connects later is relayed as the mode says.
    for (const auto &pair : std::as_const(m_pairs))
        pair->frozen = true;
}

void AmqpTestProxy::dropAll()
{
    // abort() on a connected socket emits disconnected at once, so hangUp runs inside this loop
    // and must not change m_pairs.
    for (const auto &pair : std::as_const(m_pairs)) {
        if (pair->client)
            pair->client->abort();
        if (pair->broker)
            pair->broker->abort();
    }
    m_pairs.clear();
}

int AmqpTestProxy::openConnections() const
{
    int open = 0;
    for (const auto &pair : std::as_const(m_pairs)) {
        // A silent pair has no broker socket and is not counted, nor is one whose broker side is
        // still connecting.
        if (pair->client && pair->broker && pair->client->state() == QAbstractSocket::ConnectedState
            && pair->broker->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

void AmqpTestProxy::closeAsBroker(int replyCode, const QByteArray &replyText)
{
    // A method frame on channel 0: connection.close (class 10, method 50), reply code and
    // text, and no failing method.
    QByteArray payload;
    const auto putShort = [&payload](int value) {
        const quint16 big = qToBigEndian(quint16(value));
        payload.append(reinterpret_cast<const char *>(&big), 2);
    };
    // Numbers go out big-endian: 320 becomes the bytes 1 and 64. With the text "bye" the payload
    // is 14 bytes and the whole frame 22.
    putShort(10);
    putShort(50);
    putShort(replyCode);
    // The length has a single byte, so the text must not exceed 255 bytes.
    payload.append(char(replyText.size()));
    payload.append(replyText);
    putShort(0);
    putShort(0);
    QByteArray frame;
    frame.append(char(1));
    frame.append(char(0)).append(char(0));
    const quint32 size = qToBigEndian(quint32(payload.size()));
    frame.append(reinterpret_cast<const char *>(&size), 4);
    frame.append(payload);
    frame.append(char(0xCE));
    for (const auto &pair : std::as_const(m_pairs)) {
        if (!pair->client || !pair->broker)
            continue;
        // Nothing passes any more; the client's close-ok stays here.
        pair->frozen = true;
        pair->closing = true;
        pair->client->write(frame);
    }
}

void AmqpTestProxy::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_accepted;
        client->setParent(this);
        // Counted hang-ups come before the mode: with m_hangUps at 2 the next two clients are
        // aborted and the third is treated by m_mode. Refused clients are in m_accepted too.
        if (m_hangUps > 0 || m_mode == Mode::HangUp) {
            if (m_hangUps > 0)
                --m_hangUps;
            client->abort();
            client->deleteLater();
            continue;
        }
        auto pair = std::make_shared<Pair>();
        pair->client = client;
        m_pairs.append(pair);
        if (m_mode == Mode::Silent)
            continue; // read nothing, answer nothing

        auto *broker = new QTcpSocket(this);
        pair->broker = broker;
        const auto forward = [pair](QTcpSocket *from, QTcpSocket *to) {
            if (pair->frozen) {
                from->readAll(); // swallowed: neither side hears the other any more
                return;
            }
            // Otherwise the bytes stay in the source socket. readyRead does not fire again for
            // them, which is why the connected handler below forwards once by itself.
            if (to->state() == QAbstractSocket::ConnectedState)
                to->write(from->readAll());
        };
        connect(client, &QTcpSocket::readyRead, this, [pair, forward] {
            if (pair->client && pair->broker)
                forward(pair->client, pair->broker);
        });
        connect(broker, &QTcpSocket::readyRead, this, [pair, forward] {
            if (pair->client && pair->broker)
                forward(pair->broker, pair->client);
        });
        // Bytes from the client before the broker side is up wait in the client socket.
        connect(broker, &QTcpSocket::connected, this, [pair, forward] {
            if (pair->client && pair->broker)
                forward(pair->client, pair->broker);
        });
        const auto hangUp = [pair] {
            // Tested before frozen because closeAsBroker() sets both; the other order would leave
            // the broker side open. A pair that is only frozen hides the hang-up from the other
            // side.
            if (pair->closing) {
                // The client has gone after the close: so does its connection to the broker.
                if (pair->broker)
                    pair->broker->abort();
                return;
            }
            if (pair->frozen)
                return;
            if (pair->client)
                pair->client->disconnectFromHost();
            if (pair->broker)
                pair->broker->disconnectFromHost();
        };
        connect(client, &QTcpSocket::disconnected, this, hangUp);
        connect(broker, &QTcpSocket::disconnected, this, hangUp);
        // Connecting comes last, when all handlers are in place.
        broker->connectToHost(m_brokerHost, quint16(m_brokerPort));
    }
}
