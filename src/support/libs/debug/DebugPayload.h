#pragma once

#include "DebugItem.h"
#include "JsonSerializableModel.h"
#include "OrderedJson.h"

#include <QList>
#include <QString>
#include <QVariant>

// A titled snapshot of a view's data for the debug tools: named values (texts, numbers,
// lists, maps, JSON records) in the order they were put.
class DebugPayload
{
public:
    DebugPayload() = default;
    explicit DebugPayload(QString title)
        : m_title(std::move(title))
    {
    }

    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // Adds or replaces the item `name` (a replaced item keeps its place).
    void put(const QString &name, const OrderedJson &value);
    void put(const QString &name, const QVariant &value);
    void put(const QString &name, const JsonSerializableModel &record);
    void putNull(const QString &name);

    const QList<DebugItem> &getItems() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }
    QString toFilteredText(const QString &filter) const;

    // {"title": ..., "entries": [{"key": ..., "value": ...}]} as views hand it over; a text
    // value holding a JSON object or array is read as that JSON so it shows as a tree.
    static DebugPayload fromVariant(const QVariantMap &map);

    static DebugValuePtr parseValue(const QString &name, const OrderedJson &value);
    static DebugValuePtr parseVariant(const QString &name, const QVariant &value);

private:
    void putValue(const QString &name, const DebugValuePtr &value);

    QString m_title;
    QList<DebugItem> m_items;
};
