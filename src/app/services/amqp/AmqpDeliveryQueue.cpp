/*
 * Hands messages from the worker thread to the UI thread through a mutex-guarded queue with a
 * capacity. A full queue first tries to drop one waiting message that a later one supersedes, and
 * refuses the new entry only if there is none. The reader empties the queue in one step and can
 * skip superseded messages on the way. Both ways of dropping let the superseding message absorb
 * the older one and add to the same counter.
 */
#include "AmqpDeliveryQueue.h"

#include <QHash>
#include <algorithm>
#include <vector>

// A capacity of zero or less becomes 1, so an empty queue accepts a push.
AmqpDeliveryQueue::AmqpDeliveryQueue(int capacity, KeyFunction keyOf)
    : m_capacity(std::max(1, capacity))
    , m_keyOf(std::move(keyOf))
{
}

AmqpDeliveryQueue::Push AmqpDeliveryQueue::push(Entry entry)
{
    std::lock_guard lock(m_mutex);
    if (int(m_entries.size()) >= m_capacity && !dropOneSuperseded(entry))
        return Push::Full;
    // Tested after a possible drop: with capacity 1, an entry that supersedes the only waiting one
    // empties the queue first and gets AcceptedFirst.
    const bool first = m_entries.empty();
    m_entries.push_back(std::move(entry));
    m_highWater = std::max(m_highWater, int(m_entries.size()));
    return first ? Push::AcceptedFirst : Push::Accepted;
}

AmqpDeliveryQueue::Push AmqpDeliveryQueue::forcePush(Entry entry)
{
    // Capacity is not checked here, so the size and the high-water mark can rise above it.
    std::lock_guard lock(m_mutex);
    const bool first = m_entries.empty();
    m_entries.push_back(std::move(entry));
    m_highWater = std::max(m_highWater, int(m_entries.size()));
    return first ? Push::AcceptedFirst : Push::Accepted;
}

void AmqpDeliveryQueue::prepareKey(Entry &entry) const
{
    if (!m_keyOf || entry.key)
        return;
    {
        // The lock covers only the emptiness test; the key function then runs on the body without
        // holding up the other thread. With nothing waiting there is nothing to supersede, so the
        // key is left for keyOf() to compute if a full queue needs it.
        std::lock_guard lock(m_mutex);
        if (m_entries.empty())
            return;
    }
    entry.key = m_keyOf(entry.message.body);
}

std::deque<AmqpDeliveryQueue::Entry> AmqpDeliveryQueue::takeAll()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_entries, {});
}

std::deque<AmqpDeliveryQueue::Entry> AmqpDeliveryQueue::takeAllSkippingSuperseded()
{
    std::lock_guard lock(m_mutex);
    std::deque<Entry> taken = std::exchange(m_entries, {});
    // Newest first: per group, the later message with the latest stamp; an older one it
    // supersedes is skipped and counted on it (that one is never skipped itself).
    QHash<QString, Entry *> latest;
    std::vector<bool> skipped(taken.size(), false);
    quint64 skips = 0;
    // The index is tested before it is decremented, so the unsigned counter reaches 0 and stops
    // without wrapping. Entries without a key, group or creation stamp are kept and take no part
    // in the comparison.
    for (size_t i = taken.size(); i-- > 0;) {
        Entry &older = taken[i];
        if (!older.key || older.key->group.isEmpty() || !older.key->createdAtMicros)
            continue;
        const auto it = latest.find(older.key->group);
        if (it == latest.end()) {
            // The pointers refer into taken, which is not resized or moved from until this loop is
            // over. If A1, A2 and A3 share a group and A3 supersedes both others, A3 is entered
            // first, then absorbs A2 and A1, and only A3 is kept.
            latest.insert(older.key->group, &older);
        } else if ((*it)->key->supersedes(*older.key)) {
            (*it)->message.absorbSuperseded(older.message, false);
            skipped[i] = true;
            ++skips;
        } else {
            *it = &older;
        }
    }
    if (skips == 0)
        return taken;
    m_superseded += skips;
    std::deque<Entry> kept;
    for (size_t i = 0; i < taken.size(); ++i) {
        if (!skipped[i])
            kept.push_back(std::move(taken[i]));
    }
    return kept;
}

int AmqpDeliveryQueue::size() const
{
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

quint64 AmqpDeliveryQueue::superseded() const
{
    std::lock_guard lock(m_mutex);
    return m_superseded;
}

int AmqpDeliveryQueue::highWater() const
{
    std::lock_guard lock(m_mutex);
    return m_highWater;
}

const AmqpSupersedeKey &AmqpDeliveryQueue::keyOf(Entry &entry)
{
    // Computed at most once per entry and stored in it, so repeated searches of a full queue do
    // not run the key function on the same body again.
    if (!entry.key)
        entry.key = m_keyOf ? m_keyOf(entry.message.body) : AmqpSupersedeKey();
    return *entry.key;
}

// Drops the oldest waiting message that a later one (waiting, or the incoming one)
// supersedes; the later one carries the count on.
bool AmqpDeliveryQueue::dropOneSuperseded(Entry &incoming)
{
    if (!m_keyOf)
        return false;
    const qsizetype count = qsizetype(m_entries.size());
    // With A1, B1, A2 waiting and B2 incoming, where each 2 supersedes its 1, A1 goes first and A2
    // absorbs it; B1 stays. One free place is enough, so the search ends there.
    for (qsizetype older = 0; older < count; ++older) {
        const AmqpSupersedeKey &olderKey = keyOf(m_entries[size_t(older)]);
        if (olderKey.group.isEmpty())
            continue;
        Entry *newer = nullptr;
        for (qsizetype later = older + 1; later < count && !newer; ++later) {
            if (keyOf(m_entries[size_t(later)]).supersedes(olderKey))
                newer = &m_entries[size_t(later)];
        }
        if (!newer && keyOf(incoming).supersedes(olderKey))
            newer = &incoming;
        if (!newer)
            continue;
        // Absorbed before erasing, because erase() invalidates pointers and references into the
        // deque, including newer and olderKey.
        newer->message.absorbSuperseded(m_entries[size_t(older)].message, true);
        m_entries.erase(m_entries.begin() + older);
        ++m_superseded;
        return true;
    }
    return false;
}
