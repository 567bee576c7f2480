/*
 * Groups named values so that filtering and text output recurse through the DebugValue interface,
 * including lists inside lists.
 */
#pragma once

#include "DebugValue.h"

#include <QList>

// A list or map, named with its count ("ids  [ 2 ]", "order  { 1 }").
class DebugValueList : public DebugValue
{
public:
    DebugValueList(QString name, QList<DebugValuePtr> values)
        : DebugValue(std::move(name))
        , m_values(std::move(values))
    {
    }

    const QList<DebugValuePtr> &values() const { return m_values; }
    bool isList() const override { return true; }
    bool containsText(const QString &filter) const override
    {
        // A hit on the list's own name settles it without asking the children.
        if (filter.isEmpty() || textContains(name(), filter))
            return true;
        for (const DebugValuePtr &value : m_values)
            if (value->containsText(filter))
                return true;
        return false;
    }
    QString toFilteredText(const QString &filter) const override
    {
        if (m_values.isEmpty())
            return QString();
        QString text = name() + QLatin1Char(':');
        // The filter is left to the children, so the heading of a non-empty list is written
        // whether or not anything matches.
        for (const DebugValuePtr &value : m_values)
            text += QLatin1Char('\n') + value->toFilteredText(filter);
        return text;
    }

private:
    QList<DebugValuePtr> m_values;
};
