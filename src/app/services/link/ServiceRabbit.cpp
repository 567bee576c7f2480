/*
 * Listens to the message broker for one terminal and turns accepted messages into the current app
 * context. startListen() ends the old link, createManager() starts a new one and hooks the
 * connection callbacks, and after a short wait onConnected() sets up the consumer whose messages
 * reach onMessage(). m_listenGeneration ties the callbacks to the listen that made them, and
 * m_alive tells late answers that the service is gone. A message passes the filters for addressee,
 * method, originating terminal and age before its context is set. State changes of the link and
 * the fate of each message are reported to the connection health service.
 */
#include "ServiceRabbit.h"

#include "AmqpChannel.h"
#include "AmqpClient.h"
#include "AmqpConsumer.h"
#include "AmqpService.h"
#include "AmqpTopology.h"
#include "AppContext.h"
#include "ContextMessageScan.h"
#include "Log.h"
#include "LogMask.h"
#include "LogText.h"
#include "RabbitMessage.h"
#include "Registry.h"
#include "RequestFailure.h"
#include "SentryClient.h"
#include "ServiceAppContext.h"
#include "ServiceConnectionHealth.h"
#include "ServicePayloads.h"
#include "ServiceRabbitError.h"
#include "UtilsClock.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;

using LogText::boolOrNull;
using LogText::boolText;
using LogText::orNull;

QString textOrNull(const std::optional<IsoDateTime> &value)
{
    return value ? value->toString() : QStringLiteral("null");
}

ServiceConnectionHealth &health()
{
    return di<ServiceConnectionHealth>();
}

// Logs a filter's lines under the caller that `fn` names (the message handler).
void logVerdictLines(const char *fn, const RabbitFilterVerdict &verdict)
{
    for (const RabbitFilterVerdict::Line &line : verdict.lines) {
        switch (line.level) {
        case RabbitFilterVerdict::Level::Trace:
            ::Log::trace(fn, line.text);
            break;
        case RabbitFilterVerdict::Level::Info:
            ::Log::info(fn, line.text);
            break;
        case RabbitFilterVerdict::Level::Error:
            ::Log::error(fn, line.text);
            break;
        }
    }
}

// The local terminal id a message is addressed to: its task's or configuration update's,
// "" for anything else.
QString addresseeTerminalIdOf(const RabbitMessage &message)
{
    // A message carries its terminal id in one of two places depending on its kind, and the
    // accessors return null for the kind it is not.
    if (const CreateTaskData *task = message.createTaskData())
        return task->terminalId;
    if (const UpdateConfigData *config = message.updateConfigData())
        return config->terminalId;
    return {};
}

} // namespace

ServiceRabbit::ServiceRabbit()
{
    m_setupTimer.setSingleShot(true);
}

ServiceRabbit::~ServiceRabbit()
{
    dispose();
}

AmqpConnectionSettings ServiceRabbit::connectionSettings(const RabbitMQConfig &config)
{
    AmqpConnectionSettings settings;
    settings.host = config.host;
    settings.port = AmqpConnectionSettings::portFromText(config.port);
    settings.vhost = config.vhost;
    settings.user = config.user;
    settings.password = config.password;
    settings.connectionAttempts = 5;
    settings.attemptDelayMs = 1500;
    settings.connectionName = kConnectionName;
    settings.maxChannels = 0;
    settings.maxFrameSize = 4096;
    settings.heartbeatSeconds = 5;
    settings.missedHeartbeats = 3;
    // The client calls this by pointer, from its worker thread, so it has to stay static and must
    // not read the members of the listener.
    settings.supersedeKey = &ServiceRabbit::supersedeKeyOf;
    return settings;
}

AmqpSupersedeKey ServiceRabbit::supersedeKeyOf(const QByteArray &body)
{
    // One pass over the bytes, no document built: the worker thread does this for every
    // message that waits. Only a body the full read takes gets a key, so one that cannot be
    // read is never left out as superseded: the listener reads it and counts its decode error.
    AmqpSupersedeKey key;
    // A body that does not scan returns the default key, without a group or a time.
    const std::optional<ContextMessageScan::Envelope> envelope = ContextMessageScan::scan(body);
    if (!envelope)
        return key;
    QByteArray group;
    // The 3 is for the line breaks between the four parts.
    group.reserve(envelope->terminalId.size() + envelope->componentKey.size()
                  + envelope->contextTerminalId.size() + envelope->orderId.size() + 3);
    // The separators keep different parts from joining into the same group: "ab" with "c" and "a"
    // with "bc" would otherwise both give "abc".
    group.append(envelope->terminalId)
        .append('\n')
        .append(envelope->componentKey)
        .append('\n')
        .append(envelope->contextTerminalId)
        .append('\n')
        .append(envelope->orderId);
    key.group = QString::fromUtf8(group);
    key.createdAtMicros = envelope->createdAtMicros;
    return key;
}

