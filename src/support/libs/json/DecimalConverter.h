#pragma once

#include "Decimal.h"

#include <QJsonValue>
#include <QString>

// Reads and writes the exact decimals of the records.
class DecimalConverter
{
public:
    // Null or absent: 0; a whole JSON number: that number exactly; any other number or a
    // string: its text parsed as a decimal. Throws std::invalid_argument otherwise.
    static Decimal fromJson(const QJsonValue &value);
    // The canonical decimal text.
    static QString toJson(const Decimal &value) { return value.toString(); }
};
