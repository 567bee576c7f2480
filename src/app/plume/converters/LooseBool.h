#pragma once

#include <QJsonValue>
#include <optional>

// The loose reading of a flag: a boolean as is; the number 1 / 0; the texts "true", "1",
// "yes", "on" / "false", "0", "no", "off" in any case; anything else is not set.
class LooseBool
{
public:
    static std::optional<bool> asBool(const QJsonValue &value);
};
