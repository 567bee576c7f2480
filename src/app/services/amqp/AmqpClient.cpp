/*
 * Links callers on the UI thread with the worker thread that does the network work. Each request
 * gets a number, its callbacks wait in m_pending under it, and the worker's answer takes them out
 * and runs the fitting one. Opened channels and consumers sit in tables keyed by connection
 * generation plus channel number or consumer tag, so a late signal from an earlier connection
 * cannot touch those of a newer one. Deliveries arrive through a shared queue and are routed by
 * the consumer key. The closing signals empty the tables and end the consumers.
 */
#include "AmqpClient.h"

#include "AmqpChannel.h"
#include "AmqpConsumer.h"
#include "AmqpLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <atomic>

namespace {
// At exit the event loop no longer runs to delete a stopped worker: wait this long instead.
constexpr int kExitWaitMs = 2000;
} // namespace

AmqpClient::AmqpClient(const AmqpConnectionSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_identityHash(nextIdentityHash())
    , m_worker(new AmqpWorker(settings))
{
    // The signals are emitted for another thread's work, so all connections are explicitly queued:
    // the slots run from this object's event loop, never inside the worker's emit. The thread
    // starts only after the last connect, so no early signal is missed.
    connect(m_worker, &AmqpWorker::requestSucceeded, this, &AmqpClient::onRequestSucceeded,
            Qt::QueuedConnection);
    connect(m_worker, &AmqpWorker::requestFailed, this, &AmqpClient::onRequestFailed,
            Qt::QueuedConnection);
    connect(m_worker, &AmqpWorker::connectionOpened, this, &AmqpClient::onConnectionOpened,
            Qt::QueuedConnection);
    connect(m_worker, &AmqpWorker::deliveriesReady, this, &AmqpClient::onDeliveriesReady,
            Qt::QueuedConnection);
    connect(
        m_worker, &AmqpWorker::asyncError, this,
        [this](int, const AmqpError &error) { emit errorOccurred(error); }, Qt::QueuedConnection);
    connect(m_worker, &AmqpWorker::channelClosed, this, &AmqpClient::onChannelClosed,
            Qt::QueuedConnection);
    connect(m_worker, &AmqpWorker::consumerCancelled, this, &AmqpClient::onConsumerCancelled,
            Qt::QueuedConnection);
    connect(m_worker, &AmqpWorker::connectionClosed, this, &AmqpClient::onConnectionClosed,
            Qt::QueuedConnection);
    m_worker->start();
}

AmqpClient::~AmqpClient()
{
    // Cut off first, so that no worker signal reaches a client that is being taken apart. Clearing
    // m_pending then discards the callbacks of unanswered requests without running them.
    disconnect(m_worker, nullptr, this, nullptr);
    m_pending.clear();
    // Handlers of finished() run inside end(), so the loop walks a copy and the member table is
    // already empty by then.
    const auto consumers = m_consumers;
    m_consumers.clear();
    for (const auto &consumer : consumers)
        consumer->end(false, AmqpError());
    for (const auto &channel : std::as_const(m_channels))
        channel->markClosed();
    m_channels.clear();

    // The worker may be inside a bounded but slow library call (a connect to a silent host):
    // let it finish on its own and delete itself, rather than wait here.
    AmqpWorker *worker = m_worker;
    worker->requestStop();
    // Without a running event loop deleteLater() would have no effect, hence the bounded wait. If
    // it times out the object is left alone, because destroying a QThread that is still running
    // aborts the program.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) {
        if (worker->wait(kExitWaitMs))
            delete worker;
        return;
    }
    // Connecting before testing isFinished() closes the gap in which the thread could end
    // unnoticed between the two. Both paths may ask for deletion; a second deleteLater() does no
    // harm.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (worker->isFinished())
        worker->deleteLater();
}

int AmqpClient::nextIdentityHash()
{
    // Clients and channels draw from this one counter, so a client and a channel do not share a
    // number either.
    static std::atomic<int> next { 1 };
    return next++;
}

void AmqpClient::channel(ChannelCallback onOpened, ErrorCallback onFailed)
{
    AmqpWorker::Command command;
    command.type = AmqpWorker::CommandType::OpenChannel;
    submit(
        command,
        [this, onOpened = std::move(onOpened)](int generation, int channelId, const QString &) {
            auto opened
                = std::make_shared<AmqpChannel>(this, generation, channelId, nextIdentityHash());
            // Stored before the callback runs, so the channel stays alive even if the caller keeps
            // no pointer, and a later close signal finds it to mark it closed.
            m_channels.insert(channelKey(generation, channelId), opened);
            if (onOpened)
                onOpened(opened);
        },
        std::move(onFailed));
}

void AmqpClient::close(std::function<void()> onClosed, ErrorCallback onFailed)
{
    // Only the request is sent here. m_connected and the tables change in onConnectionClosed, when
    // the worker reports the end of the connection.
    AmqpWorker::Command command;
    command.type = AmqpWorker::CommandType::Close;
    submit(
        command,
        [onClosed = std::move(onClosed)](int, int, const QString &) {
            if (onClosed)
                onClosed();
        },
        std::move(onFailed));
}

