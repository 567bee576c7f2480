#pragma once

#include <QByteArray>
#include <QString>

struct amqp_connection_state_t_;

// A plain blocking rabbitmq-c connection for the test's side of the wire: publishing and
// poking the broker. Only for quick calls on the test thread.
class AmqpRawConnection
{
public:
    AmqpRawConnection() = default;
    ~AmqpRawConnection();
    AmqpRawConnection(const AmqpRawConnection &) = delete;
    AmqpRawConnection &operator=(const AmqpRawConnection &) = delete;

    bool open(const QString &host, int port, const QString &user = QStringLiteral("guest"),
              const QString &password = QStringLiteral("guest"));
    bool publish(const QString &exchange, const QString &routingKey, const QByteArray &body);
    // Declares an exchange; 0 when the broker agreed, else the reply code it closed with
    // (406 when one of that name exists with other properties), -1 without an answer.
    // The connection is done afterwards when it was refused.
    int declareExchange(const QString &name, const QString &type, bool durable, bool autoDelete);
    bool deleteExchange(const QString &name);
    // A passive declare: 0 when the queue exists and this connection may use it, else the
    // reply code the broker closed the channel with (404 no such queue, 405 exclusive to
    // another connection), -1 without an answer. The connection is done after a refusal.
    int declareQueuePassive(const QString &name);
    QString lastError() const { return m_lastError; }

private:
    bool check(const char *what);
    // 0 when the last call was answered normally, else as declareExchange.
    int replyCode();

    amqp_connection_state_t_ *m_conn = nullptr;
    QString m_lastError;
};
