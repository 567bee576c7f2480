#pragma once

#include "AmqpChannel.h"

#include <QString>
#include <functional>
#include <memory>

class AmqpConsumer;

// The broker objects of one guest screen. With N = local terminal id + "-" + component key:
// exchange N (direct, durable, auto-delete), a server-named exclusive queue bound to N with
// routing key N, and a consumer on it with automatic acknowledgement.
class AmqpTopology
{
public:
    static QString exchangeName(const QString &localTerminalId, const QString &componentKey);

    static QString exchangeType() { return QStringLiteral("direct"); }
    static AmqpChannel::ExchangeOptions exchangeOptions();
    static AmqpChannel::QueueOptions queueOptions();
    static AmqpChannel::ConsumeOptions consumeOptions();

    // Declares exchange `name`, then the queue, the binding and the consumer, in that order.
    // onExchangeDeclared runs after the first step, onConsuming at the end; the first failure
    // goes to onFailed and stops the set-up.
    static void setUp(const std::shared_ptr<AmqpChannel> &channel, const QString &name,
                      std::function<void()> onExchangeDeclared,
                      std::function<void(const std::shared_ptr<AmqpConsumer> &)> onConsuming,
                      AmqpChannel::ErrorCallback onFailed);
};
