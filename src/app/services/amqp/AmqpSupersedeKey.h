#pragma once

#include <QString>
#include <optional>

// What the delivery hand-over needs to know to drop a message that a newer one makes
// pointless: messages of the same non-empty group replace each other whole, and a newer
// one supersedes an older one when both carry a creation time and the newer's is not
// earlier. An empty group is never dropped.
struct AmqpSupersedeKey
{
    QString group;
    std::optional<qint64> createdAtMicros;

    bool supersedes(const AmqpSupersedeKey &older) const
    {
        return !group.isEmpty() && group == older.group && createdAtMicros && older.createdAtMicros
            && *createdAtMicros >= *older.createdAtMicros;
    }
};
