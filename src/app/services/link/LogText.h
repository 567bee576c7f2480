#pragma once

#include <QString>
#include <optional>

// How log lines write values that may be absent: "null" for none.
namespace LogText {

inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

inline QString orNull(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

inline QString boolOrNull(const std::optional<bool> &value)
{
    return value ? boolText(*value) : QStringLiteral("null");
}

} // namespace LogText
