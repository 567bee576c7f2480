/*
 * Runs the blocking RabbitMQ C client on a thread of its own. Other threads queue commands with
 * post; run takes them one at a time, and handle turns them into library calls and answers by
 * signal. Between commands, pump waits briefly for deliveries and handOver puts them in the shared
 * queue. A broken connection ends in lose and teardown, and the next OpenChannel command connects
 * again. A channel is known by its number together with m_generation, which grows with each
 * connection, so a command meant for an earlier connection is refused. m_mutex guards the command
 * queue; the connection itself is used without a lock by the running thread.
 */
#include "AmqpWorker.h"

#include "AmqpLog.h"
#include "RabbitMqApi.h"
#include "UtilsTerminateHook.h"

#include <algorithm>
#include <chrono>

namespace {

// Counts worker objects, not running threads: the constructor adds one and the destructor takes it
// away. Atomic, because these may happen on different threads.
std::atomic<int> g_liveWorkers { 0 };

// How long one wait for a delivery lasts: also the longest a new command waits to be seen.
constexpr int kPumpSliceUs = 50'000;
// How long an idle worker (no connection) sleeps before looking at its flags again.
constexpr int kIdleWaitMs = 200;
// How long a worker whose hand-over is full waits before offering the held delivery again.
constexpr int kHeldWaitMs = 20;
// The close handshake of a stopping worker; AmqpClient waits 2 s for it at exit.
constexpr int kStopCloseMs = 1500;

// Splits the time because tv_usec has to stay below one million: 1500 ms becomes 1 s and 500000
// us.
timeval toTimeval(int ms)
{
    timeval tv {};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

// Points into `data` without copying, so the array has to outlive the library call. That is why
// callers keep each converted string in a named local instead of passing a temporary. The
// const_cast is needed only because the library's struct has a non-const pointer.
amqp_bytes_t bytesOf(const QByteArray &data)
{
    amqp_bytes_t bytes;
    bytes.len = size_t(data.size());
    bytes.bytes = const_cast<char *>(data.constData());
    return bytes;
}

// Makes a copy, so the text stays valid after the library releases or reuses its buffers.
QString textOf(amqp_bytes_t bytes)
{
    return QString::fromUtf8(static_cast<const char *>(bytes.bytes), qsizetype(bytes.len));
}

QString libraryText(int status)
{
    return QString::fromUtf8(amqp_error_string2(status));
}

// A missed heartbeat gets its own kind, which lose later turns into a second, Fatal error; any
// other status counts as a lost socket straight away.
AmqpError libraryError(int status)
{
    if (status == AMQP_STATUS_HEARTBEAT_TIMEOUT)
        return AmqpError::make(AmqpError::Kind::HeartbeatFailed,
                               QStringLiteral("No heartbeat from the server: ")
                                   + libraryText(status));
    return AmqpError::make(AmqpError::Kind::Fatal,
                           QStringLiteral("Lost connection to the server: ") + libraryText(status));
}

// A channel.close from the broker, sorted by its reason.
AmqpError channelError(int code, const QString &text)
{
    // Code 404 is shared by missing exchanges and missing queues, so only the broker's wording
    // tells them apart. A 404 with neither phrase, like any other code, stays a plain Channel
    // error.
    AmqpError::Kind kind = AmqpError::Kind::Channel;
    if (code == AMQP_NOT_FOUND) {
        if (text.contains(QLatin1String("no exchange")))
            kind = AmqpError::Kind::ExchangeNotFound;
        else if (text.contains(QLatin1String("no queue")))
            kind = AmqpError::Kind::QueueNotFound;
    }
    return AmqpError::make(kind, text, code);
}

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

AmqpWorker::AmqpWorker(const AmqpConnectionSettings &settings, QObject *parent)
    : QThread(parent)
    , m_settings(settings)
    , m_deliveries(std::make_shared<AmqpDeliveryQueue>(settings.deliveryQueueCapacity,
                                                       settings.supersedeKey))
{
    ++g_liveWorkers;
}

AmqpWorker::~AmqpWorker()
{
    // Only reached once run() has returned; the connection is gone by then.
    if (m_conn)
        amqp_destroy_connection(m_conn);
    --g_liveWorkers;
}

int AmqpWorker::liveCount()
{
    return g_liveWorkers.load();
}

// The lock is released before the notify, so the woken thread does not run straight into a held
// mutex. A worker that is inside pump does not wait on m_wake and sees the command only when its
// slice ends, after up to 50 ms.
void AmqpWorker::post(Command command)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(command));
    }
    m_wake.notify_one();
}