QString ServiceRabbit::clientAndChannelText() const
{
    // Either may be absent, for example after a disconnect. The hashes let the connect, disconnect
    // and error lines be matched to one client and channel.
    const std::shared_ptr<AmqpClient> client = AmqpService::client();
    const std::shared_ptr<AmqpChannel> channel = AmqpService::channel();
    return QStringLiteral("client: ")
        + (client ? QString::number(client->identityHash()) : QStringLiteral("null"))
        + QStringLiteral(", channel: ")
        + (channel ? QString::number(channel->identityHash()) : QStringLiteral("null"));
}

// ---- start and stop ----

RestFuture<bool> ServiceRabbit::startListen(const RabbitMQConfig &config,
                                            ServiceRabbitSession session)
{
    // The password is the one connection value left out of this line.
    logI(QStringLiteral("Rabbit startListen запрошен host[") + config.host
         + QStringLiteral("] port[") + config.port + QStringLiteral("] vhost[") + config.vhost
         + QStringLiteral("] user[") + config.user + QLatin1Char(']'));
    m_session = std::move(session);
    // Moved on before stopListen(), so the callbacks of the previous listen, including a
    // disconnect caused by closing it, fail their generation check and cannot touch the new start.
    const quint64 generation = ++m_listenGeneration;
    // A start still waiting for its first set-up would otherwise never be answered.
    if (m_pendingStart && !m_pendingStart->isCompleted())
        m_pendingStart->failWith(
            ServiceRabbitError(QStringLiteral("Rabbit startListen заменен новым запуском")));
    RestPromise<bool> start;
    m_pendingStart = start;
    const std::weak_ptr<char> alive = m_alive;
    const auto proceed = [this, alive, generation, config, start] {
        // The close is asynchronous, and another startListen() may have come meanwhile. That one
        // has already failed this promise, so there is nothing left to answer here.
        if (!alive.lock() || generation != m_listenGeneration)
            return;
        // The first message of a new listen is not compared with the age of one from the previous
        // listen.
        m_prevCreatedAt.reset();
        createManager(config, start);
    };
    // A failed close must not block the new link, so both outcomes go on.
    stopListen().then([proceed](const bool &) { proceed(); },
                      [proceed](std::exception_ptr) { proceed(); });
    return start.future();
}

void ServiceRabbit::createManager(const RabbitMQConfig &config, const RestPromise<bool> &start)
{
    // The hook runs on the finished settings and before the manager is built, so its changes take
    // effect for this link.
    AmqpConnectionSettings settings = connectionSettings(config);
    if (m_adjustSettings)
        m_adjustSettings(settings);
    m_setupTimer.stop();
    m_consumerSetups = 0;
    m_manager = std::make_unique<AmqpService>(settings, m_managerTimings);

    const quint64 generation = m_listenGeneration;
    const std::weak_ptr<char> alive = m_alive;
    // Every callback below asks this first. It turns false for good once startListen() or
    // dispose() has moved the generation on. A plain stopListen() leaves it true, so the
    // disconnect of a stopped link is still handled.
    const auto current = [this, alive, generation] {
        return alive.lock() && generation == m_listenGeneration;
    };

    // The 2-second wait; a newer channel restarts it, so one channel gets one set-up.
    QObject::disconnect(&m_setupTimer, nullptr, &m_context, nullptr);
    QObject::connect(&m_setupTimer, &QTimer::timeout, &m_context, [this, current, start] {
        if (!current())
            return;
        // Equal to `generation` at this point. It is handed to onSetUpFinished() because
        // completing the start may run the caller's code, and that may begin another listen.
        const quint64 listenGeneration = m_listenGeneration;
        onConnected().then(
            [this, current, start, listenGeneration](const bool &) {
                if (!current())
                    return;
                // A start still waiting is answered by this set-up, and its caller
                // subscribes; any later set-up (also the first one after a failed start)
                // must fetch what was missed by itself.
                const bool startWaiting = !start.isCompleted();
                // Whether the start was waiting is read before it is completed, since completing
                // it changes the answer and would make the first set-up look like a later one.
                if (startWaiting)
                    start.complete(true);
                onSetUpFinished(listenGeneration, !startWaiting);
            },
            [this, current, start](std::exception_ptr error) {
                if (!current())
                    return;
                // The first failure goes to whoever called startListen(). A later one has no
                // caller to tell, so the connection manager is asked to reconnect.
                if (!start.isCompleted())
                    start.fail(error);
                else
                    onSetUpFailedAfterStart(RequestFailure::fromException(error).text());
            });
    });

    // These callbacks are static on AmqpService, so setting them replaces those of the previous
    // listen. They have to be in place before connect() at the end of this method.
    AmqpService::setOnConnected([this, current] {
        if (!current())
            return;
        m_setupTimer.start(m_channelSetupDelay);
    });
    AmqpService::setOnDisconnected([this, current, start] {
        if (!current())
            return;
        // The channel the pending set-up waited for is gone.
        m_setupTimer.stop();
        // The link is marked down before the start is failed, so a caller that reacts to the
        // failure already finds the new state.
        onDisconnected();
        if (!start.isCompleted())
            start.failWith(ServiceRabbitError(kDisconnectedText));
    });
    AmqpService::setOnError([this, current, start](const AmqpError &error) {
        if (!current())
            return;
        // An error of a single channel leaves the connection up, so the pending set-up may still
        // run. When the connection itself fails there is nothing left to set up on.
        if (error.isConnectionLevel())
            m_setupTimer.stop();
        onError(error);
        if (!start.isCompleted())
            start.failWith(ServiceRabbitError(error));
    });
    m_manager->connect();
}

