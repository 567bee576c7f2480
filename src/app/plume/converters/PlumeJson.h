#pragma once

#include "OrderedJson.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// Bridges between the two JSON forms of the design layer: records are read from QJson
// (typed reads with paths) and written as ordered JSON (fixed key order); the layered design
// build works on ordered JSON and reads the result back.
class PlumeJson
{
public:
    // Through the JSON text, so the result shares nothing with the source.
    static QJsonValue toQt(const OrderedJson &json);
    // Throws JsonReadError when the value is not an object.
    static QJsonObject toQtObject(const OrderedJson &json);
    static OrderedJson deepCopy(const OrderedJson &json);

    // Shallow, first wins: each top-level key comes whole from the first layer that has it.
    static OrderedJson mergeFirstWins(const QList<OrderedJson> &layers);

    // The object under `key`, or an empty object when it is absent or not an object.
    static OrderedJson objectAt(const OrderedJson &json, const char *key);

    // A JSON text fit for a log line: values of credential keys (passwords, API keys) are
    // masked (JsonLogMask); a text that is not JSON gets its "key": value pairs masked; a text
    // over the size or depth limit is replaced by a note of its size.
    static QString forLog(const QString &jsonText);
    static QString forLog(const OrderedJson &json);

    // Writers that leave a key out when its value is not set.
    static void putString(OrderedJson &json, const char *key, const std::optional<QString> &value);
    static void putColor(OrderedJson &json, const char *key, const std::optional<QColor> &value);
    static void putNumber(OrderedJson &json, const char *key, const std::optional<double> &value);
    // A value kept as received; null and absent are "not set".
    static void putLoose(OrderedJson &json, const char *key, const QJsonValue &value);

    static bool isSet(const QJsonValue &value) { return !value.isNull() && !value.isUndefined(); }
};
