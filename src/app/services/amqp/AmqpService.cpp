/*
 * Keeps one broker client and its channel for the whole process and rebuilds them after a failure.
 * The class is a thin front for free functions that work on a single State. connectCurrent asks
 * the current client for a channel; success ends in channelCreated, failure in handleError, which
 * calls reconnect for connection-level errors. reconnect closes the channel, then the client,
 * waits, and calls connectCurrent again, so a failure there starts the next round. Answers from a
 * client that has been replaced are sorted out by isCurrent. The State has no lock, so all of this
 * has to run on one thread.
 */
#include "AmqpService.h"

#include "AmqpChannel.h"
#include "AmqpClient.h"
#include "AmqpLog.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace {

struct State
{
    std::shared_ptr<AmqpClient> client;
    std::shared_ptr<AmqpChannel> channel;
    int remainingBudget = AmqpService::kBudget;
    // True from the start of a reconnect until just before its connect call; errors that arrive in
    // between start no second chain.
    bool isReconnecting = false;
    // Goes back to 0 when a channel opens, a new manager is created or resetState runs, but not
    // after the long pause, so it keeps counting across series.
    int reconnectAttempt = 0;
    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    std::function<void(const AmqpError &)> onError;
    AmqpServiceTimings timings;
    // Context of the delayed steps and of the error listener: deleting it cancels them.
    QPointer<QObject> context;
};

State &state()
{
    // Never destroyed: the clean-up runs with the application object (resetState below).
    static State *s = [] {
        qAddPostRoutine(&AmqpService::resetState);
        return new State;
    }();
    return *s;
}

QObject *context()
{
    // Made on demand because resetState deletes it: timers tied to the old object die with it, and
    // later ones get a new object.
    State &s = state();
    if (!s.context)
        s.context = new QObject;
    return s.context;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A client may be dropped from inside one of its own callbacks: let it go on the event loop.
// Replaced clients wait here, not inside a posted event: an event still queued when the
// application object goes away is destroyed under Qt's event-queue lock, and a client's
// destructor there would deadlock.
std::vector<std::shared_ptr<AmqpClient>> &retiredClients()
{
    static std::vector<std::shared_ptr<AmqpClient>> clients;
    return clients;
}

void releaseRetiredClients()
{
    // The list is emptied before any client is destroyed, so a destructor that retires another
    // client adds it to a valid list.
    auto clients = std::move(retiredClients());
    retiredClients().clear();
    clients.clear();
}

void releaseLater(std::shared_ptr<AmqpClient> client)
{
    if (!client)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown())
        return; // destroyed here, on return
    // The QPointer turns null together with its application object, so a new application registers
    // the clean-up again, while repeated calls under the same one register it once.
    static QPointer<QCoreApplication> routineFor;
    if (routineFor != app) {
        routineFor = app;
        qAddPostRoutine(releaseRetiredClients);
    }
    retiredClients().push_back(std::move(client));
    QMetaObject::invokeMethod(app, releaseRetiredClients, Qt::QueuedConnection);
}

bool isCurrent(const std::weak_ptr<AmqpClient> &weak)
{
    // A client that has been destroyed is not current, and neither is a living one once resetState
    // has emptied the state.
    const auto client = weak.lock();
    return client && client == state().client;
}

void connectCurrent(std::function<void()> onFinished);

void handleError(const AmqpError &error);

