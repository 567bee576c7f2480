#pragma once

#include "DebugValue.h"

#include <QList>

// One named entry of a debug payload and its values.
class DebugItem
{
public:
    DebugItem() = default;
    DebugItem(QString name, QList<DebugValuePtr> values)
        : m_name(std::move(name))
        , m_values(std::move(values))
    {
    }

    const QString &name() const { return m_name; }
    const QList<DebugValuePtr> &values() const { return m_values; }

    // Every value when the filter is empty or in the item's name, else the matching ones.
    QList<DebugValuePtr> getFilteredValues(const QString &filter) const
    {
        if (filter.isEmpty() || DebugValue::textContains(m_name, filter))
            return m_values;
        QList<DebugValuePtr> matching;
        for (const DebugValuePtr &value : m_values)
            if (value->containsText(filter))
                matching << value;
        return matching;
    }

private:
    QString m_name;
    QList<DebugValuePtr> m_values;
};
