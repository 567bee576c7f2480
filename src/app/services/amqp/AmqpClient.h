#pragma once

#include "AmqpConnectionSettings.h"
#include "AmqpError.h"
#include "AmqpMessage.h"
#include "AmqpWorker.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class AmqpChannel;
class AmqpConsumer;

// The broker client the rest of the program talks to, on the UI thread. It owns a worker
// thread that owns the connection; nothing here ever blocks on the network.
//
// - channel(): connects first when there is no connection (up to connectionAttempts tries,
//   attemptDelayMs apart; then an AmqpConnectionFailed error; a refused login is AmqpFatal at
//   once), then opens a new channel.
// - errorOccurred: the error listener. It hears errors after the handshake that no operation
//   asked about: the broker closing the connection (AmqpConnectionClosed) or a channel, a lost
//   socket (AmqpFatal), missed heartbeats (AmqpHeartbeatFailed, then AmqpFatal for the dead
//   connection). Errors before the handshake go only to channel()'s failure callback.
// - close(): closes the connection; a later channel() connects again.
// Destroying the client stops its worker without waiting for it.
class AmqpClient : public QObject
{
    Q_OBJECT

public:
    using ErrorCallback = std::function<void(const AmqpError &)>;
    using ChannelCallback = std::function<void(const std::shared_ptr<AmqpChannel> &)>;

    explicit AmqpClient(const AmqpConnectionSettings &settings, QObject *parent = nullptr);
    ~AmqpClient() override;

    const AmqpConnectionSettings &settings() const { return m_settings; }
    // Tells clients apart in log lines (unique in the process).
    int identityHash() const { return m_identityHash; }
    bool isConnected() const { return m_connected; }

    void channel(ChannelCallback onOpened, ErrorCallback onFailed);
    // onFailed: the broker did not confirm the close; the connection is dropped all the same.
    void close(std::function<void()> onClosed = {}, ErrorCallback onFailed = {});

    static int nextIdentityHash();

    // The hand-over from the worker (AmqpDeliveryQueue): deliveries waiting for the UI
    // thread now, and those dropped as superseded since the client was made.
    int pendingDeliveries() const;
    quint64 supersededDeliveries() const;
    // The most deliveries that ever waited at once (never above the capacity plus one held
    // at a connection's end).
    int deliveryHighWater() const;

signals:
    void errorOccurred(const AmqpError &error);
    void connected();
    void disconnected();

private:
    friend class AmqpChannel;
    using SuccessCallback = std::function<void(int generation, int channel, const QString &text)>;
    struct Pending
    {
        SuccessCallback onSuccess;
        ErrorCallback onFailed;
    };

    void submit(AmqpWorker::Command command, SuccessCallback onSuccess, ErrorCallback onFailed);
    std::shared_ptr<AmqpConsumer> addConsumer(int generation, int channel, const QString &queue,
                                              const QString &tag);
    static QString consumerKey(int generation, const QString &tag);
    static quint64 channelKey(int generation, int channel);

    void onRequestSucceeded(quint64 requestId, int generation, int channel, const QString &text);
    void onRequestFailed(quint64 requestId, const AmqpError &error);
    void onConnectionOpened(int generation);
    void onDeliveriesReady();
    void onChannelClosed(int generation, int channel, bool failed, const AmqpError &reason);
    void onConsumerCancelled(int generation, int channel, const QString &tag);
    void onConnectionClosed(int generation, bool failed, const AmqpError &reason);

    AmqpConnectionSettings m_settings;
    int m_identityHash = 0;
    AmqpWorker *m_worker = nullptr;
    quint64 m_nextRequest = 1;
    bool m_connected = false;
    QHash<quint64, Pending> m_pending;
    // Open channels and active consumers are kept alive here until they end.
    QHash<quint64, std::shared_ptr<AmqpChannel>> m_channels;
    QHash<QString, std::shared_ptr<AmqpConsumer>> m_consumers;
};