// With a budget of 5, the first four failures in a row leave 4, 3, 2 and 1, and each leads to
// another connect after the short wait. The fifth leaves 0 and starts the long pause instead.
void reconnect()
{
    State &s = state();
    if (s.isReconnecting) {
        qCInfo(lcAmqp).noquote() << QStringLiteral(" [*] Переподключение уже выполняется, "
                                                   "пропускаем");
        return;
    }
    s.isReconnecting = true;
    s.reconnectAttempt += 1;
    s.remainingBudget -= 1;
    qCInfo(lcAmqp).noquote() << QStringLiteral(" [*] Попытка переподключения[%1] "
                                               "оставшийсяБюджет[%2]")
                                    .arg(s.reconnectAttempt)
                                    .arg(s.remainingBudget);

    if (s.remainingBudget <= 0) {
        qCInfo(lcAmqp).noquote() << QStringLiteral(" [*] Серия попыток AMQP исчерпана; повтор "
                                                   "через 1 минуту");
        // isReconnecting stays true during the pause, so errors that arrive meanwhile cannot cut
        // it short. The timer restores the budget and clears the flag before it connects;
        // otherwise a failure of that connect would be skipped.
        QTimer::singleShot(s.timings.seriesPauseMs, context(), [] {
            State &st = state();
            st.remainingBudget = AmqpService::kBudget;
            st.isReconnecting = false;
            connectCurrent({});
        });
        return;
    }

    // These copies keep both objects alive while they close, and let closeClient see whether the
    // state still holds the same channel.
    const std::shared_ptr<AmqpChannel> channel = s.channel;
    const std::shared_ptr<AmqpClient> client = s.client;
    // Turns null when resetState deletes the context; the steps below check it and end the chain
    // there.
    QPointer<QObject> guard = context();

    // Step d runs however closing ended.
    const std::weak_ptr<AmqpClient> closing = client;
    const bool hadClient = client != nullptr;
    const auto waitThenConnect = [guard, closing, hadClient] {
        if (!guard)
            return;
        // A new manager may have taken over while the old client closed: the callbacks are
        // its own now, and the end of a client it never had is not its disconnection.
        if (!hadClient || isCurrent(closing)) {
            // Called through a copy, so the callback may replace itself with setOnDisconnected
            // while it runs. It may also call resetState, which is why the guard is checked again
            // afterwards.
            if (const auto onDisconnected = state().onDisconnected)
                onDisconnected();
        }
        if (!guard)
            return;
        QTimer::singleShot(AmqpService::reconnectWaitMs(state().timings), guard.data(), [] {
            // Cleared first: with the flag still set, a failed connect would come back to
            // reconnect, be skipped there, and end the retries.
            state().isReconnecting = false;
            connectCurrent({});
        });
    };
    const auto closeClient = [guard, channel, client, waitThenConnect] {
        if (!guard)
            return;
        State &st = state();
        // A channel that was stored in the meantime stays in place; only the one being closed is
        // forgotten.
        if (st.channel == channel)
            st.channel = nullptr;
        if (!client) {
            waitThenConnect();
            return;
        }
        client->close(waitThenConnect, [waitThenConnect](const AmqpError &error) {
            qCInfo(lcAmqp).noquote()
                << QStringLiteral(" [*] Не удалось закрыть клиент во время переподключения")
                << error.toString();
            waitThenConnect();
        });
    };
    if (!channel) {
        closeClient();
        return;
    }
    // Both outcomes lead to closeClient, and both outcomes of closing the client lead to the wait,
    // so a dead connection that cannot close properly does not stop the reconnect.
    channel->close(closeClient, [closeClient](const AmqpError &error) {
        qCInfo(lcAmqp).noquote() << QStringLiteral(
            " [*] Не удалось закрыть канал во время переподключения")
                                 << error.toString();
        closeClient();
    });
}

void handleError(const AmqpError &error)
{
    State &s = state();
    qCInfo(lcAmqp).noquote() << QStringLiteral(" [*] Исключение AMQP %1 идетПереподключение[%2] "
                                               "оставшийсяБюджет[%3]")
                                    .arg(error.toString(), boolText(s.isReconnecting))
                                    .arg(s.remainingBudget);
    // The listener hears of the error before reconnect changes the budget or the flag, and also
    // hears of errors that start no reconnect.
    if (const auto onError = s.onError)
        onError(error);
    if (error.isConnectionLevel())
        reconnect();
}

void channelCreated(const std::shared_ptr<AmqpChannel> &channel)
{
    State &s = state();
    s.channel = channel;
    // One opened channel wipes out the earlier failures, so the next loss starts a full series
    // again.
    s.remainingBudget = AmqpService::kBudget;
    s.isReconnecting = false;
    s.reconnectAttempt = 0;
    qCInfo(lcAmqp).noquote() << QStringLiteral("\x1b[32m AMQP client Connected channel[%1]")
                                    .arg(channel ? channel->identityHash() : 0);
    if (const auto onConnected = s.onConnected)
        onConnected();
}

