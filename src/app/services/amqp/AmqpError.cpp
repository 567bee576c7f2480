/*
 * Builds broker errors, decides which of them put the connection in doubt, and turns them into log
 * text.
 */
#include "AmqpError.h"

AmqpError AmqpError::make(Kind kind, const QString &message, int replyCode)
{
    AmqpError error;
    error.kind = kind;
    error.message = message;
    error.replyCode = replyCode;
    return error;
}

// HeartbeatFailed does not count although the connection is dead by then: AmqpWorker::lose sends a
// Fatal error right after it, and that one starts the reconnect. Channel closes do count, so
// losing one channel replaces the whole connection.
bool AmqpError::isConnectionLevel() const
{
    switch (kind) {
    case Kind::ConnectionFailed:
    case Kind::Connection:
    case Kind::Channel:
    case Kind::ExchangeNotFound:
    case Kind::QueueNotFound:
    case Kind::Fatal:
        return true;
    case Kind::HeartbeatFailed:
    case Kind::Other:
        return false;
    }
    return false;
}

QString AmqpError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::ConnectionFailed:
        return QStringLiteral("AmqpConnectionFailed");
    case Kind::Connection:
        return QStringLiteral("AmqpConnectionClosed");
    case Kind::Channel:
        return QStringLiteral("AmqpChannelClosed");
    case Kind::ExchangeNotFound:
        return QStringLiteral("AmqpExchangeNotFound");
    case Kind::QueueNotFound:
        return QStringLiteral("AmqpQueueNotFound");
    case Kind::Fatal:
        return QStringLiteral("AmqpFatal");
    case Kind::HeartbeatFailed:
        return QStringLiteral("AmqpHeartbeatFailed");
    case Kind::Other:
        return QStringLiteral("AmqpError");
    }
    return QStringLiteral("AmqpError");
}

// A reply code of 0 is left out of the text: "AmqpChannelClosed: The channel is closed", but
// "AmqpExchangeNotFound(404): " and the broker's text when there is a code.
QString AmqpError::toString() const
{
    QString text = kindName(kind);
    if (replyCode != 0)
        text += QLatin1Char('(') + QString::number(replyCode) + QLatin1Char(')');
    return text + QStringLiteral(": ") + message;
}
