/*
 * Names a screen's exchange and sets up its exchange, queue, binding and consumer as a chain of
 * callbacks, each step started by the success of the one before.
 */
#include "AmqpTopology.h"

#include "AmqpConsumer.h"

QString AmqpTopology::exchangeName(const QString &localTerminalId, const QString &componentKey)
{
    // For example "T1" and "menu" give "T1-menu"; setUp uses the same text as routing key.
    return localTerminalId + QLatin1Char('-') + componentKey;
}

AmqpChannel::ExchangeOptions AmqpTopology::exchangeOptions()
{
    AmqpChannel::ExchangeOptions options;
    options.passive = false;
    options.durable = true;
    options.autoDelete = true;
    options.internal = false;
    return options;
}

AmqpChannel::QueueOptions AmqpTopology::queueOptions()
{
    AmqpChannel::QueueOptions options;
    options.passive = false;
    options.durable = false;
    // Exclusive ties the queue to its connection: the broker deletes it when the connection ends,
    // so setUp has to run again after a reconnect.
    options.exclusive = true;
    options.autoDelete = false;
    return options;
}

AmqpChannel::ConsumeOptions AmqpTopology::consumeOptions()
{
    AmqpChannel::ConsumeOptions options;
    // The broker forgets a message as soon as it is sent, so one lost in the program does not come
    // again.
    options.noAck = true;
    options.exclusive = false;
    return options;
}

void AmqpTopology::setUp(const std::shared_ptr<AmqpChannel> &channel, const QString &name,
                         std::function<void()> onExchangeDeclared,
                         std::function<void(const std::shared_ptr<AmqpConsumer> &)> onConsuming,
                         AmqpChannel::ErrorCallback onFailed)
{
    // Each step holds the channel so that it outlives the chain.
    channel->declareExchange(
        name, exchangeType(), exchangeOptions(),
        [channel, name, onExchangeDeclared, onConsuming, onFailed] {
            if (onExchangeDeclared)
                onExchangeDeclared();
            // The empty name makes the broker choose one. Only the callback learns it, so binding
            // and consuming have to wait for it.
            channel->declareQueue(
                QString(), queueOptions(),
                [channel, name, onConsuming, onFailed](const QString &queue) {
                    channel->bindQueue(
                        queue, name, name,
                        [channel, queue, onConsuming, onFailed] {
                            channel->consume(queue, consumeOptions(), onConsuming, onFailed);
                        },
                        onFailed);
                },
                onFailed);
        },
        onFailed);
}
