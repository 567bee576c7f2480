#pragma once

#include "AmqpConnectionSettings.h"
#include "RabbitMQConfig.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

// The RabbitMQ broker the integration tests use: GS_AMQP_HOST / GS_AMQP_PORT (default
// 127.0.0.1:5672), guest/guest, and rabbitmqctl for looking at it from the broker's side.
// rabbitmqctl always names the node that serves that port (GS_AMQP_NODE, or the local node
// found listening on it), so a test never looks at or deletes anything on another broker.
class AmqpTestBroker
{
public:
    static QString host();
    static int port();
    // guest/guest on the test broker, with short waits so that failures come quickly.
    static AmqpConnectionSettings settings(const QString &connectionName);
    // The access a connect reply would carry for the test broker (guest/guest, vhost "/").
    static RabbitMQConfig rabbitConfig();
    // A port on 127.0.0.1 where nothing listens.
    static int deadPort();
    static QString uniqueName(const QString &prefix);
    // The guest screen's exchange for a screen no other test uses.
    static QString newExchangeName(const QString &component);

    // Empty when the broker answers; else what to do about it.
    static QString unreachable();
    // Publishes on a connection of its own; empty, or what went wrong.
    static QString publish(const QString &exchange, const QString &routingKey,
                           const QByteArray &body);

    // The node behind host():port(): GS_AMQP_NODE when set, else the local node (of those
    // epmd knows) whose AMQP listener is port(); empty when none is.
    static QString node();
    // rabbitmqctl, when the broker is local, the tool is installed and its node is known.
    static bool ctlAvailable();
    // rabbitmqctl -n node() with these arguments; false without a node.
    static bool ctl(const QStringList &arguments, QString *output = nullptr);
    // The node among `candidates` whose listeners (rabbitmq-diagnostics listeners JSON, one
    // text per candidate) include AMQP on `port`; empty when none.
    static QString nodeListeningOn(const QStringList &candidates, const QStringList &listenersJson,
                                   int port);
    // `list_<what> <columns> --formatter json`, as rows.
    static QJsonArray list(const QString &what, const QStringList &columns);
    // Connections whose client property "connection_name" is name.
    static QJsonArray connectionsNamed(const QString &name);
    // Force-closes them from the broker side; the number closed.
    static int closeConnectionsNamed(const QString &name);
};
