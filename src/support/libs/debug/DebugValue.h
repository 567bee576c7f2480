#pragma once

#include <QString>
#include <memory>

// One named value of the debug data: a simple text or a list of further values.
class DebugValue
{
public:
    explicit DebugValue(QString name)
        : m_name(std::move(name))
    {
    }
    virtual ~DebugValue() = default;

    const QString &name() const { return m_name; }
    virtual bool isList() const = 0;
    // Case-insensitive; an empty filter matches everything.
    virtual bool containsText(const QString &filter) const = 0;
    virtual QString toFilteredText(const QString &filter) const = 0;

    static bool textContains(const QString &text, const QString &filter)
    {
        return text.contains(filter, Qt::CaseInsensitive);
    }

private:
    QString m_name;
};

using DebugValuePtr = std::shared_ptr<const DebugValue>;
