#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// One delivery, copied out of the library's buffers on the worker thread.
struct AmqpMessage
{
    QByteArray body;
    QString exchange;
    QString routingKey;
    QString consumerTag;
    quint64 deliveryTag = 0;
    bool redelivered = false;
    // std::chrono::steady_clock time when the worker had the whole body, in nanoseconds:
    // compare with steady_clock in the UI thread to see the hand-over delay.
    qint64 receivedSteadyNs = 0;
    // Older messages dropped in the hand-over because this one superseded them (the UI
    // lagged); the listener counts them.
    int supersededBefore = 0;
};

Q_DECLARE_METATYPE(AmqpMessage)