void connectCurrent(std::function<void()> onFinished)
{
    State &s = state();
    const std::shared_ptr<AmqpClient> client = s.client;
    if (!client) {
        // Without a client, for example after resetState, the attempt ends at once and no error is
        // reported.
        if (onFinished)
            onFinished();
        return;
    }
    qCInfo(lcAmqp).noquote() << QStringLiteral(" [*] AMQP запрошено подключение client[%1] "
                                               "reconnectAttempt[%2] оставшийсяБюджет[%3]")
                                    .arg(client->identityHash())
                                    .arg(s.reconnectAttempt)
                                    .arg(s.remainingBudget);
    // A weak pointer, so that a pending request does not itself keep a replaced client alive.
    const std::weak_ptr<AmqpClient> weak = client;
    client->channel(
        [weak, onFinished](const std::shared_ptr<AmqpChannel> &channel) {
            if (isCurrent(weak)) {
                channelCreated(channel);
            } else {
                // A newer manager took over while this one was connecting.
                qCDebug(lcAmqp) << "channel of a replaced client dropped";
                channel->close();
            }
            if (onFinished)
                onFinished();
        },
        [weak, onFinished](const AmqpError &error) {
            if (isCurrent(weak))
                handleError(error);
            else
                qCDebug(lcAmqp).noquote() << "error of a replaced client:" << error.toString();
            if (onFinished)
                onFinished();
        });
}

} // namespace

AmqpService::AmqpService(AmqpConnectionSettings settings, AmqpServiceTimings timings)
{
    State &s = state();
    s.remainingBudget = kBudget;
    s.isReconnecting = false;
    s.reconnectAttempt = 0;
    s.timings = timings;
    settings.connectionName = randomConnectionName(settings.connectionName);

    auto client = std::make_shared<AmqpClient>(settings);
    const std::weak_ptr<AmqpClient> weak = client;
    QObject::connect(client.get(), &AmqpClient::errorOccurred, context(),
                     [weak](const AmqpError &error) {
                         if (isCurrent(weak))
                             handleError(error);
                     });
    // The channel belonged to the previous client.
    s.channel = nullptr;
    // From here on the old client is no longer current, so its late errors and channels are
    // ignored. The stored callbacks are kept and now serve the new client.
    releaseLater(std::exchange(s.client, client));
    qCDebug(lcAmqp).noquote() << QStringLiteral("client[%1] created %2")
                                     .arg(client->identityHash())
                                     .arg(settings.describe());
}

void AmqpService::connect(std::function<void()> onFinished)
{
    connectCurrent(std::move(onFinished));
}

void AmqpService::_handleError(const AmqpError &error)
{
    handleError(error);
}

void AmqpService::_reconnect()
{
    reconnect();
}

void AmqpService::_onClientConnectedAndChannelCreated(const std::shared_ptr<AmqpChannel> &channel)
{
    channelCreated(channel);
}

std::shared_ptr<AmqpClient> AmqpService::client()
{
    return state().client;
}

std::shared_ptr<AmqpChannel> AmqpService::channel()
{
    return state().channel;
}

int AmqpService::remainingBudget()
{
    return state().remainingBudget;
}

bool AmqpService::isReconnecting()
{
    return state().isReconnecting;
}

int AmqpService::reconnectAttempt()
{
    return state().reconnectAttempt;
}

void AmqpService::setOnConnected(std::function<void()> callback)
{
    state().onConnected = std::move(callback);
}

void AmqpService::setOnDisconnected(std::function<void()> callback)
{
    state().onDisconnected = std::move(callback);
}

void AmqpService::setOnError(std::function<void(const AmqpError &)> callback)
{
    state().onError = std::move(callback);
}

int AmqpService::reconnectWaitMs(const AmqpServiceTimings &timings)
{
    if (timings.reconnectJitterMs <= 0)
        return timings.reconnectDelayMs;
    // The upper limit of bounded is exclusive, hence the + 1: a delay of 1500 with a jitter of 500
    // gives 1500 to 2000 ms, both ends included.
    return timings.reconnectDelayMs
        + int(QRandomGenerator::global()->bounded(timings.reconnectJitterMs + 1));
}

QString AmqpService::randomConnectionName(const QString &name)
{
    static const QString alphabet
        = QStringLiteral("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890");
    QString prefix;
    prefix.reserve(8);
    for (int i = 0; i < 8; ++i)
        prefix += alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size())));
    return prefix + QLatin1Char('_') + name;
}

void AmqpService::resetState()
{
    State &s = state();
    // Deleting the context comes first: it cancels the timers, disconnects the error listener and
    // stops a reconnect that is waiting for a close, so none of them can act on the state being
    // reset.
    delete s.context.data();
    s.context.clear();
    s.channel = nullptr;
    releaseLater(std::exchange(s.client, nullptr));
    s.onConnected = nullptr;
    s.onDisconnected = nullptr;
    s.onError = nullptr;
    s.remainingBudget = kBudget;
    s.isReconnecting = false;
    s.reconnectAttempt = 0;
    s.timings = AmqpServiceTimings();
}