void AmqpWorker::requestStop()
{
    {
        // m_stop is atomic, yet it is set under the lock: otherwise it could change between a
        // waiter's check and its going to sleep, and the notify would be missed until the
        // time-out.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
}

// With waitMs 0 this only looks and returns at once. A stop wins over waiting commands: they stay
// in the queue and are neither run nor answered.
bool AmqpWorker::takeCommand(Command &command, int waitMs)
{
    std::unique_lock lock(m_mutex);
    if (m_queue.empty() && waitMs > 0) {
        m_wake.wait_for(lock, std::chrono::milliseconds(waitMs),
                        [this] { return !m_queue.empty() || m_stop.load(); });
    }
    if (m_queue.empty() || m_stop)
        return false;
    command = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

// Sleeps between connection attempts; false when a stop or a close asks to give up.
bool AmqpWorker::pauseBetweenAttempts(int ms)
{
    // Reads m_queue, so it may only be called with m_mutex held; both uses below hold it. The
    // Close command is left in the queue, and run handles it once the connect attempt has given
    // up.
    const auto closeWaiting = [this] {
        for (const Command &c : m_queue) {
            if (c.type == CommandType::Close)
                return true;
        }
        return false;
    };
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                    [&] { return m_stop.load() || closeWaiting(); });
    return !m_stop && !closeWaiting();
}

void AmqpWorker::run()
{
    // The program's terminate handler is per thread under MSVC.
    UtilsTerminateHook::applyToThisThread();
    qCDebug(lcAmqp).noquote() << "worker started" << m_settings.describe();
    while (!m_stop) {
        Command command;
        // An open connection without a held delivery does not wait here, because pump does the
        // waiting on the socket. A command arriving during either of the other two waits ends it
        // early.
        const int wait = !m_conn ? kIdleWaitMs : (m_held ? kHeldWaitMs : 0);
        if (takeCommand(command, wait)) {
            handle(command);
            // Goes back for the next command, so all waiting commands are handled before the
            // socket is read again.
            continue;
        }
        // The held delivery goes first, which keeps the order, and as long as the queue refuses it
        // pump is not reached and nothing more is read. m_held is emptied before the call because
        // handOver fills it again on a refusal.
        if (m_held && !handOver(*std::exchange(m_held, std::nullopt)))
            continue;
        if (m_conn)
            pump();
    }
    // Forced in over the bound, because no later round of the loop could offer this delivery
    // again.
    if (m_held)
        handOver(*std::exchange(m_held, std::nullopt), true);
    if (m_conn) {
        // The client waits this long for a stopping worker (at exit): the broker's close
        // handshake gets a time-out that ends within it.
        const timeval closeTimeout = toTimeval(std::min(m_settings.rpcTimeoutMs, kStopCloseMs));
        amqp_set_rpc_timeout(m_conn, &closeTimeout);
        closeGracefully();
        amqp_destroy_connection(m_conn);
        m_conn = nullptr;
        m_openChannels.clear();
    }
    qCDebug(lcAmqp) << "worker stopped";
}

// Runs one command to its end, blocking the thread meanwhile. The outcome goes out as
// requestSucceeded or requestFailed with the command's id; the exception is a connect cut short by
// a stop, which is not answered.
void AmqpWorker::handle(const Command &command)
{
    const quint64 id = command.requestId;
    if (command.type == CommandType::OpenChannel) {
        // A failed connect has already been reported by connectWithAttempts, so nothing is sent
        // from here.
        if (!m_conn && !connectWithAttempts(id))
            return;
        // Numbers are not reused within a connection, and a failed open uses one up too. Counting
        // starts at 1 because channel 0 belongs to the connection itself.
        const int channel = m_nextChannel++;
        amqp_channel_open(m_conn, amqp_channel_t(channel));
        // The open call's own return value is ignored: the library keeps the outcome in the
        // connection, and this reads it together with the reason for a failure.
        const amqp_rpc_reply_t reply = amqp_get_rpc_reply(m_conn);
        if (reply.reply_type != AMQP_RESPONSE_NORMAL) {
            rpcFailed(id, channel, reply);
            return;
        }
        m_openChannels.insert(channel);
        emit requestSucceeded(id, m_generation, channel, QString());
        return;
    }

    if (command.type == CommandType::Close) {
        if (!m_conn) {
            emit requestSucceeded(id, m_generation, 0, QString());
            return;
        }
        const bool confirmed = closeGracefully();
        // Done whether or not the broker confirmed, so the connection is gone in both cases and
        // connectionClosed goes out before the answer to the request. The false marks an end that
        // the program asked for.
        teardown(false, AmqpError());
        if (confirmed) {
            emit requestSucceeded(id, m_generation, 0, QString());
        } else {
            emit requestFailed(id,
                               AmqpError::make(AmqpError::Kind::Other,
                                               QStringLiteral("The broker did not confirm "
                                                              "the close; socket dropped")));
        }
        return;
    }

    if (!channelUsable(command)) {
        // The answer repeats the command's own generation, not m_generation, because the channel
        // may have belonged to an earlier connection.
        if (command.type == CommandType::CloseChannel) {
            // Closing a channel that is already gone has nothing left to do.
            emit requestSucceeded(id, command.generation, command.channel, QString());
        } else {
            emit requestFailed(
                id,
                AmqpError::make(AmqpError::Kind::Channel, QStringLiteral("The channel is closed")));
        }
        return;
    }

    const auto channel = amqp_channel_t(command.channel);
    QString text;
    switch (command.type) {
    case CommandType::DeclareExchange: {
        const QByteArray name = command.name.toUtf8();
        const QByteArray type = command.exchangeType.toUtf8();
        amqp_exchange_declare(m_conn, channel, bytesOf(name), bytesOf(type), command.passive,
                              command.durable, command.autoDelete, command.internal,
                              amqp_empty_table);
        break;
    }
    case CommandType::DeclareQueue: {
        const QByteArray name = command.name.toUtf8();
        const amqp_queue_declare_ok_t *ok
            = amqp_queue_declare(m_conn, channel, bytesOf(name), command.passive, command.durable,
                                 command.exclusive, command.autoDelete, amqp_empty_table);
        // Null when the declare failed, which the reply check below reports. When command.name is
        // empty the broker chooses the name, and this is where it becomes known.
        if (ok)
            text = textOf(ok->queue);
        break;
    }
    case CommandType::BindQueue: {
        const QByteArray queue = command.name.toUtf8();
        const QByteArray exchange = command.exchange.toUtf8();
        const QByteArray key = command.routingKey.toUtf8();
        amqp_queue_bind(m_conn, channel, bytesOf(queue), bytesOf(exchange), bytesOf(key),
                        amqp_empty_table);
        break;
    }
    case CommandType::Consume: {
        const QByteArray queue = command.name.toUtf8();
        // The empty tag lets the broker make one up; it goes back as the request's text, so that
        // deliveries and cancels carrying this tag can be matched to their consumer.
        const amqp_basic_consume_ok_t *ok
            = amqp_basic_consume(m_conn, channel, bytesOf(queue), amqp_empty_bytes, 0,
                                 command.noAck, command.exclusive, amqp_empty_table);
        if (ok)
            text = textOf(ok->consumer_tag);
        break;
    }
    case CommandType::CloseChannel:
        amqp_channel_close(m_conn, channel, AMQP_REPLY_SUCCESS);
        break;
    // Both were dealt with above and returned; they are listed so that the switch names them as
    // well.
    case CommandType::OpenChannel:
    case CommandType::Close:
        break;
    }
    // One check serves the declare, bind and consume calls, whose outcome the library keeps until
    // the next call. It therefore has to come before any other library call on this connection.
    const amqp_rpc_reply_t reply = amqp_get_rpc_reply(m_conn);
    if (reply.reply_type != AMQP_RESPONSE_NORMAL) {
        rpcFailed(id, command.channel, reply);
        return;
    }
    // The channel is taken out of the set and announced as closed before the request is answered,
    // so a listener that reacts to the answer already finds it gone.
    if (command.type == CommandType::CloseChannel) {
        m_openChannels.remove(command.channel);
        emit channelClosed(m_generation, command.channel, false, AmqpError());
    }
    emit requestSucceeded(id, m_generation, command.channel, text);
}

// The number alone is not enough, since each connection counts from 1: a command for channel 1 of
// generation 1 must not reach channel 1 of generation 2.
bool AmqpWorker::channelUsable(const Command &command) const
{
    return m_conn && command.generation == m_generation && m_openChannels.contains(command.channel);
}

// Tries up to the set number of times and reports a failure once, under the id of the command that
// needed the connection. It returns false without any signal when the worker is being stopped.
bool AmqpWorker::connectWithAttempts(quint64 requestId)
{
    // A setting of 0 or less still gives one attempt.
    const int attempts = qMax(1, m_settings.connectionAttempts);
    QString lastError;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (m_stop)
            return false;
        AmqpError error;
        const Outcome outcome = connectOnce(error);
        if (outcome == Outcome::Connected) {
            // Raised only on success, so failed attempts leave no gaps, and before
            // connectionOpened, so that the signal carries the new number.
            ++m_generation;
            m_nextChannel = 1;
            qCDebug(lcAmqp).noquote() << QStringLiteral("connected host[%1] port[%2] attempt[%3]")
                                             .arg(m_settings.host)
                                             .arg(m_settings.port)
                                             .arg(attempt);
            emit connectionOpened(m_generation);
            return true;
        }
        // The broker itself said no, so the remaining attempts are skipped and its own error is
        // passed on instead of ConnectionFailed.
        if (outcome == Outcome::Refused) {
            qCDebug(lcAmqp).noquote() << "connect refused:" << error.toString();
            emit requestFailed(requestId, error);
            return false;
        }
        lastError = error.message;
        qCDebug(lcAmqp).noquote() << QStringLiteral("connect attempt[%1/%2] failed: %3")
                                         .arg(attempt)
                                         .arg(attempts)
                                         .arg(lastError);
        // No pause follows the last attempt: three attempts have two pauses between them. A pause
        // that ends early without a stop means that a Close is waiting; the error is of kind
        // Other, which is not connection-level and so asks for no reconnect.
        if (attempt < attempts && !pauseBetweenAttempts(m_settings.attemptDelayMs)) {
            if (!m_stop) {
                emit requestFailed(requestId,
                                   AmqpError::make(AmqpError::Kind::Other,
                                                   QStringLiteral("Closed while connecting")));
            }
            return false;
        }
    }
    emit requestFailed(requestId,
                       AmqpError::make(AmqpError::Kind::ConnectionFailed,
                                       QStringLiteral("Could not connect to %1:%2 after %3 "
                                                      "attempts: %4")
                                           .arg(m_settings.host)
                                           .arg(m_settings.port)
                                           .arg(attempts)
                                           .arg(lastError)));
    return false;
}

