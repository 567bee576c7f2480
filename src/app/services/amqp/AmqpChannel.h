#pragma once

#include "AmqpError.h"
#include "AmqpWorker.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class AmqpClient;
class AmqpConsumer;

// One channel of an AmqpClient's connection, used on the UI thread. Every operation is
// asynchronous: exactly one of its two callbacks runs later on the UI thread (neither runs if
// the client is destroyed first). Errors of an operation go to its own failure callback, not
// to the client's error listener; a channel closed by the broker is then closed for good.
class AmqpChannel
{
public:
    struct ExchangeOptions
    {
        bool passive = false;
        bool durable = false;
        bool autoDelete = false;
        bool internal = false;
    };
    struct QueueOptions
    {
        bool passive = false;
        bool durable = false;
        bool exclusive = false;
        bool autoDelete = false;
    };
    struct ConsumeOptions
    {
        bool noAck = false;
        bool exclusive = false;
    };

    using ErrorCallback = std::function<void(const AmqpError &)>;

    AmqpChannel(AmqpClient *client, int generation, int id, int identityHash);

    // The channel number on its connection.
    int id() const { return m_id; }
    // Tells channels apart in log lines (unique in the process).
    int identityHash() const { return m_identityHash; }
    bool isOpen() const { return m_open; }
    // Null once the client is gone.
    AmqpClient *client() const;

    void declareExchange(const QString &name, const QString &type, const ExchangeOptions &options,
                         std::function<void()> onDone, ErrorCallback onFailed);
    // An empty name asks the broker to name the queue; onDone gets the name.
    void declareQueue(const QString &name, const QueueOptions &options,
                      std::function<void(const QString &queue)> onDone, ErrorCallback onFailed);
    void bindQueue(const QString &queue, const QString &exchange, const QString &routingKey,
                   std::function<void()> onDone, ErrorCallback onFailed);
    void consume(const QString &queue, const ConsumeOptions &options,
                 std::function<void(const std::shared_ptr<AmqpConsumer> &)> onConsuming,
                 ErrorCallback onFailed);
    // Closing a channel that is already closed succeeds.
    void close(std::function<void()> onClosed = {}, ErrorCallback onFailed = {});

private:
    friend class AmqpClient;
    void markClosed() { m_open = false; }
    // A command on this channel of this connection.
    AmqpWorker::Command command(AmqpWorker::CommandType type) const;

    QPointer<AmqpClient> m_client;
    int m_generation = 0;
    int m_id = 0;
    int m_identityHash = 0;
    bool m_open = true;
};