RestFuture<bool> ServiceRabbit::stopListen()
{
    logI(QStringLiteral("Rabbit stopListen запрошен isConnected[") + boolText(m_isConnected)
         + QLatin1Char(']'));
    // Health shows the link as down from the request on, not from the end of the close.
    health().markRabbitDisconnected();
    m_setupTimer.stop();
    RestPromise<bool> done;
    const std::shared_ptr<AmqpClient> client = AmqpService::client();
    // Nothing to close: the future returned is already completed, and callers need no special case
    // for a listener that was not running.
    if (!m_isConnected || !client) {
        m_isConnected = false;
        done.complete(true);
        return done.future();
    }
    const std::weak_ptr<char> alive = m_alive;
    // Used for success and for error, so stopping answers true either way. The promise is captured
    // by value and is answered even when the service is gone by then; only the member needs the
    // check.
    const auto finish = [this, alive, done] {
        if (alive.lock())
            m_isConnected = false;
        done.complete(true);
    };
    client->close(finish, [finish](const AmqpError &) { finish(); });
    return done.future();
}

void ServiceRabbit::dispose()
{
    // The destructor calls this again after an explicit dispose(); the second call must do
    // nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    // Cuts off a start that still waits for its close as well as the callbacks of the current
    // listen.
    ++m_listenGeneration;
    m_setupTimer.stop();
    QObject::disconnect(&m_setupTimer, nullptr, &m_context, nullptr);
    logI(QStringLiteral("Rabbit stopListen запрошен isConnected[") + boolText(m_isConnected)
         + QLatin1Char(']'));
    // Asked for only when it already exists, so shutting down does not bring the health service to
    // life just to mark it.
    if (Registry::instance().isCreated<ServiceConnectionHealth>())
        health().markRabbitDisconnected();
    m_isConnected = false;
    // Disconnected before the consumer is released, so that its ending cannot reach
    // recoverConsumer() during disposal.
    if (m_consumer)
        QObject::disconnect(m_consumer.get(), nullptr, &m_context, nullptr);
    m_consumer.reset();
    // The reset clears state shared through AmqpService, so it is done only when this listener has
    // a manager of its own.
    if (m_manager) {
        // Drops the client (its worker closes the connection) and our callbacks.
        AmqpService::resetState();
        m_manager.reset();
    }
}

// ---- connection events ----

