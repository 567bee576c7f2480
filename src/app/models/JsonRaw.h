#pragma once

#include "OrderedJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

// Writes JSON that a record holds unread (raw objects, lists and values) in the records' form:
// null and absent become null, whole numbers stay whole. The design layer writes its loose
// values through it too.
class JsonRaw
{
public:
    static OrderedJson toOrdered(const QJsonValue &value);
    static OrderedJson toOrdered(const QJsonObject &object);
    static OrderedJson toOrdered(const QJsonArray &array);
};