void AmqpClient::submit(AmqpWorker::Command command, SuccessCallback onSuccess,
                        ErrorCallback onFailed)
{
    // The callbacks are stored under the number before the command is posted, so an answer has
    // something to find however fast the worker is.
    command.requestId = m_nextRequest++;
    m_pending.insert(command.requestId, Pending { std::move(onSuccess), std::move(onFailed) });
    m_worker->post(std::move(command));
}

QString AmqpClient::consumerKey(int generation, const QString &tag)
{
    // Generation 1 and tag "abc" give "1/abc". An empty tag gives the prefix "1/", whose slash
    // keeps generation 1 from also matching keys of generation 12.
    return QString::number(generation) + QLatin1Char('/') + tag;
}

quint64 AmqpClient::channelKey(int generation, int channel)
{
    // Generation in the high 32 bits, channel in the low ones: generation 2, channel 3 gives 2 *
    // 4294967296 + 3 = 8589934595. Going through quint32 keeps a negative value from spreading
    // sign bits into the other half.
    return (quint64(quint32(generation)) << 32) | quint32(channel);
}

std::shared_ptr<AmqpConsumer> AmqpClient::addConsumer(int generation, int channel,
                                                      const QString &queue, const QString &tag)
{
    auto consumer = std::make_shared<AmqpConsumer>(queue, tag, channel);
    m_consumers.insert(consumerKey(generation, tag), consumer);
    return consumer;
}

void AmqpClient::onRequestSucceeded(quint64 requestId, int generation, int channel,
                                    const QString &text)
{
    // Taken out before it is called, so each request is answered at most once and the callback may
    // submit new requests. An unknown number yields an empty Pending, and nothing runs.
    const Pending pending = m_pending.take(requestId);
    if (pending.onSuccess)
        pending.onSuccess(generation, channel, text);
}

void AmqpClient::onRequestFailed(quint64 requestId, const AmqpError &error)
{
    const Pending pending = m_pending.take(requestId);
    if (pending.onFailed)
        pending.onFailed(error);
}

void AmqpClient::onConnectionOpened(int)
{
    m_connected = true;
    emit connected();
}

void AmqpClient::onDeliveriesReady()
{
    // Everything waiting, in arrival order, but for what a later waiting message supersedes:
    // the UI lagged behind those. A consumer's handler may drop the last owner of this
    // client: the queue is held here, and the loop stops once the client is gone.
    const std::shared_ptr<AmqpDeliveryQueue> queue = m_worker->deliveries();
    // One call empties the queue, so a further queued signal may find nothing and simply does no
    // work.
    std::deque<AmqpDeliveryQueue::Entry> entries = queue->takeAllSkippingSuperseded();
    const QPointer<AmqpClient> self(this);
    for (const AmqpDeliveryQueue::Entry &entry : entries) {
        if (!self)
            return;
        // Looked up afresh for each entry, because a handler may have ended a consumer in between;
        // messages without a consumer are dropped. The local shared pointer keeps the consumer
        // alive during its own handler.
        const auto consumer
            = m_consumers.value(consumerKey(entry.generation, entry.message.consumerTag));
        if (consumer)
            consumer->deliver(entry.message);
    }
}

int AmqpClient::pendingDeliveries() const
{
    return m_worker->deliveries()->size();
}

int AmqpClient::deliveryHighWater() const
{
    return m_worker->deliveries()->highWater();
}

quint64 AmqpClient::supersededDeliveries() const
{
    return m_worker->deliveries()->superseded();
}

void AmqpClient::onChannelClosed(int generation, int channel, bool failed, const AmqpError &reason)
{
    if (const auto closed = m_channels.take(channelKey(generation, channel)))
        closed->markClosed();
    // Consumer keys hold no channel number, so the consumers of this generation are found by
    // prefix and then compared by channel.
    const QString prefix = consumerKey(generation, QString());
    for (auto it = m_consumers.begin(); it != m_consumers.end();) {
        if (it.key().startsWith(prefix) && it.value()->channelId() == channel) {
            const auto consumer = it.value();
            it = m_consumers.erase(it);
            consumer->end(failed, reason);
        } else {
            ++it;
        }
    }
}

void AmqpClient::onConsumerCancelled(int generation, int, const QString &tag)
{
    // A cancellation counts as a regular end: the consumer emits finished(), not failed().
    if (const auto consumer = m_consumers.take(consumerKey(generation, tag)))
        consumer->end(false, AmqpError());
}

void AmqpClient::onConnectionClosed(int generation, bool failed, const AmqpError &reason)
{
    const QString prefix = consumerKey(generation, QString());
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        // Undoes channelKey(): the high half of the key is the generation.
        if (int(it.key() >> 32) == generation) {
            it.value()->markClosed();
            it = m_channels.erase(it);
        } else {
            ++it;
        }
    }
    // Consumers are only collected here and ended after the loop. Their handlers then see tables
    // without this generation and isConnected() false, and may change the tables without
    // disturbing an iteration.
    QList<std::shared_ptr<AmqpConsumer>> ended;
    for (auto it = m_consumers.begin(); it != m_consumers.end();) {
        if (it.key().startsWith(prefix)) {
            ended.append(it.value());
            it = m_consumers.erase(it);
        } else {
            ++it;
        }
    }
    m_connected = false;
    // A consumer's handler may drop the last owner of this client.
    const QPointer<AmqpClient> self(this);
    for (const auto &consumer : ended)
        consumer->end(failed, reason);
    if (self)
        emit disconnected();
}
