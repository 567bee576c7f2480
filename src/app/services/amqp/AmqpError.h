#pragma once

#include <QMetaType>
#include <QString>

// A failure of the broker connection, sorted by what the connection manager does about it.
struct AmqpError
{
    enum class Kind {
        // Every connection attempt of one connect failed (nothing listens, no handshake).
        ConnectionFailed,
        // The broker closed the connection (connection.close), e.g. 320 CONNECTION_FORCED.
        Connection,
        // The broker closed a channel (channel.close), or an operation used a closed channel.
        Channel,
        // Channel closes for a missing exchange and a missing queue (404 NOT_FOUND).
        ExchangeNotFound,
        QueueNotFound,
        // The socket was lost after the handshake, or the broker refused the login.
        Fatal,
        // The broker stayed silent longer than the heartbeat limit.
        HeartbeatFailed,
        // Anything else (a close asked for by the program while connecting, ...).
        Other,
    };

    Kind kind = Kind::Other;
    QString message;
    // The broker's reply code when it closed the connection or channel, 0 otherwise.
    int replyCode = 0;

    static AmqpError make(Kind kind, const QString &message, int replyCode = 0);

    // The kinds that put the connection itself in doubt: the manager reconnects on them.
    bool isConnectionLevel() const;
    static QString kindName(Kind kind);
    // "AmqpConnectionClosed(320): CONNECTION_FORCED - ..." ; never carries credentials.
    QString toString() const;
};

Q_DECLARE_METATYPE(AmqpError)
