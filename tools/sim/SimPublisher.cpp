/*
 * Publishes messages to RabbitMQ from a worker thread, so that the blocking client calls do not
 * hold up the owner's thread. publish queues a job on the worker, publishBlocking opens a new
 * connection for that one message and waits for the broker's verdict, and the published signal is
 * emitted back on the owner's thread. An error is carried as text, and an empty text means
 * success.
 */
#include "SimPublisher.h"

#include "RabbitMqApi.h"

#include <QMetaObject>

namespace {

// Applies to each blocking step on its own (connect, login, each reply, each awaited frame), so
// one publish can take longer than 5 seconds in total.
constexpr int kTimeoutSeconds = 5;

QString replyText(const amqp_rpc_reply_t &reply)
{
    switch (reply.reply_type) {
    case AMQP_RESPONSE_NORMAL:
        return {};
    case AMQP_RESPONSE_NONE:
        return QStringLiteral("no reply from the broker");
    case AMQP_RESPONSE_LIBRARY_EXCEPTION:
        return QString::fromUtf8(amqp_error_string2(reply.library_error));
    case AMQP_RESPONSE_SERVER_EXCEPTION:
        // The method id decides the type of decoded, so it must be checked before the cast.
        if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
            const auto *m = static_cast<amqp_connection_close_t *>(reply.reply.decoded);
            // reply_text is a counted byte range without a terminating zero, hence the explicit
            // length.
            return QStringLiteral("connection closed %1 %2")
                .arg(m->reply_code)
                .arg(QString::fromUtf8(static_cast<const char *>(m->reply_text.bytes),
                                       int(m->reply_text.len)));
        }
        if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
            const auto *m = static_cast<amqp_channel_close_t *>(reply.reply.decoded);
            return QStringLiteral("channel closed %1 %2")
                .arg(m->reply_code)
                .arg(QString::fromUtf8(static_cast<const char *>(m->reply_text.bytes),
                                       int(m->reply_text.len)));
        }
        return QStringLiteral("broker error (method %1)").arg(reply.reply.id);
    }
    return QStringLiteral("unknown reply");
}

bool isNotFound(const amqp_rpc_reply_t &reply)
{
    // The broker answers a passive declare of a missing exchange by closing the channel with code
    // 404. The conditions run in this order because decoded is a channel close only when the first
    // two hold.
    return reply.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION
        && reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD
        && static_cast<amqp_channel_close_t *>(reply.reply.decoded)->reply_code == 404;
}

// One connection, closed and freed on every way out.
class BrokerConnection
{
public:
    BrokerConnection()
        : m_state(amqp_new_connection())
    {
    }
    ~BrokerConnection()
    {
        // The closing handshake makes sense only after a login; the state is destroyed in either
        // case, and its socket with it.
        if (m_open)
            amqp_connection_close(m_state, AMQP_REPLY_SUCCESS);
        amqp_destroy_connection(m_state);
    }
    // A copy would destroy the same connection state a second time.
    BrokerConnection(const BrokerConnection &) = delete;
    BrokerConnection &operator=(const BrokerConnection &) = delete;

    amqp_connection_state_t state() const { return m_state; }
    void setOpen(bool open) { m_open = open; }

private:
    amqp_connection_state_t m_state;
    bool m_open = false;
};

QByteArray bytes(const QString &text)
{
    return text.toUtf8();
}

amqp_bytes_t view(const QByteArray &data)
{
    // Borrows the bytes without copying, so the QByteArray must outlive the result. That is why
    // the callers keep the converted names in local variables. The const_cast is needed because
    // amqp_bytes_t has no const form.
    amqp_bytes_t b;
    b.len = size_t(data.size());
    b.bytes = const_cast<char *>(data.constData());
    return b;
}

} // namespace

