#pragma once

#include "AmqpConnectionSettings.h"
#include "AmqpError.h"
#include "AmqpServiceTimings.h"

#include <QString>
#include <functional>
#include <memory>

class AmqpChannel;
class AmqpClient;

// Holds the program's one broker connection and its channel, and reconnects by itself.
// All state is process-wide: every instance shares it, and creating an instance starts over
// with a new client (budget 5, not reconnecting, attempt 0). The delayed steps (1500 ms before
// a reconnect, 60 s after a used-up series) act on whichever client is current when they run.
// Diagnostics go to the "AMQP" developer log only.
class AmqpService
{
public:
    static constexpr int kBudget = 5;

    // Prefixes the settings' connection name with eight random characters and "_", creates
    // the client and listens to its errors. A previous client is dropped, not closed first.
    explicit AmqpService(AmqpConnectionSettings settings, AmqpServiceTimings timings = {});

    // Asks the current client for a channel. onFinished runs when the attempt has ended either
    // way; failures go to _handleError, never to the caller.
    void connect(std::function<void()> onFinished = {});

    void _handleError(const AmqpError &error);
    void _reconnect();
    void _onClientConnectedAndChannelCreated(const std::shared_ptr<AmqpChannel> &channel);

    // Process-wide state.
    static std::shared_ptr<AmqpClient> client();
    static std::shared_ptr<AmqpChannel> channel();
    static int remainingBudget();
    static bool isReconnecting();
    static int reconnectAttempt();

    // The three process-wide callbacks; set them after creating the manager, before connect.
    static void setOnConnected(std::function<void()> callback);
    static void setOnDisconnected(std::function<void()> callback);
    static void setOnError(std::function<void(const AmqpError &)> callback);

    // The wait before one reconnect: the fixed delay, plus a random share of the jitter.
    static int reconnectWaitMs(const AmqpServiceTimings &timings);

    // Eight characters from [A-Za-z0-9], "_", then name.
    static QString randomConnectionName(const QString &name);

    // Cancels the delayed steps, drops the client (its worker closes the connection) and the
    // callbacks, and restores the initial values. For disposal and tests.
    static void resetState();
};
