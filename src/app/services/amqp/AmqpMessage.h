#pragma once

#include <QByteArray>
#include <QList>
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
    // The bodies of the latest of those, newest first, at most kMaxFallbacks: should the
    // listener refuse this one (from the future, say), the newest of them that passes is
    // shown instead, so a valid context is never lost to one that is then refused.
    static constexpr int kMaxFallbacks = 4;
    QList<QByteArray> supersededBodies;

    // Takes `older` (which this one supersedes) and its own fallbacks as fallbacks.
    // `olderIsNewest`: whether `older` is newer than the fallbacks this one holds already
    // (the full queue drops its oldest first; the drain goes from the newest back).
    void absorbSuperseded(AmqpMessage &older, bool olderIsNewest)
    {
        supersededBefore += older.supersededBefore + 1;
        QList<QByteArray> theirs;
        theirs.append(std::move(older.body));
        theirs.append(std::move(older.supersededBodies));
        QList<QByteArray> merged = olderIsNewest ? std::move(theirs) : supersededBodies;
        merged.append(olderIsNewest ? supersededBodies : std::move(theirs));
        if (merged.size() > kMaxFallbacks)
            merged.resize(kMaxFallbacks);
        supersededBodies = std::move(merged);
        older.supersededBodies.clear();
    }
};

Q_DECLARE_METATYPE(AmqpMessage)
