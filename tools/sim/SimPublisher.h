#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

// Where the simulator reaches RabbitMQ, and the access it hands to the guest screen.
struct SimBrokerAccess
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 5672;
    QString user = QStringLiteral("guest");
    QString password = QStringLiteral("guest");
    QString vhost = QStringLiteral("/");
};

// Publishes broker messages the way the point-of-sale plug-in does, on a thread of its own:
// rabbitmq-c calls block, and the HTTP side must keep answering meanwhile. Each message gets
// a short connection of its own (connect, check the exchange, publish with confirmation,
// close), so a broker restart never leaves a stale connection behind. Results come back in
// order through published().
class SimPublisher : public QObject
{
    Q_OBJECT

public:
    explicit SimPublisher(SimBrokerAccess access, QObject *parent = nullptr);
    ~SimPublisher() override;

    void publish(quint64 id, const QString &exchange, const QString &routingKey,
                 const QByteArray &body);

    // The blocking work: empty on success, otherwise why the message was not delivered.
    // "exchange not found" means no guest screen is listening there now.
    static QString publishBlocking(const SimBrokerAccess &access, const QString &exchange,
                                   const QString &routingKey, const QByteArray &body);

signals:
    void published(quint64 id, bool ok, const QString &error);

private:
    SimBrokerAccess m_access;
    QThread m_thread;
    QObject *m_worker = nullptr;
};
