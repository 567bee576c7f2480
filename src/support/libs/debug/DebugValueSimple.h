/*
 * Holds one named text, a leaf among the debug values, and answers filters from its name or that
 * text.
 */
#pragma once

#include "DebugValue.h"

// A value shown as "name: value".
class DebugValueSimple : public DebugValue
{
public:
    DebugValueSimple(QString name, QString value)
        : DebugValue(std::move(name))
        , m_value(std::move(value))
    {
    }

    const QString &value() const { return m_value; }
    bool isList() const override { return false; }
    bool containsText(const QString &filter) const override
    {
        return filter.isEmpty() || textContains(name(), filter) || textContains(m_value, filter);
    }
    QString toFilteredText(const QString &filter) const override
    {
        // A miss gives an empty text; name "id" with value "7" and filter "ID" gives "id: 7".
        return containsText(filter) ? name() + QStringLiteral(": ") + m_value : QString();
    }

private:
    QString m_value;
};
