#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

// The JSON value every record writes: objects keep their keys in insertion order, which
// fixes the text of stored records, log lines and equality by JSON text.
using OrderedJson = nlohmann::ordered_json;

namespace JsonText {

inline OrderedJson str(const QString &text)
{
    return OrderedJson(text.toStdString());
}

inline OrderedJson strings(const QStringList &list)
{
    OrderedJson array = OrderedJson::array();
    for (const QString &s : list)
        array.push_back(s.toStdString());
    return array;
}

// Compact text; invalid UTF-8 (which a QString never yields) is replaced, never thrown.
inline QString dump(const OrderedJson &json)
{
    return QString::fromStdString(json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

inline QByteArray dumpBytes(const OrderedJson &json)
{
    return QByteArray::fromStdString(
        json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

} // namespace JsonText
