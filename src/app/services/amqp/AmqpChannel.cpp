/*
 * Turns each channel operation into a worker command stamped with this channel's connection
 * generation and number, and submits it through AmqpClient. The client keeps the callbacks and
 * runs one of them when the worker answers. The channel holds its client only weakly: once that is
 * destroyed, declaring, binding and consuming fail through a queued call, while closing counts as
 * done.
 */
#include "AmqpChannel.h"

#include "AmqpClient.h"
#include "AmqpConsumer.h"

#include <QCoreApplication>

namespace {
// The client is gone: answer on the event loop all the same, never inside the call.
void failLater(AmqpChannel::ErrorCallback onFailed)
{
    // Without an application object there is no event loop to post to, so the callback is dropped.
    if (!onFailed || !QCoreApplication::instance())
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [onFailed = std::move(onFailed)] {
            onFailed(AmqpError::make(AmqpError::Kind::Channel,
                                     QStringLiteral("The client of this channel is gone")));
        },
        Qt::QueuedConnection);
}

// A worker answer that carries nothing the caller needs.
std::function<void(int, int, const QString &)> whenDone(std::function<void()> onDone)
{
    // Adapts a plain callback to the three-argument success signature of AmqpClient::submit; an
    // empty onDone is accepted and does nothing.
    return [onDone = std::move(onDone)](int, int, const QString &) {
        if (onDone)
            onDone();
    };
}
} // namespace

AmqpChannel::AmqpChannel(AmqpClient *client, int generation, int id, int identityHash)
    : m_client(client)
    , m_generation(generation)
    , m_id(id)
    , m_identityHash(identityHash)
{
}

// Number and generation go together because a later connection can use the same channel number
// again; AmqpClient keys its tables by the same pair.
AmqpWorker::Command AmqpChannel::command(AmqpWorker::CommandType type) const
{
    AmqpWorker::Command command;
    command.type = type;
    command.generation = m_generation;
    command.channel = m_id;
    return command;
}

AmqpClient *AmqpChannel::client() const
{
    return m_client.data();
}

void AmqpChannel::declareExchange(const QString &name, const QString &type,
                                  const ExchangeOptions &options, std::function<void()> onDone,
                                  ErrorCallback onFailed)
{
    // The QPointer turns null when the client is destroyed, so each operation tests it before
    // submitting.
    if (!m_client) {
        failLater(std::move(onFailed));
        return;
    }
    // The local variable hides the method of the same name, even in its own initialiser, hence the
    // explicit this->.
    AmqpWorker::Command command = this->command(AmqpWorker::CommandType::DeclareExchange);
    command.name = name;
    command.exchangeType = type;
    command.passive = options.passive;
    command.durable = options.durable;
    command.autoDelete = options.autoDelete;
    command.internal = options.internal;
    m_client->submit(command, whenDone(std::move(onDone)), std::move(onFailed));
}

void AmqpChannel::declareQueue(const QString &name, const QueueOptions &options,
                               std::function<void(const QString &)> onDone, ErrorCallback onFailed)
{
    if (!m_client) {
        failLater(std::move(onFailed));
        return;
    }
    AmqpWorker::Command command = this->command(AmqpWorker::CommandType::DeclareQueue);
    command.name = name;
    command.passive = options.passive;
    command.durable = options.durable;
    command.exclusive = options.exclusive;
    command.autoDelete = options.autoDelete;
    // The text of the answer is passed on as the queue name instead of the requested one, which
    // may have been empty.
    m_client->submit(
        command,
        [onDone = std::move(onDone)](int, int, const QString &queue) {
            if (onDone)
                onDone(queue);
        },
        std::move(onFailed));
}

void AmqpChannel::bindQueue(const QString &queue, const QString &exchange,
                            const QString &routingKey, std::function<void()> onDone,
                            ErrorCallback onFailed)
{
    if (!m_client) {
        failLater(std::move(onFailed));
        return;
    }
    AmqpWorker::Command command = this->command(AmqpWorker::CommandType::BindQueue);
    command.name = queue;
    command.exchange = exchange;
    command.routingKey = routingKey;
    m_client->submit(command, whenDone(std::move(onDone)), std::move(onFailed));
}

void AmqpChannel::consume(const QString &queue, const ConsumeOptions &options,
                          std::function<void(const std::shared_ptr<AmqpConsumer> &)> onConsuming,
                          ErrorCallback onFailed)
{
    if (!m_client) {
        failLater(std::move(onFailed));
        return;
    }
    AmqpWorker::Command command = this->command(AmqpWorker::CommandType::Consume);
    command.name = queue;
    command.noAck = options.noAck;
    command.exclusive = options.exclusive;
    // The answer may come after this channel object has been released, so the callback captures a
    // weak client pointer and the queue name, not this.
    QPointer<AmqpClient> client = m_client;
    m_client->submit(
        command,
        [client, queue, onConsuming = std::move(onConsuming)](int generation, int channel,
                                                              const QString &tag) {
            if (!client)
                return;
            // The consumer is entered in the client's table before onConsuming sees it. Deliveries
            // are handed out by a separate slot on the same thread, so handlers connected directly
            // inside onConsuming are in place before that slot next runs.
            const auto consumer = client->addConsumer(generation, channel, queue, tag);
            if (onConsuming)
                onConsuming(consumer);
        },
        std::move(onFailed));
}

void AmqpChannel::close(std::function<void()> onClosed, ErrorCallback onFailed)
{
    // Unlike the other operations this reports success, and onFailed is not used: with the client
    // gone there is nothing left to close.
    if (!m_client) {
        // Its connection went with the client.
        m_open = false;
        if (onClosed && QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), onClosed, Qt::QueuedConnection);
        return;
    }
    // m_open stays true for now. It falls when the client handles the worker's channelClosed or
    // connectionClosed signal and calls markClosed().
    AmqpWorker::Command command = this->command(AmqpWorker::CommandType::CloseChannel);
    m_client->submit(command, whenDone(std::move(onClosed)), std::move(onFailed));
}
