/*
 * Turns one JSON value into a Decimal, choosing the route by the value's type. Whole numbers are
 * taken over directly, other numbers go through Decimal::fromDouble and strings through
 * Decimal::parse. Failures throw std::invalid_argument with a reason but no JSON path, which
 * JsonReader::decimal catches and completes.
 */
#include "DecimalConverter.h"

#include <cmath>
#include <stdexcept>

Decimal DecimalConverter::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return Decimal();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers the parser kept exactly (up to 64 bits) are taken as they are.
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        // The minimum stands for "no exact whole number", so 12.5 fails this test and goes on to
        // fromDouble.
        if (whole != std::numeric_limits<qint64>::min() && double(whole) == d)
            return Decimal(static_cast<long long>(whole));
        if (const std::optional<Decimal> parsed = Decimal::fromDouble(d))
            return *parsed;
        throw std::invalid_argument("not a finite number");
    }
    case QJsonValue::String: {
        if (const std::optional<Decimal> parsed = Decimal::parse(value.toString()))
            return *parsed;
        // Quotes at most 64 characters, so a long text cannot swell the message.
        throw std::invalid_argument("not a decimal number: \""
                                    + value.toString().left(64).toStdString() + "\"");
    }
    case QJsonValue::Bool:
        throw std::invalid_argument(value.toBool() ? "not a decimal number: true"
                                                   : "not a decimal number: false");
    case QJsonValue::Array:
        throw std::invalid_argument("not a decimal number: a list");
    case QJsonValue::Object:
        throw std::invalid_argument("not a decimal number: an object");
    }
    throw std::invalid_argument("not a decimal number");
}
