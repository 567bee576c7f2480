#pragma once

#include "OrderedJson.h"

#include <QJsonValue>
#include <optional>

// Numbers of the design record: a JSON number or a text holding one (blanks ignored); a value
// that does not read as a number is "not set", never an error. Written as a JSON number.
class DoubleNullableStringConverter
{
public:
    static std::optional<double> fromJson(const QJsonValue &value);
    static OrderedJson toJson(const std::optional<double> &value);
};