// Makes one attempt: socket, then login. The new connection stays in `conn` and becomes m_conn
// only after the login has succeeded, so each earlier exit has to destroy it; that frees the
// socket as well.
AmqpWorker::Outcome AmqpWorker::connectOnce(AmqpError &error)
{
    amqp_connection_state_t conn = amqp_new_connection();
    if (!conn) {
        error = AmqpError::make(AmqpError::Kind::ConnectionFailed, QStringLiteral("No memory"));
        return Outcome::Retry;
    }
    amqp_socket_t *socket = amqp_tcp_socket_new(conn);
    if (!socket) {
        amqp_destroy_connection(conn);
        error = AmqpError::make(AmqpError::Kind::ConnectionFailed,
                                QStringLiteral("Could not create a socket"));
        return Outcome::Retry;
    }
    const QByteArray host = m_settings.host.toUtf8();
    timeval socketTimeout = toTimeval(m_settings.socketTimeoutMs);
    const int opened
        = amqp_socket_open_noblock(socket, host.constData(), m_settings.port, &socketTimeout);
    if (opened != AMQP_STATUS_OK) {
        amqp_destroy_connection(conn);
        error = AmqpError::make(AmqpError::Kind::ConnectionFailed, libraryText(opened));
        return Outcome::Retry;
    }
    const timeval handshakeTimeout = toTimeval(m_settings.handshakeTimeoutMs);
    const timeval rpcTimeout = toTimeval(m_settings.rpcTimeoutMs);
    // Set before the login because the handshake time-out limits that very call; without it a
    // server that accepts the socket but stays silent could block the thread for long.
    amqp_set_handshake_timeout(conn, &handshakeTimeout);
    amqp_set_rpc_timeout(conn, &rpcTimeout);

    const QByteArray name = m_settings.connectionName.toUtf8();
    // Without consumer_cancel_notify the broker ends a consumer silently when its queue is
    // deleted; with it a basic.cancel arrives and the consumer's owner can set it up again.
    // The library merges this table into its own capabilities.
    amqp_table_entry_t capability;
    // The tables below only point to this entry, to `entries` and to `name`, so all three have to
    // stay in scope until the login call has returned.
    capability.key = amqp_cstring_bytes("consumer_cancel_notify");
    capability.value.kind = AMQP_FIELD_KIND_BOOLEAN;
    capability.value.value.boolean = 1;
    amqp_table_entry_t entries[2];
    entries[0].key = amqp_cstring_bytes("connection_name");
    entries[0].value.kind = AMQP_FIELD_KIND_UTF8;
    entries[0].value.value.bytes = bytesOf(name);
    entries[1].key = amqp_cstring_bytes("capabilities");
    entries[1].value.kind = AMQP_FIELD_KIND_TABLE;
    entries[1].value.value.table.num_entries = 1;
    entries[1].value.value.table.entries = &capability;
    amqp_table_t properties;
    properties.num_entries = 2;
    properties.entries = entries;

    const QByteArray vhost = m_settings.vhost.toUtf8();
    const QByteArray user = m_settings.user.toUtf8();
    const QByteArray password = m_settings.password.toUtf8();
    const amqp_rpc_reply_t reply = amqp_login_with_properties(
        conn, vhost.constData(), m_settings.maxChannels, m_settings.maxFrameSize,
        m_settings.heartbeatSeconds, &properties, AMQP_SASL_METHOD_PLAIN, user.constData(),
        password.constData());

    if (reply.reply_type == AMQP_RESPONSE_NORMAL) {
        m_conn = conn;
        return Outcome::Connected;
    }
    // A connection.close during the login is the broker's answer. Its code and text are copied out
    // first, because `close` points into memory that goes away with the connection.
    if (reply.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION
        && reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
        const auto *close = static_cast<const amqp_connection_close_t *>(reply.reply.decoded);
        const int code = close->reply_code;
        const QString text = textOf(close->reply_text);
        amqp_connection_close_ok_t ok {};
        amqp_send_method(conn, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
        amqp_destroy_connection(conn);
        // The broker answered: trying again would only be refused again.
        error = AmqpError::make(code == AMQP_ACCESS_REFUSED ? AmqpError::Kind::Fatal
                                                            : AmqpError::Kind::Connection,
                                text, code);
        return Outcome::Refused;
    }
    // No proper answer came, for example because of a time-out or a dropped socket, so another
    // attempt may still succeed.
    const QString text = reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION
        ? QStringLiteral("Handshake failed: ") + libraryText(reply.library_error)
        : QStringLiteral("Handshake failed");
    amqp_destroy_connection(conn);
    error = AmqpError::make(AmqpError::Kind::ConnectionFailed, text);
    return Outcome::Retry;
}

// Sorts a failed call by how much it cost. A channel.close ends one channel and the connection
// goes on; anything else ends the connection. The request is answered first, and lose then reports
// the same trouble through asyncError, so a lost connection is heard of both ways.
void AmqpWorker::rpcFailed(quint64 requestId, int channel, const amqp_rpc_reply_t &reply)
{
    if (reply.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION
        && reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
        const auto *close = static_cast<const amqp_channel_close_t *>(reply.reply.decoded);
        const AmqpError error = channelError(close->reply_code, textOf(close->reply_text));
        // The broker waits for this close-ok before it considers the channel closed. If it cannot
        // be sent, the socket is broken and the connection is given up too.
        amqp_channel_close_ok_t ok {};
        const int sent
            = amqp_send_method(m_conn, amqp_channel_t(channel), AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
        m_openChannels.remove(channel);
        emit requestFailed(requestId, error);
        emit channelClosed(m_generation, channel, true, error);
        if (sent != AMQP_STATUS_OK)
            lose(libraryError(sent));
        return;
    }
    if (reply.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION
        && reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
        const auto *close = static_cast<const amqp_connection_close_t *>(reply.reply.decoded);
        const AmqpError error = AmqpError::make(AmqpError::Kind::Connection,
                                                textOf(close->reply_text), close->reply_code);
        amqp_connection_close_ok_t ok {};
        // The result does not matter here, since the connection is dropped just below in any case.
        amqp_send_method(m_conn, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
        emit requestFailed(requestId, error);
        lose(error);
        return;
    }
    const AmqpError error = reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION
        ? libraryError(reply.library_error)
        : AmqpError::make(AmqpError::Kind::Fatal,
                          QStringLiteral("Unexpected reply from the "
                                         "server"));
    emit requestFailed(requestId, error);
    lose(error);
}

// Waits one slice for a delivery and hands it over. run calls it only with an open connection and
// an empty m_held, so a refused delivery can be held without overwriting another.
void AmqpWorker::pump()
{
    // Lets the library free the memory of frames already dealt with; without this call it would
    // grow with every delivery on a long-lived connection.
    amqp_maybe_release_buffers(m_conn);
    amqp_envelope_t envelope {};
    // The slice fills the microseconds field alone, so kPumpSliceUs has to stay below one million.
    const timeval slice { 0, kPumpSliceUs };
    const amqp_rpc_reply_t reply = amqp_consume_message(m_conn, &envelope, &slice, 0);
    if (reply.reply_type == AMQP_RESPONSE_NORMAL) {
        AmqpMessage message;
        // Taken before the copying below, so that this work counts towards the hand-over delay.
        message.receivedSteadyNs = steadyNowNs();
        message.body = QByteArray(static_cast<const char *>(envelope.message.body.bytes),
                                  qsizetype(envelope.message.body.len));
        message.exchange = textOf(envelope.exchange);
        message.routingKey = textOf(envelope.routing_key);
        message.consumerTag = textOf(envelope.consumer_tag);
        message.deliveryTag = envelope.delivery_tag;
        message.redelivered = envelope.redelivered != 0;
        AmqpDeliveryQueue::Entry entry;
        // Generation and channel travel with the message, so the receiver can tell which
        // connection it came from even if that one has been replaced by the time the queue is
        // drained.
        entry.generation = m_generation;
        entry.channel = int(envelope.channel);
        entry.message = std::move(message);
        // Everything needed has been copied by now; the envelope's buffers are freed here and must
        // not be used afterwards.
        amqp_destroy_envelope(&envelope);
        // The result can be ignored: a refused delivery is in m_held now, and run offers it again.
        handOver(std::move(entry));
        return;
    }
    if (reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION) {
        // The normal end of a quiet slice, not a failure; run looks for commands and comes back.
        if (reply.library_error == AMQP_STATUS_TIMEOUT)
            return;
        // The library met a frame that does not start a delivery and left it to be read; unless it
        // is taken out, the next call would stop at it again.
        if (reply.library_error == AMQP_STATUS_UNEXPECTED_STATE) {
            readOtherFrame();
            return;
        }
        lose(libraryError(reply.library_error));
        return;
    }
    lose(AmqpError::make(AmqpError::Kind::Fatal,
                         QStringLiteral("Unexpected reply while waiting for deliveries")));
}

// A frame other than a delivery is waiting: a close from the broker, a cancel, a return.
void AmqpWorker::readOtherFrame()
{
    // Reads a single frame and acts on it; when more are waiting, the next pump leads back here.
    // The wait of one second is only an upper limit, as a frame is normally there already.
    amqp_frame_t frame {};
    const timeval wait { 1, 0 };
    const int status = amqp_simple_wait_frame_noblock(m_conn, &frame, &wait);
    if (status == AMQP_STATUS_TIMEOUT)
        return;
    if (status != AMQP_STATUS_OK) {
        lose(libraryError(status));
        return;
    }
    if (frame.frame_type != AMQP_FRAME_METHOD)
        return;
    const int channel = frame.channel;
    switch (frame.payload.method.id) {
    case AMQP_CHANNEL_CLOSE_METHOD: {
        const auto *close = static_cast<const amqp_channel_close_t *>(frame.payload.method.decoded);
        // Sorted as in rpcFailed, but no request is waiting for it, so the error goes out through
        // asyncError. Only this channel is lost.
        const AmqpError error = channelError(close->reply_code, textOf(close->reply_text));
        amqp_channel_close_ok_t ok {};
        const int sent
            = amqp_send_method(m_conn, amqp_channel_t(channel), AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
        m_openChannels.remove(channel);
        emit asyncError(m_generation, error);
        emit channelClosed(m_generation, channel, true, error);
        if (sent != AMQP_STATUS_OK)
            lose(libraryError(sent));
        return;
    }
    case AMQP_CONNECTION_CLOSE_METHOD: {
        const auto *close
            = static_cast<const amqp_connection_close_t *>(frame.payload.method.decoded);
        const AmqpError error = AmqpError::make(AmqpError::Kind::Connection,
                                                textOf(close->reply_text), close->reply_code);
        amqp_connection_close_ok_t ok {};
        amqp_send_method(m_conn, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
        lose(error);
        return;
    }
    case AMQP_BASIC_CANCEL_METHOD: {
        const auto *cancel = static_cast<const amqp_basic_cancel_t *>(frame.payload.method.decoded);
        // The broker has ended the consumer, for example because its queue was deleted, while the
        // channel stays open. This arrives only because connectOnce announces
        // consumer_cancel_notify.
        emit consumerCancelled(m_generation, channel, textOf(cancel->consumer_tag));
        return;
    }
    case AMQP_BASIC_RETURN_METHOD: {
        // Never asked for (nothing is published here), but its content frames must be read.
        amqp_message_t message {};
        const amqp_rpc_reply_t read
            = amqp_read_message(m_conn, amqp_channel_t(channel), &message, 0);
        if (read.reply_type == AMQP_RESPONSE_NORMAL)
            amqp_destroy_message(&message);
        else if (read.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION)
            lose(libraryError(read.library_error));
        return;
    }
    default:
        return;
    }
}

// The connection is unusable: tell the error listener and drop it. A missed heartbeat is
// reported as such first; the connection it leaves behind is dead, which is a lost socket.
void AmqpWorker::lose(const AmqpError &error)
{
    // Makes a second call harmless, so one loss is not reported twice.
    if (!m_conn)
        return;
    qCDebug(lcAmqp).noquote() << "connection lost:" << error.toString();
    AmqpError reason = error;
    if (error.kind == AmqpError::Kind::HeartbeatFailed) {
        emit asyncError(m_generation, error);
        // The new reason is Fatal because HeartbeatFailed is not connection-level: without this
        // second error a listener that goes by isConnectionLevel would not reconnect.
        reason = AmqpError::make(AmqpError::Kind::Fatal,
                                 QStringLiteral("Lost connection to the server: missed "
                                                "heartbeats"));
    }
    emit asyncError(m_generation, reason);
    teardown(true, reason);
}

// Gives one delivery to the queue and returns false when it was refused and is now held. With
// `force` it goes in over the bound, for a delivery that will get no second chance.
bool AmqpWorker::handOver(AmqpDeliveryQueue::Entry entry, bool force)
{
    // A message that will wait behind others gets its key here, not on the UI thread.
    m_deliveries->prepareKey(entry);
    // The normal push gets a copy, because a refused entry is still needed for m_held; the byte
    // arrays and strings in it share their data, so the copy is cheap.
    const AmqpDeliveryQueue::Push pushed
        = force ? m_deliveries->forcePush(std::move(entry)) : m_deliveries->push(entry);
    if (pushed == AmqpDeliveryQueue::Push::Full) {
        m_held = std::move(entry);
        return false;
    }
    if (pushed == AmqpDeliveryQueue::Push::AcceptedFirst)
        emit deliveriesReady();
    return true;
}

// Ends the current connection for a Close command or a loss; `failed` tells the two apart.
// m_generation stays as it is, so connectionClosed names the connection that has ended, and
// channels still open get no channelClosed of their own.
void AmqpWorker::teardown(bool failed, const AmqpError &reason)
{
    // A delivery taken off this connection goes to the UI thread before the news that the
    // connection is gone.
    if (m_held)
        handOver(*std::exchange(m_held, std::nullopt), true);
    if (m_conn) {
        amqp_destroy_connection(m_conn);
        m_conn = nullptr;
    }
    m_openChannels.clear();
    emit connectionClosed(m_generation, failed, reason);
}

// Bounded by the RPC time-out; false when the broker did not confirm.
bool AmqpWorker::closeGracefully()
{
    // Only performs the handshake and frees nothing: both callers destroy the connection
    // afterwards, whatever is returned here.
    const amqp_rpc_reply_t reply = amqp_connection_close(m_conn, AMQP_REPLY_SUCCESS);
    if (reply.reply_type != AMQP_RESPONSE_NORMAL) {
        qCDebug(lcAmqp) << "close not confirmed";
        return false;
    }
    return true;
}
