#pragma once

#include "AmqpSupersedeKey.h"

#include <QByteArray>
#include <QString>
#include <functional>

// How to reach the broker and how the connection is tuned. The defaults are the program's
// values; tests shorten the waits. The password never appears in describe() or any log line.
struct AmqpConnectionSettings
{
    static constexpr int kDefaultPort = 5672;

    QString host = QStringLiteral("127.0.0.1");
    int port = kDefaultPort;
    QString vhost = QStringLiteral("/");
    // PLAIN authentication.
    QString user;
    QString password;

    // One connect tries this many times, waiting between attempts.
    int connectionAttempts = 5;
    int attemptDelayMs = 1500;

    // Sent as the "connection_name" client property (the manager adds its random prefix).
    QString connectionName = QStringLiteral("guest-screen-app");

    // Tuning: 0 = no channel limit.
    int maxChannels = 0;
    int maxFrameSize = 4096;
    int heartbeatSeconds = 5;
    // rabbitmq-c declares the connection dead after two silent heartbeat periods; the value
    // is kept for the record and for describe().
    int missedHeartbeats = 3;

    // Bounds on every blocking step of the worker thread.
    int socketTimeoutMs = 5000;
    int handshakeTimeoutMs = 5000;
    int rpcTimeoutMs = 10000;

    // The hand-over of deliveries to the UI thread (AmqpDeliveryQueue): how many may wait,
    // and how to tell that a newer message makes an older one pointless (called on the
    // worker thread; empty: nothing is ever dropped).
    int deliveryQueueCapacity = 256;
    std::function<AmqpSupersedeKey(const QByteArray &body)> supersedeKey;

    // A port text that is a whole number in 1..65535 gives that port, anything else 5672.
    static int portFromText(const QString &text);

    // host, port, vhost, user and tuning, for diagnostics; without the password.
    QString describe() const;
};