QString SimPublisher::publishBlocking(const SimBrokerAccess &access, const QString &exchange,
                                      const QString &routingKey, const QByteArray &body)
{
    // Declared first so that each return below closes and frees the connection.
    BrokerConnection connection;
    amqp_connection_state_t conn = connection.state();
    // Belongs to the connection and is freed with it.
    amqp_socket_t *socket = amqp_tcp_socket_new(conn);
    if (!socket)
        return QStringLiteral("cannot create a socket");
    timeval timeout { kTimeoutSeconds, 0 };
    const QByteArray host = bytes(access.host);
    const int status = amqp_socket_open_noblock(socket, host.constData(), access.port, &timeout);
    if (status != AMQP_STATUS_OK)
        return QStringLiteral("cannot reach the broker at %1:%2 (%3)")
            .arg(access.host)
            .arg(access.port)
            .arg(QString::fromUtf8(amqp_error_string2(status)));
    amqp_set_handshake_timeout(conn, &timeout);
    amqp_set_rpc_timeout(conn, &timeout);

    const QByteArray vhost = bytes(access.vhost);
    const QByteArray user = bytes(access.user);
    const QByteArray password = bytes(access.password);
    // The numbers are: no limit asked for on channels, frames of at most 131072 bytes, and
    // heartbeats off, as the connection lives for one message only.
    amqp_rpc_reply_t reply
        = amqp_login(conn, vhost.constData(), 0, 131072, 0, AMQP_SASL_METHOD_PLAIN,
                     user.constData(), password.constData());
    if (reply.reply_type != AMQP_RESPONSE_NORMAL)
        return QStringLiteral("broker login failed: ") + replyText(reply);
    // Only from here on does the destructor send a connection close.
    connection.setOpen(true);

    const amqp_channel_t channel = 1;
    amqp_channel_open(conn, channel);
    // The outcome of each synchronous call is fetched separately through amqp_get_rpc_reply, here
    // and after the declare and the confirm request.
    reply = amqp_get_rpc_reply(conn);
    if (reply.reply_type != AMQP_RESPONSE_NORMAL)
        return QStringLiteral("cannot open a channel: ") + replyText(reply);

    // The screen declares its exchange when it starts consuming; a passive declare tells
    // whether anyone is listening before the message is sent into the void.
    const QByteArray exchangeName = bytes(exchange);
    // The 1 after the type is the passive flag: the broker only looks the exchange up and does not
    // create it.
    amqp_exchange_declare(conn, channel, view(exchangeName), amqp_cstring_bytes("direct"), 1, 0, 0,
                          0, amqp_empty_table);
    reply = amqp_get_rpc_reply(conn);
    // Tested before the general failure, which would also match but give a less helpful text.
    if (isNotFound(reply))
        return QStringLiteral("exchange not found: no guest screen is listening on ") + exchange;
    if (reply.reply_type != AMQP_RESPONSE_NORMAL)
        return QStringLiteral("cannot check the exchange: ") + replyText(reply);

    // Must precede the publish: without confirm mode the broker sends no ack and the loop below
    // would run into its timeout.
    amqp_confirm_select(conn, channel);
    reply = amqp_get_rpc_reply(conn);
    if (reply.reply_type != AMQP_RESPONSE_NORMAL)
        return QStringLiteral("cannot enable confirmations: ") + replyText(reply);

    amqp_basic_properties_t props;
    // The flags tell the library which fields are filled in; the others are left unset and not
    // read.
    props._flags = AMQP_BASIC_CONTENT_TYPE_FLAG | AMQP_BASIC_DELIVERY_MODE_FLAG;
    props.content_type = amqp_cstring_bytes("application/json");
    props.delivery_mode = 1; // transient: a stale order context is worthless after a restart
    const QByteArray key = bytes(routingKey);
    // The 1 is the mandatory flag and the 0 after it is immediate. Mandatory makes the broker hand
    // back a message it cannot route instead of dropping it.
    const int published = amqp_basic_publish(conn, channel, view(exchangeName), view(key), 1, 0,
                                             &props, view(body));
    if (published != AMQP_STATUS_OK)
        return QStringLiteral("publish failed: ")
            + QString::fromUtf8(amqp_error_string2(published));

    // Mandatory publish with confirmation: a basic.return before the ack means no queue was
    // bound with that routing key.
    bool returned = false;
    // An unroutable message is acked too, after its return, so the ack alone does not prove
    // delivery to a queue; returned remembers which case it is.
    for (;;) {
        amqp_frame_t frame;
        // Set anew on each turn, so each frame gets the full time.
        timeval wait { kTimeoutSeconds, 0 };
        const int rc = amqp_simple_wait_frame_noblock(conn, &frame, &wait);
        if (rc == AMQP_STATUS_TIMEOUT)
            return QStringLiteral("the broker did not confirm the message");
        if (rc != AMQP_STATUS_OK)
            return QStringLiteral("connection lost while publishing: ")
                + QString::fromUtf8(amqp_error_string2(rc));
        if (frame.frame_type != AMQP_FRAME_METHOD)
            continue;
        switch (frame.payload.method.id) {
        case AMQP_BASIC_RETURN_METHOD: {
            returned = true;
            amqp_message_t message;
            // The returned header and body follow the method frame. They are read off here so that
            // the loop goes on at the ack.
            const amqp_rpc_reply_t read = amqp_read_message(conn, frame.channel, &message, 0);
            if (read.reply_type == AMQP_RESPONSE_NORMAL)
                amqp_destroy_message(&message);
            break;
        }
        case AMQP_BASIC_ACK_METHOD:
            if (returned)
                return QStringLiteral("no queue is bound to ") + exchange
                    + QStringLiteral(" with routing key ") + routingKey;
            return {};
        case AMQP_BASIC_NACK_METHOD:
            return QStringLiteral("the broker refused the message");
        case AMQP_CHANNEL_CLOSE_METHOD: {
            const auto *m = static_cast<amqp_channel_close_t *>(frame.payload.method.decoded);
            return QStringLiteral("channel closed %1").arg(m->reply_code);
        }
        case AMQP_CONNECTION_CLOSE_METHOD:
            // The broker has already ended the connection, so the destructor must not start its
            // own closing handshake.
            connection.setOpen(false);
            return QStringLiteral("the broker closed the connection");
        default:
            break;
        }
    }
}

SimPublisher::SimPublisher(SimBrokerAccess access, QObject *parent)
    : QObject(parent)
    , m_access(std::move(access))
{
    // Created without a parent, since an object with a parent cannot be moved to another thread.
    // It serves as the target that makes queued calls run on m_thread.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    // Qt still carries out deferred deletions when a thread finishes, so the worker is freed in
    // its own thread.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("sim-publisher"));
    m_thread.start();
}

SimPublisher::~SimPublisher()
{
    m_thread.quit();
    // Blocks until a publish in progress has returned, which can take several of its timeouts.
    m_thread.wait();
}

void SimPublisher::publish(quint64 id, const QString &exchange, const QString &routingKey,
                           const QByteArray &body)
{
    // The job gets its own copy, so the worker thread does not read members of this object.
    const SimBrokerAccess access = m_access;
    // Runs on the worker thread, one message after another in the order given; the result
    // is queued back to this object's thread.
    QMetaObject::invokeMethod(m_worker, [this, access, id, exchange, routingKey, body] {
        const QString error = publishBlocking(access, exchange, routingKey, body);
        // Emitted for failures as well as successes, with the caller's id to match the result to
        // its message.
        QMetaObject::invokeMethod(
            this, [this, id, error] { emit published(id, error.isEmpty(), error); },
            Qt::QueuedConnection);
    });
}