RestFuture<bool> ServiceRabbit::onConnected()
{
    RestPromise<bool> done;
    const std::shared_ptr<AmqpClient> client = AmqpService::client();
    const std::shared_ptr<AmqpChannel> channel = AmqpService::channel();
    logI(QStringLiteral("Подключено к AMQP серверу. ") + clientAndChannelText());
    // Connected does not yet mean listening: the consumer is reported ready separately, in
    // onSetUpFinished().
    health().markRabbitConnected();
    m_isConnected = true;

    // The channel held by AmqpService is preferred. Without one, a channel is opened on the
    // client, and without a client the set-up fails at once.
    if (channel) {
        setUpConsumer(channel, done);
        return done.future();
    }
    logI(QStringLiteral("Missing channel"));
    if (!client) {
        const ServiceRabbitError error(QStringLiteral("AMQP client is missing"));
        logE(QStringLiteral("Error: ") + error.text());
        done.failWith(error);
        return done.future();
    }
    const std::weak_ptr<char> alive = m_alive;
    client->channel(
        [this, alive, done](const std::shared_ptr<AmqpChannel> &opened) {
            if (!alive.lock())
                return;
            logI(QStringLiteral("onChannel ") + QString::number(opened->identityHash()));
            setUpConsumer(opened, done);
        },
        [done](const AmqpError &error) {
            logE(QStringLiteral("Error: ") + error.toString());
            done.failWith(ServiceRabbitError(error));
        });
    return done.future();
}

void ServiceRabbit::setUpConsumer(const std::shared_ptr<AmqpChannel> &channel,
                                  const RestPromise<bool> &done)
{
    // The exchange name depends on the session's terminal id, which is why startListen() stores
    // the session before anything connects.
    const QString name = AmqpTopology::exchangeName(m_session.terminalId, kComponentKey);
    const QString channelHash = QString::number(channel->identityHash());
    const std::weak_ptr<char> alive = m_alive;
    AmqpTopology::setUp(
        channel, name,
        [channelHash, name] {
            logI(QStringLiteral("onExchange Channel ") + channelHash + QStringLiteral(" name ")
                 + name);
        },
        [this, alive, channelHash, done](const std::shared_ptr<AmqpConsumer> &consumer) {
            if (!alive.lock())
                return;
            logI(QStringLiteral("onConsumer Channel ") + channelHash + QStringLiteral(" queue ")
                 + consumer->queue());
            // The handlers are connected before the promise is completed. Completing it lets the
            // caller of startListen() subscribe, and messages that follow must find a listener.
            listen(consumer);
            done.complete(true);
        },
        [done](const AmqpError &error) {
            logE(QStringLiteral("Error: ") + error.toString());
            done.failWith(ServiceRabbitError(error));
        });
}

void ServiceRabbit::listen(const std::shared_ptr<AmqpConsumer> &consumer)
{
    // Only the newest consumer speaks for the link: the end of an older stream arriving late
    // must not mark the fresh one as down.
    if (m_consumer)
        QObject::disconnect(m_consumer.get(), nullptr, &m_context, nullptr);
    m_consumer = consumer;
    AmqpConsumer *raw = consumer.get();
    // Copied for the handlers below, so their log lines need nothing from the consumer when it
    // ends.
    const QString queue = consumer->queue();
    QObject::connect(raw, &AmqpConsumer::messageReceived, &m_context,
                     [this](const AmqpMessage &message) { onMessage(message); });
    QObject::connect(raw, &AmqpConsumer::failed, &m_context, [this, queue](const AmqpError &error) {
        logE(QStringLiteral("Ошибка потока Rabbit consumer queue[") + queue + QLatin1Char(']'),
             error.toString());
        health().markRabbitError(error.toString());
        // Cleared before recoverConsumer(), which judges the link by the client's own state and
        // not by this flag.
        m_isConnected = false;
        recoverConsumer(QStringLiteral("consumer failed: ") + error.toString());
    });
    QObject::connect(raw, &AmqpConsumer::finished, &m_context, [this, queue] {
        logI(QStringLiteral("Rabbit consumer завершен queue[") + queue + QLatin1Char(']'));
        // The stream ended without an error, so health gets a plain disconnect here, while the
        // handler above passes on the error's text.
        health().markRabbitDisconnected();
        m_isConnected = false;
        recoverConsumer(QStringLiteral("consumer cancelled by the broker, queue ") + queue);
    });
}

void ServiceRabbit::recoverConsumer(const QString &reason)
{
    // A lost connection, a reconnect or a stop ends the consumer too: those bring it back (or
    // mean to end it) by themselves. A consumer gone on a live connection (the broker
    // cancelled it, its queue was deleted, its channel closed) would leave the link silent:
    // reconnect, which sets the consumer up afresh and fetches the current context.
    const std::shared_ptr<AmqpClient> client = AmqpService::client();
    // Goes on only with a manager and a client that is connected and not already reconnecting. In
    // the other cases someone else is bringing the link back or ending it.
    if (!m_manager || !client || !client->isConnected() || AmqpService::isReconnecting())
        return;
    logI(QStringLiteral("Rabbit consumer потерян, переподключение reason[") + reason
         + QLatin1Char(']'));
    m_manager->_handleError(AmqpError::make(AmqpError::Kind::Channel, reason));
}

