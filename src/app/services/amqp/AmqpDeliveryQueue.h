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
//
// Messages that wait at all wait for the UI: the worker works out their keys before pushing
// (prepareKey), and the UI thread's drain (takeAllSkippingSuperseded) skips those a later
// waiting one supersedes, counted the same way, so a lagging UI reads, filters and shows only
// the newest context of an order instead of every step on the way to it.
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

    // Worker thread, before push, outside the lock: works out the key of a message that will
    // wait behind others (the queue is not empty), so the drain can skip it once superseded.
    void prepareKey(Entry &entry) const;
    // Worker thread.
    Push push(Entry entry);
    // Accepts over the bound (a message already taken off a connection that is going away).
    Push forcePush(Entry entry);

    // UI thread: everything waiting, oldest first.
    std::deque<Entry> takeAll();
    // UI thread: everything waiting, oldest first, without the messages that a later waiting
    // one supersedes (only keys already worked out count; none is worked out here). Each
    // skipped message is counted on the one that superseded it and in superseded().
    std::deque<Entry> takeAllSkippingSuperseded();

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
