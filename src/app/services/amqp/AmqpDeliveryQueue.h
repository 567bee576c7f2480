#pragma once

#include "AmqpMessage.h"
#include "AmqpSupersedeKey.h"

#include <QByteArray>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// The bounded hand-over of deliveries from the worker thread to the UI thread. The worker
// pushes, the UI thread takes everything at once; only the push that finds the queue empty
// asks for a drain, so a burst costs one queued event, not one per message.
//
// Bound: at most `capacity` messages wait (256 in the program). When the UI lags and the
// queue is full, the oldest message superseded by a later one (see AmqpSupersedeKey) is
// dropped and counted on the message that superseded it (AmqpMessage::supersededBefore), so
// the listener counts every drop and the newest message of a group is never the one dropped.
// When nothing can be dropped the push is refused and the worker stops reading the socket
// until the UI has drained (the broker's own flow control takes over).
class AmqpDeliveryQueue
{
public:
    static constexpr int kCapacity = 256;

    using KeyFunction = std::function<AmqpSupersedeKey(const QByteArray &body)>;

    struct Entry
    {
        int generation = 0;
        int channel = 0;
        AmqpMessage message;
        // Worked out only once the queue is full (the worker thread has time then).
        std::optional<AmqpSupersedeKey> key;
    };

    enum class Push {
        AcceptedFirst, // the queue was empty: ask the UI thread for a drain
        Accepted,
        Full, // refused; push again later
    };

    explicit AmqpDeliveryQueue(int capacity = kCapacity, KeyFunction keyOf = {});

    // Worker thread.
    Push push(Entry entry);
    // Accepts over the bound (a message already taken off a connection that is going away).
    Push forcePush(Entry entry);

    // UI thread: everything waiting, oldest first.
    std::deque<Entry> takeAll();

    int capacity() const { return m_capacity; }
    int size() const;
    // Messages dropped as superseded, and the most that ever waited, since creation.
    quint64 superseded() const;
    int highWater() const;

private:
    bool dropOneSuperseded(Entry &incoming);
    const AmqpSupersedeKey &keyOf(Entry &entry);

    const int m_capacity;
    const KeyFunction m_keyOf;
    mutable std::mutex m_mutex;
    std::deque<Entry> m_entries;
    quint64 m_superseded = 0;
    int m_highWater = 0;
};