void ServiceRabbit::onSetUpFinished(quint64 listenGeneration, bool resync)
{
    // Completing the start just before this call may have begun another listen, and its counter
    // and health state must not be changed for the old one.
    if (listenGeneration != m_listenGeneration)
        return;
    // Counts the set-ups of the current listen; createManager() puts it back to 0.
    ++m_consumerSetups;
    health().markRabbitConsumerReady();
    // False for the set-up that answered a waiting start, because a second subscribe would only
    // repeat the one its caller sends.
    if (!resync)
        return;
    if (!m_session.subscribe)
        return;
    // Updates published while the link was down are gone: ask for the current context.
    const std::weak_ptr<char> alive = m_alive;
    // A subscribe without a reply does not start the keep-alive. An error is swallowed: the
    // consumer is up and new messages still arrive.
    m_session.subscribe(kSourceResync)
        .then(
            [this, alive](const std::optional<TaskResponse> &reply) {
                // The link works again: make sure it is also kept alive.
                if (alive.lock() && reply && m_session.ensureKeepAlive)
                    m_session.ensureKeepAlive();
            },
            [](std::exception_ptr) {});
}

void ServiceRabbit::onSetUpFailedAfterStart(const QString &errorText)
{
    // Without a consumer nothing would arrive until the next broker error: treat the failed
    // set-up as one, so the connection manager reconnects (within its budget and pause).
    if (m_manager)
        m_manager->_handleError(AmqpError::make(
            AmqpError::Kind::Channel, QStringLiteral("consumer set-up failed: ") + errorText));
}

void ServiceRabbit::onDisconnected()
{
    // Only records the state; reconnecting is left to the connection manager.
    logI(QStringLiteral("Отключено от AMQP сервера. ") + clientAndChannelText());
    health().markRabbitDisconnected();
    m_isConnected = false;
}

void ServiceRabbit::onError(const AmqpError &error)
{
    logE(QStringLiteral("An error occurred: ") + error.toString() + QLatin1Char(' ')
         + clientAndChannelText());
    health().markRabbitError(error.toString());
    m_isConnected = false;
}

// ---- messages ----

void ServiceRabbit::ignore(const QString &reason)
{
    // Counts just the refusal. The message must also be counted as received, which both callers do
    // before they come here.
    health().markRabbitIgnored(reason);
}

void ServiceRabbit::noteClockOffset(qint64 offsetMicros)
{
    // An offset is the message's creation time minus this screen's time, so a positive one means
    // the message is ahead. The skew is adopted only after a run of such messages that agree, and
    // dropped once a message fits without it.
    const qint64 limit = kFutureLimitSeconds * kMicrosPerSecond;
    // With a limit of, say, 60 s and a skew of 300 s, an offset of 10 s is below 240 s and within
    // 60 s, so the skew is dropped. An offset of 100 s is below 240 s but over 60 s, so the skew
    // stays.
    if (m_clockSkewMicros != 0 && offsetMicros < m_clockSkewMicros - limit
        && offsetMicros <= limit) {
        // This screen's clock was put right: messages fit it again without the skew.
        logI(QStringLiteral("Сдвиг часов относительно терминала устранен skewMs[")
             + QString::number(m_clockSkewMicros / 1000) + QLatin1Char(']'));
        m_clockSkewMicros = 0;
        m_skewSamples = 0;
        return;
    }
    // The message fits the skew in use, which also breaks a run that was being collected: the
    // samples have to follow one another.
    if (offsetMicros - m_clockSkewMicros <= limit) {
        m_skewSamples = 0;
        return;
    }
    // Ahead of this screen by more than the limit: one message may be odd, a run of them
    // agreeing with each other means this screen's clock is behind.
    if (m_skewSamples == 0
        || std::llabs(offsetMicros - m_skewCandidateMicros)
            > kSkewSpreadSeconds * kMicrosPerSecond) {
        // The first sample, or one too far from the candidate, starts a new run with itself as the
        // reference.
        m_skewCandidateMicros = offsetMicros;
        m_skewSamples = 1;
    } else {
        // Keeps the smallest offset of the run, so the correction is not larger than any sample
        // supports: 300, 302 and 299 s give 299 s.
        m_skewCandidateMicros = std::min(m_skewCandidateMicros, offsetMicros);
        ++m_skewSamples;
    }
    if (m_skewSamples < kSkewSamples)
        return;
    // filterAge() works out its future limit after this call, so the message that completes the
    // run is already judged with the new skew. The earlier ones of the run were judged without it.
    m_clockSkewMicros = m_skewCandidateMicros;
    m_skewSamples = 0;
    logE(QStringLiteral("Часы экрана отстают от терминала, возраст сообщений считается с "
                        "поправкой skewMs[")
         + QString::number(m_clockSkewMicros / 1000) + QLatin1Char(']'));
}

