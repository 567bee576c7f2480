#pragma once

#include "AmqpConnectionSettings.h"
#include "AmqpError.h"
#include "AmqpMessage.h"
#include "AmqpServiceTimings.h"
#include "IsoDateTime.h"
#include "RabbitFilterVerdict.h"
#include "RabbitMQConfig.h"
#include "RestFuture.h"
#include "ServiceRabbitSession.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AmqpChannel;
class AmqpConsumer;
class AmqpService;
class CreateTaskData;
class RabbitMessage;

// Turns the broker connection into order-context updates: connects with the access data of
// the connect reply, declares this guest screen's exchange, binds a private queue, consumes,
// and passes each message through the filters (addressee, method, originating terminal,
// age) before it replaces the current context. A configuration update goes to the terminal
// session. Every reconnect sets the consumer up afresh and then asks the terminals service
// for the current context once, since updates may have been missed while the link was down.
// What it needs of the terminal session comes with startListen (ServiceRabbitSession).
class ServiceRabbit
{
public:
    static inline const QString kComponentKey = QStringLiteral("guest-screen-app");
    static inline const QString kConnectionName = QStringLiteral("guest-screen-app");
    static inline const QString kMethodUpdateConfig = QStringLiteral("update_config");
    // Source of the subscribe sent after the consumer is back following a reconnect.
    static inline const QString kSourceResync = QStringLiteral("переподключение");
    static inline const QString kDisconnectedText = QStringLiteral("Отключено от AMQP сервера.");

    static inline const QString kReasonAddressee
        = QStringLiteral("несовпадение_terminal_или_component");
    static inline const QString kReasonMethod = QStringLiteral("неподдерживаемый_метод");
    static inline const QString kReasonPayloadTerminal
        = QStringLiteral("несовпадение_payload_terminal");
    static inline const QString kReasonFuture = QStringLiteral("createdAt_из_будущего");
    static inline const QString kReasonStale = QStringLiteral("старое_сообщение");
    static inline const QString kReasonTooLarge = QStringLiteral("слишком_большое_сообщение");

    // The broker accepts bodies up to 128 MiB; an order context is a few kilobytes, so a body
    // over this is dropped before it is logged or read.
    static constexpr qsizetype kMaxBodyBytes = 1024 * 1024;
    // A context the hand-over dropped while the UI lagged: a newer one of the same order,
    // addressee and originating terminal came after it (and was delivered).
    static inline const QString kReasonSuperseded = QStringLiteral("вытеснено_новым");

    // More than this ahead of now counts as coming from the future.
    static constexpr qint64 kFutureLimitSeconds = 300;
    // Older than the last applied message by up to this much is accepted as out of order.
    static constexpr qint64 kOutOfOrderToleranceSeconds = 10;
    static constexpr std::chrono::milliseconds kChannelSetupDelay = std::chrono::seconds(2);
    // This many messages in a row from more than the future limit ahead, agreeing with each
    // other within the spread, mean this screen's clock runs behind the terminal's.
    static constexpr int kSkewSamples = 3;
    static constexpr qint64 kSkewSpreadSeconds = 60;

    ServiceRabbit();
    ~ServiceRabbit();
    ServiceRabbit(const ServiceRabbit &) = delete;
    ServiceRabbit &operator=(const ServiceRabbit &) = delete;

    // Stops listening, then connects anew. Completes when the first set-up of the consumer has
    // finished; fails when the connection fails or drops first. The connection manager keeps
    // reconnecting in the background either way, and every later connection sets the consumer
    // up again. The session (local terminal id, resync subscribe, keep-alive, configuration
    // updates) serves this start and every later message.
    RestFuture<bool> startListen(const RabbitMQConfig &config, ServiceRabbitSession session);
    // Closes the current connection when one is up. The manager's callbacks stay.
    RestFuture<bool> stopListen();

    // A channel is open: declare, bind and consume.
    RestFuture<bool> onConnected();
    void onDisconnected();
    void onError(const AmqpError &error);
    // One body: logged, counted, read, then through the filters below in their order; an
    // "update_config" that passes the addressee goes to the session, a context that passes
    // them all replaces the current one.
    void onMessage(const QByteArray &body);
    void onMessage(const AmqpMessage &message);

