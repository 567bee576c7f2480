#pragma once

#include "RestFuture.h"
#include "TaskResponse.h"
#include "TerminalConfigData.h"

#include <QString>
#include <functional>
#include <optional>

// What the message listener needs from the terminal session, handed over with each start
// (the session starts the listener, so the listener never reaches back for it): the local
// terminal id that names the exchange and addresses the messages, the subscribe that fetches
// the context missed while the link was down, the keep-alive that must run once the link works
// again, and where a configuration update goes.
struct ServiceRabbitSession
{
    QString terminalId;
    // A subscribe with this source, not restarting the timer, without default errors or the
    // progress overlay.
    std::function<RestFuture<std::optional<TaskResponse>>(const QString &source)> subscribe;
    std::function<void()> ensureKeepAlive;
    std::function<void(const TerminalConfigData &data)> updateConfig;
};