void ServiceRabbit::onMessage(const AmqpMessage &message)
{
    if (message.supersededBefore > 0) {
        logI(QStringLiteral("Пропущены вытесненные контексты count[")
             + QString::number(message.supersededBefore) + QLatin1Char(']'));
    }
    // Holds for this message and the superseded bodies tried in its place, and goes back to 0
    // below once they are handled.
    m_currentMessageReceivedSteadyNs = message.receivedSteadyNs;
    // The overload for a body returns nothing, so a change of this counter is how the loop learns
    // that a context was applied.
    const quint64 appliedBefore = m_appliedContexts;
    onMessage(message.body);
    // Skipped only in favour of a context that is shown: when this one was refused, the
    // newest superseded one that passes takes its place.
    int tried = 0;
    for (const QByteArray &older : message.supersededBodies) {
        if (m_appliedContexts != appliedBefore)
            break;
        logI(QStringLiteral("Вытеснивший контекст не принят, проверяем предыдущий"));
        ++tried;
        onMessage(older);
    }
    m_currentMessageReceivedSteadyNs = 0;
    // Those read above count as received by onMessage(body) already.
    for (int i = tried; i < message.supersededBefore; ++i) {
        // Keeps the received and ignored counts complete for messages that were not read. With
        // supersededBefore at 5, the newest refused and the first older body accepted, `tried` is
        // 1 and the remaining 4 are counted here.
        health().markRabbitMessageReceived();
        ignore(kReasonSuperseded);
    }
}

// ---- the filters, in the order onMessage applies them ----

RabbitFilterVerdict ServiceRabbit::filterAddressee(const RabbitMessage &message,
                                                   const QString &localTerminalId)
{
    const QString messageTerminalId = addresseeTerminalIdOf(message);
    // Stays empty for a message that is neither a task nor a configuration update.
    QString messageComponentKey;
    if (const CreateTaskData *task = message.createTaskData())
        messageComponentKey = task->componentKey;
    else if (const UpdateConfigData *config = message.updateConfigData())
        messageComponentKey = config->key;
    // Both the terminal and the component must match. The default verdict has no lines and no
    // refusal, which means the message passes.
    if (messageTerminalId == localTerminalId && messageComponentKey == kComponentKey)
        return {};
    return RabbitFilterVerdict::refuse(
        kReasonAddressee, RabbitFilterVerdict::Level::Trace,
        QStringLiteral("Игнор сообщения: не совпали terminalId или componentKey "
                       "messageTerminalId[")
            + messageTerminalId + QStringLiteral("] expectedTerminalId[") + localTerminalId
            + QStringLiteral("] messageComponentKey[") + messageComponentKey
            + QStringLiteral("] expectedComponentKey[") + kComponentKey + QLatin1Char(']'));
}

RabbitFilterVerdict ServiceRabbit::filterMethod(const RabbitMessage &message)
{
    // Passing here guarantees that createTaskData() is not null. The next filter and onMessage()
    // dereference it without a check, so this filter has to run before them.
    if (message.createTaskData() && message.isGsUpdateContext())
        return {};
    return RabbitFilterVerdict::refuse(
        kReasonMethod, RabbitFilterVerdict::Level::Trace,
        QStringLiteral("Игнор rabbit-сообщения с неподдерживаемым методом method[") + message.method
            + QLatin1Char(']'));
}

