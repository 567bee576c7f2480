/*
 * Copies a Qt JSON tree into OrderedJson by recursion: the value overload picks the target by type
 * and calls the object and array overloads, which call it again for their elements.
 */
#include "JsonRaw.h"

#include <limits>

OrderedJson JsonRaw::toOrdered(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return nullptr;
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // Whole numbers stay whole in the text ("3", not "3.0").
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        // The minimum doubles as the "not whole" mark, so 2.5 falls through to the double below,
        // as does the minimum itself.
        if (whole != std::numeric_limits<qint64>::min() && double(whole) == value.toDouble())
            return whole;
        return value.toDouble();
    }
    case QJsonValue::String:
        return JsonText::str(value.toString());
    case QJsonValue::Array:
        return toOrdered(value.toArray());
    case QJsonValue::Object:
        return toOrdered(value.toObject());
    }
    return nullptr;
}

OrderedJson JsonRaw::toOrdered(const QJsonObject &object)
{
    // Starting from an explicit object keeps an empty one as {} instead of null.
    OrderedJson json = OrderedJson::object();
    // Members follow QJsonObject's sorted keys, not the order of the source text.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        json[it.key().toStdString()] = toOrdered(it.value());
    return json;
}

OrderedJson JsonRaw::toOrdered(const QJsonArray &array)
{
    OrderedJson json = OrderedJson::array();
    for (const QJsonValue &element : array)
        json.push_back(toOrdered(element));
    return json;
}
