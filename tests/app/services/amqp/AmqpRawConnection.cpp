/*
 * Wraps one rabbitmq-c connection with a single channel, number 1, used by the calls that follow
 * open(). A null m_conn means not open, and those calls then return false or -1 at once. A failed
 * login or RPC destroys the connection and nulls m_conn, so open() has to run again before further
 * use, while a failed publish keeps it. Failures seen by open, publish and check() leave a text in
 * lastError(); replyCode() reports through its return value alone.
 */
#include "AmqpRawConnection.h"

#include "RabbitMqApi.h"

AmqpRawConnection::~AmqpRawConnection()
{
    if (m_conn) {
        amqp_connection_close(m_conn, AMQP_REPLY_SUCCESS);
        amqp_destroy_connection(m_conn);
    }
}

bool AmqpRawConnection::open(const QString &host, int port, const QString &user,
                             const QString &password)
{
    // Opened again (a retry): the previous connection goes first.
    if (m_conn) {
        amqp_connection_close(m_conn, AMQP_REPLY_SUCCESS);
        amqp_destroy_connection(m_conn);
        m_conn = nullptr;
    }
    m_conn = amqp_new_connection();
    // The socket belongs to the connection state, so destroying m_conn frees it too.
    amqp_socket_t *socket = amqp_tcp_socket_new(m_conn);
    timeval timeout { 5, 0 };
    const int status = amqp_socket_open_noblock(socket, host.toUtf8().constData(), port, &timeout);
    if (status != AMQP_STATUS_OK) {
        m_lastError = QString::fromUtf8(amqp_error_string2(status));
        amqp_destroy_connection(m_conn);
        m_conn = nullptr;
        return false;
    }
    amqp_set_rpc_timeout(m_conn, &timeout);
    const amqp_rpc_reply_t login
        = amqp_login(m_conn, "/", 0, AMQP_DEFAULT_FRAME_SIZE, 0, AMQP_SASL_METHOD_PLAIN,
                     user.toUtf8().constData(), password.toUtf8().constData());
    if (login.reply_type != AMQP_RESPONSE_NORMAL) {
        m_lastError
            = QStringLiteral("login failed, reply type ") + QString::number(login.reply_type);
        amqp_destroy_connection(m_conn);
        m_conn = nullptr;
        return false;
    }
    // The result is not taken from this call: check() fetches the reply and drops the connection
    // if the channel was refused.
    amqp_channel_open(m_conn, 1);
    return check("channel.open");
}

bool AmqpRawConnection::publish(const QString &exchange, const QString &routingKey,
                                const QByteArray &body)
{
    if (!m_conn)
        return false;
    // amqp_cstring_bytes only points at the text, so these arrays must live until the publish call
    // returns.
    const QByteArray exchangeBytes = exchange.toUtf8();
    const QByteArray keyBytes = routingKey.toUtf8();
    amqp_bytes_t bodyBytes;
    bodyBytes.len = size_t(body.size());
    bodyBytes.bytes = const_cast<char *>(body.constData());
    // A publish has no reply of its own. OK means the frames were written, not that the exchange
    // exists or a queue got the message.
    const int status
        = amqp_basic_publish(m_conn, 1, amqp_cstring_bytes(exchangeBytes.constData()),
                             amqp_cstring_bytes(keyBytes.constData()), 0, 0, nullptr, bodyBytes);
    if (status != AMQP_STATUS_OK) {
        m_lastError = QString::fromUtf8(amqp_error_string2(status));
        return false;
    }
    return true;
}

bool AmqpRawConnection::deleteExchange(const QString &name)
{
    if (!m_conn)
        return false;
    const QByteArray nameBytes = name.toUtf8();
    amqp_exchange_delete(m_conn, 1, amqp_cstring_bytes(nameBytes.constData()), 0);
    return check("exchange.delete");
}

int AmqpRawConnection::declareQueuePassive(const QString &name)
{
    if (!m_conn)
        return -1;
    const QByteArray nameBytes = name.toUtf8();
    // The 1 after the name is the passive flag: the broker looks the queue up and creates nothing.
    amqp_queue_declare(m_conn, 1, amqp_cstring_bytes(nameBytes.constData()), 1, 0, 0, 0,
                       amqp_empty_table);
    return replyCode();
}

int AmqpRawConnection::declareExchange(const QString &name, const QString &type, bool durable,
                                       bool autoDelete)
{
    if (!m_conn)
        return -1;
    const QByteArray nameBytes = name.toUtf8();
    const QByteArray typeBytes = type.toUtf8();
    amqp_exchange_declare(m_conn, 1, amqp_cstring_bytes(nameBytes.constData()),
                          amqp_cstring_bytes(typeBytes.constData()), 0, durable, autoDelete, 0,
                          amqp_empty_table);
    return replyCode();
}

int AmqpRawConnection::replyCode()
{
    const amqp_rpc_reply_t reply = amqp_get_rpc_reply(m_conn);
    if (reply.reply_type == AMQP_RESPONSE_NORMAL)
        return 0;
    int code = -1;
    // The type behind decoded depends on the method id, so the id is tested before the cast. A
    // timeout or a connection.close leaves -1.
    if (reply.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION
        && reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD)
        code = static_cast<const amqp_channel_close_t *>(reply.reply.decoded)->reply_code;
    // The broker has closed channel 1 and nothing here reopens it, so the whole connection goes.
    // The code is read first because decoded points into memory that this call frees.
    amqp_destroy_connection(m_conn);
    m_conn = nullptr;
    return code;
}

bool AmqpRawConnection::check(const char *what)
{
    const amqp_rpc_reply_t reply = amqp_get_rpc_reply(m_conn);
    if (reply.reply_type == AMQP_RESPONSE_NORMAL)
        return true;
    m_lastError = QString::fromUtf8(what) + QStringLiteral(" failed, reply type ")
        + QString::number(reply.reply_type);
    amqp_destroy_connection(m_conn);
    m_conn = nullptr;
    return false;
}
