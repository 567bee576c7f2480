/*
 * Delegates lenient reading to ToolsMapper and writes an unset number as JSON null, not as 0.
 */
#include "DoubleNullableStringConverter.h"

#include "ToolsMapper.h"

std::optional<double> DoubleNullableStringConverter::fromJson(const QJsonValue &value)
{
    return ToolsMapper::asDoubleNullable(value);
}

OrderedJson DoubleNullableStringConverter::toJson(const std::optional<double> &value)
{
    if (!value)
        return nullptr;
    return *value;
}
