#pragma once

#include "AmqpConnectionSettings.h"
#include "AmqpDeliveryQueue.h"
#include "AmqpError.h"
#include "AmqpMessage.h"

#include <QSet>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

struct amqp_connection_state_t_;
struct amqp_rpc_reply_t_;

// The thread that owns one rabbitmq-c connection (the library allows one thread per
// connection). It runs the commands AmqpClient posts, one at a time, and in between waits
// for deliveries in short slices so that heartbeats are serviced. Everything it learns goes
// to the UI thread through queued signals; the command queue and the stop flag are the only
// state both threads touch.
class AmqpWorker : public QThread
{
    Q_OBJECT

public:
    enum class CommandType {
        OpenChannel,
        DeclareExchange,
        DeclareQueue,
        BindQueue,
        Consume,
        CloseChannel,
        Close,
    };

    struct Command
    {
        CommandType type = CommandType::Close;
        quint64 requestId = 0;
        // The connection generation and channel number the command is meant for.
        int generation = 0;
        int channel = 0;
        QString name; // exchange, or queue
        QString exchangeType;
        QString exchange; // for a binding
        QString routingKey;
        bool passive = false;
        bool durable = false;
        bool autoDelete = false;
        bool internal = false;
        bool exclusive = false;
        bool noAck = false;
    };

    explicit AmqpWorker(const AmqpConnectionSettings &settings, QObject *parent = nullptr);
    ~AmqpWorker() override;

    // Thread-safe.
    void post(Command command);
    void requestStop();

    // Workers constructed and not yet destroyed, in the whole process.
    static int liveCount();

    // The bounded hand-over of deliveries; the UI thread drains it on deliveriesReady.
    const std::shared_ptr<AmqpDeliveryQueue> &deliveries() const { return m_deliveries; }

signals:
    // Every command is answered by exactly one of these two. text: the queue name of a queue
    // declaration, the consumer tag of a consume.
    void requestSucceeded(quint64 requestId, int generation, int channel, const QString &text);
    void requestFailed(quint64 requestId, const AmqpError &error);

    void connectionOpened(int generation);
    // Deliveries wait in deliveries(): sent when the first one arrives in an empty queue.
    void deliveriesReady();
    // An error after the handshake that no command asked about (for the error listener).
    void asyncError(int generation, const AmqpError &error);
    // failed: the broker closed the channel (reason says why); otherwise it was asked for.
    void channelClosed(int generation, int channel, bool failed, const AmqpError &reason);
    void consumerCancelled(int generation, int channel, const QString &consumerTag);
    // failed: the connection was lost or closed by the broker; otherwise it was asked for.
    void connectionClosed(int generation, bool failed, const AmqpError &reason);

protected:
    void run() override;

private:
    enum class Outcome { Connected, Retry, Refused };

    bool takeCommand(Command &command, int waitMs);
    bool pauseBetweenAttempts(int ms);
    void handle(const Command &command);
    bool connectWithAttempts(quint64 requestId);
    Outcome connectOnce(AmqpError &error);
    bool channelUsable(const Command &command) const;
    void rpcFailed(quint64 requestId, int channel, const amqp_rpc_reply_t_ &reply);
    void pump();
    // Hands a delivery over; false when the queue is full and it stays held.
    bool handOver(AmqpDeliveryQueue::Entry entry, bool force = false);
    void readOtherFrame();
    void lose(const AmqpError &error);
    void teardown(bool failed, const AmqpError &reason);
    bool closeGracefully();

    const AmqpConnectionSettings m_settings;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_queue;
    std::atomic<bool> m_stop { false };

    // Worker thread only.
    amqp_connection_state_t_ *m_conn = nullptr;
    int m_generation = 0;
    int m_nextChannel = 1;
    QSet<int> m_openChannels;
    // A delivery the full queue refused: no more are read until it is handed over.
    std::optional<AmqpDeliveryQueue::Entry> m_held;

    const std::shared_ptr<AmqpDeliveryQueue> m_deliveries;
};