RabbitFilterVerdict
ServiceRabbit::filterOriginatingTerminal(const RabbitMessage &message,
                                         const std::optional<QString> &pluginTerminalId)
{
    const AppContext &context = message.createTaskData()->payload;
    // Both ids must be present: two absent ids do not count as a match, so nothing passes while
    // the plug-in payload is missing.
    if (pluginTerminalId && context.terminalId && *pluginTerminalId == *context.terminalId)
        return {};
    return RabbitFilterVerdict::refuse(
        kReasonPayloadTerminal, RabbitFilterVerdict::Level::Info,
        QStringLiteral("Игнор сообщения от другого терминала. messageTerminalId[")
            + addresseeTerminalIdOf(message) + QStringLiteral("] contextTerminalId[")
            + orNull(context.terminalId) + QStringLiteral("] payloadTerminalId[")
            + orNull(pluginTerminalId) + QLatin1Char(']'));
}

RabbitFilterVerdict ServiceRabbit::filterAge(const CreateTaskData &task)
{
    using Level = RabbitFilterVerdict::Level;
    // Unlike the other filters this one changes state: it feeds the clock offset and may reset
    // m_prevCreatedAt. Call it once per message and only after the others have passed, so that
    // foreign messages do not shift the skew.
    RabbitFilterVerdict verdict;
    // Judged against the terminal's clock when this screen's runs steadily behind it.
    const IsoDateTime now = IsoDateTime::fromMicros(UtilsClock::nowMicros());
    std::optional<IsoDateTime> prev = m_prevCreatedAt;
    const std::optional<IsoDateTime> &created = task.createdAt;
    if (created)
        noteClockOffset(created->microsSinceEpoch() - now.microsSinceEpoch());
    // The latest creation time still believed. With no skew and a limit of, say, 60 s, at 12:00:00
    // this is 12:01:00; with a skew of 5 minutes it is 12:06:00.
    const qint64 futureLimit
        = now.microsSinceEpoch() + m_clockSkewMicros + kFutureLimitSeconds * kMicrosPerSecond;
    // The kept time can end up in the future when this screen's clock is set back. Left in place,
    // it would make current messages look stale, so it is dropped and the message is judged
    // without it.
    if (prev && prev->microsSinceEpoch() > futureLimit) {
        verdict.note(Level::Error,
                     QStringLiteral("Сброс некорректного prevCreatedAt из будущего prevCreatedAt[")
                         + prev->toString() + QStringLiteral("] now[") + now.toString()
                         + QLatin1Char(']'));
        m_prevCreatedAt.reset();
        prev.reset();
    }
    if (created && created->microsSinceEpoch() > futureLimit) {
        verdict.note(Level::Error,
                     QStringLiteral("Игнор сообщения с подозрительным createdAt из будущего "
                                    "newCreatedAt[")
                         + created->toString() + QStringLiteral("] now[") + now.toString()
                         + QLatin1Char(']'));
        // The refusal is set on the existing verdict, because refuse() would build a new one and
        // lose a line noted above.
        verdict.refusal = kReasonFuture;
        return verdict;
    }
    // Equal times pass without a note, so a context sent twice is applied twice.
    if (prev && created && *created < *prev) {
        const qint64 deltaMicros = prev->microsSinceEpoch() - created->microsSinceEpoch();
        const QString deltaMs = QString::number(deltaMicros / 1000);
        // With a tolerance of, say, 5 s and a previous time of 12:00:10, a message from 12:00:07
        // is 3000 ms late and goes on with a note, while one from 12:00:04 is 6000 ms late and is
        // refused.
        if (deltaMicros > kOutOfOrderToleranceSeconds * kMicrosPerSecond) {
            verdict.note(Level::Info,
                         QStringLiteral("Игнор старого сообщения. prevCreatedAt[")
                             + prev->toString() + QStringLiteral("] newCreatedAt[")
                             + created->toString() + QStringLiteral("] deltaMs[") + deltaMs
                             + QLatin1Char(']'));
            verdict.refusal = kReasonStale;
            return verdict;
        }
        verdict.note(Level::Info,
                     QStringLiteral("Принимаем слегка несортированное сообщение prevCreatedAt[")
                         + prev->toString() + QStringLiteral("] newCreatedAt[")
                         + created->toString() + QStringLiteral("] deltaMs[") + deltaMs
                         + QLatin1Char(']'));
    }
    // Without a creation time there is nothing to compare, so the context is accepted and only
    // noted.
    if (!created) {
        verdict.note(Level::Info,
                     QStringLiteral("Применяем контекст без createdAt prevCreatedAt[")
                         + textOrNull(prev) + QStringLiteral("] contextTerminalId[")
                         + orNull(task.payload.terminalId) + QLatin1Char(']'));
    }
    return verdict;
}

// ---- one message ----

