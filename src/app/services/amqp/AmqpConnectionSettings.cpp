/*
 * Reads a broker port from text and renders the settings as one diagnostic line.
 */
#include "AmqpConnectionSettings.h"

int AmqpConnectionSettings::portFromText(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // " 5673 " gives 5673; "0", "70000", "abc" and an empty text give the default.
    if (!ok || port < 1 || port > 65535)
        return kDefaultPort;
    return port;
}

QString AmqpConnectionSettings::describe() const
{
    // Each arg() fills the lowest placeholder left, so the calls must follow the numbering.
    return QStringLiteral("host[%1] port[%2] vhost[%3] user[%4] name[%5] attempts[%6] "
                          "attemptDelayMs[%7] maxChannels[%8] maxFrame[%9] heartbeat[%10] "
                          "missedHeartbeats[%11]")
        .arg(host)
        .arg(port)
        .arg(vhost, user, connectionName)
        .arg(connectionAttempts)
        .arg(attemptDelayMs)
        .arg(maxChannels)
        .arg(maxFrameSize)
        .arg(heartbeatSeconds)
        .arg(missedHeartbeats);
}