    // The filters, each saying why it refuses a message (the reason counted in health) and
    // what to log. Addressee: the local terminal id and this program's component key.
    static RabbitFilterVerdict filterAddressee(const RabbitMessage &message,
                                               const QString &localTerminalId);
    // Method: a "create_task" carrying "gs_update_context".
    static RabbitFilterVerdict filterMethod(const RabbitMessage &message);
    // Originating terminal: the context's terminal is the plug-in's (none held: refused).
    // Only for a message that passed filterMethod.
    static RabbitFilterVerdict
    filterOriginatingTerminal(const RabbitMessage &message,
                              const std::optional<QString> &pluginTerminalId);
    // Age against the previous applied context and now (300 s ahead at most, 10 s out of
    // order); resets a previous time from the future and follows the terminal's clock skew.
    RabbitFilterVerdict filterAge(const CreateTaskData &task);

    // Drops the connection and the manager's callbacks; the registry's disposal.
    void dispose();

    // The session of the latest start; tests that hand messages in without a broker set it
    // directly.
    void setSession(ServiceRabbitSession session) { m_session = std::move(session); }
    const ServiceRabbitSession &session() const { return m_session; }

    bool isConnected() const { return m_isConnected; }
    const std::optional<IsoDateTime> &prevCreatedAt() const { return m_prevCreatedAt; }
    // How far the terminal's clock is found to run ahead of this screen's (0: not found);
    // message ages are judged against it.
    qint64 clockSkewMicros() const { return m_clockSkewMicros; }
    // The consumer of the latest set-up (null before the first).
    std::shared_ptr<AmqpConsumer> consumer() const { return m_consumer; }
    // Consumer set-ups completed since the last startListen.
    int consumerSetups() const { return m_consumerSetups; }
    // When the worker thread had the message being handled now (steady clock, ns); 0 when it
    // came in through onMessage(body).
    qint64 currentMessageReceivedSteadyNs() const { return m_currentMessageReceivedSteadyNs; }

    // The connection manager's settings for the terminal's broker access.
    static AmqpConnectionSettings connectionSettings(const RabbitMQConfig &config);
    // For the hand-over (worker thread): a context update's group is its addressee, its
    // originating terminal and its order id; anything else gets none and is never dropped.
    static AmqpSupersedeKey supersedeKeyOf(const QByteArray &body);

    // The program keeps 2 s and the manager's defaults; tests shorten the waits and point
    // the settings elsewhere.
    void setChannelSetupDelay(std::chrono::milliseconds delay) { m_channelSetupDelay = delay; }
    void setManagerTimings(AmqpServiceTimings timings) { m_managerTimings = timings; }
    void setSettingsAdjuster(std::function<void(AmqpConnectionSettings &)> adjust)
    {
        m_adjustSettings = std::move(adjust);
    }

private:
    void createManager(const RabbitMQConfig &config, const RestPromise<bool> &start);
    void setUpConsumer(const std::shared_ptr<AmqpChannel> &channel, const RestPromise<bool> &done);
    void listen(const std::shared_ptr<AmqpConsumer> &consumer);
    void onSetUpFinished(quint64 listenGeneration, bool resync);
    void recoverConsumer(const QString &reason);
    void onSetUpFailedAfterStart(const QString &errorText);
    void ignore(const QString &reason);
    void noteClockOffset(qint64 offsetMicros);
    QString clientAndChannelText() const;

    ServiceRabbitSession m_session;
    bool m_isConnected = false;
    std::optional<IsoDateTime> m_prevCreatedAt;
    qint64 m_clockSkewMicros = 0;
    qint64 m_skewCandidateMicros = 0;
    int m_skewSamples = 0;
    std::unique_ptr<AmqpService> m_manager;
    std::shared_ptr<AmqpConsumer> m_consumer;
    int m_consumerSetups = 0;
    qint64 m_currentMessageReceivedSteadyNs = 0;
    // Bumped by every startListen: callbacks of an earlier start do nothing.
    quint64 m_listenGeneration = 0;
    std::optional<RestPromise<bool>> m_pendingStart;
    // One wait between an opened channel and the set-up; a newer channel replaces it.
    QTimer m_setupTimer;
    std::chrono::milliseconds m_channelSetupDelay = kChannelSetupDelay;
    AmqpServiceTimings m_managerTimings;
    std::function<void(AmqpConnectionSettings &)> m_adjustSettings;
    // Context of the signal connections to consumers and of the delayed steps.
    QObject m_context;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    bool m_disposed = false;
};