void ServiceRabbit::onMessage(const QByteArray &body)
{
    // Checked before the body is masked, logged or parsed, so an oversized one costs none of that
    // work. It still counts as received and ignored.
    if (body.size() > kMaxBodyBytes) {
        logE(QStringLiteral("Сообщение отброшено: размер [%1] больше [%2]")
                 .arg(body.size())
                 .arg(kMaxBodyBytes));
        health().markRabbitMessageReceived();
        ignore(kReasonTooLarge);
        return;
    }
    // An update_config body carries the settings PIN: log lines get it masked.
    const QString bodyText = LogMask::maskedBody(body);
    logD(QStringLiteral("Received ") + bodyText);
    health().markRabbitMessageReceived();
    // Logs a filter's lines as this handler's own; a refusal is counted and ends the handling.
    const auto refuses = [this](const RabbitFilterVerdict &verdict) {
        // The lines are logged for a passing verdict too, since a filter may accept a message and
        // still have something to note.
        logVerdictLines(Q_FUNC_INFO, verdict);
        if (verdict.refusal)
            ignore(*verdict.refusal);
        return verdict.refused();
    };
    // Covers applying the context and the configuration callback as well as the parsing: an
    // exception from any of them is counted as a decode error and does not leave this handler.
    try {
        const RabbitMessage message = RabbitMessage::fromJsonBytes(body);
        if (refuses(filterAddressee(message, m_session.terminalId)))
            return;
        // Handled between the first two filters: the update must be addressed to this terminal,
        // but filterMethod() would refuse it. It skips the age check and does not touch
        // m_prevCreatedAt.
        if (message.method == kMethodUpdateConfig) {
            const UpdateConfigData *config = message.updateConfigData();
            if (config && m_session.updateConfig)
                m_session.updateConfig(config->data);
            return;
        }
        if (refuses(filterMethod(message)))
            return;
        std::optional<QString> pluginTerminalId;
        // Read anew for each message, so a payload that arrives or changes later takes effect
        // without restarting the listener.
        if (const std::optional<RootPayload> &payload = di<ServicePayloads>().data())
            pluginTerminalId = payload->payload.connection.terminalId;
        if (refuses(filterOriginatingTerminal(message, pluginTerminalId)))
            return;
        const CreateTaskData &task = *message.createTaskData();
        if (refuses(filterAge(task)))
            return;

        const AppContext &context = task.payload;
        const std::optional<IsoDateTime> &created = task.createdAt;
        // Follows the last accepted message, not the latest time seen. After a message without
        // createdAt it is empty, and the next one is not compared with anything.
        m_prevCreatedAt = created;
        logI(QStringLiteral("Применяем app context createdAt[") + textOrNull(created)
             + QStringLiteral("] currentIikoScreen[") + orNull(context.currentIikoScreen)
             + QStringLiteral("] orderOpened[") + boolOrNull(context.orderOpened)
             + QStringLiteral("] orderId[")
             + (context.order ? context.order->id : QStringLiteral("null"))
             + QStringLiteral("] orderNumber[")
             + (context.order ? orNull(context.order->number) : QStringLiteral("null"))
             + QLatin1Char(']'));
        di<ServiceAppContext>().setContext(context);
        // Counted only after setContext() has returned. If that throws, the context does not count
        // as applied and the superseded bodies are still tried.
        ++m_appliedContexts;
        health().markContextUpdated(created);
        // Brings the terminal's time back to this screen's clock: with a skew of 5 minutes, a
        // context created at 12:05:00 is reported as 12:00:00. The call above gets the time
        // uncorrected.
        if (created)
            health().markContextApplied(created->microsSinceEpoch() - m_clockSkewMicros);
    } catch (...) {
        const RequestFailure failure = RequestFailure::fromException(std::current_exception());
        // Uses the masked text, as the debug line does, because a body that failed to parse may
        // still hold the PIN.
        logE(QStringLiteral("Failed decode payload [") + bodyText + QLatin1Char(']'),
             failure.text());
        health().markRabbitDecodeError(failure.text());
        // Reporting is optional, since there may be no current client. The extra data gives only
        // the size of the body, not its content.
        if (SentryClient *sentry = SentryClient::current()) {
            sentry->captureException(
                failure.typeName(), failure.text(), {},
                { { QStringLiteral("service"), QStringLiteral("ServiceRabbit") },
                  { QStringLiteral("operation"), QStringLiteral("onMessage") } },
                { { QStringLiteral("bodySize"), body.size() } });
        }
    }
}
