/*
 * Maps a JSON value to true, false or not set by its type, leaving the choice of a default to the
 * caller.
 */
#include "LooseBool.h"

#include <QString>

std::optional<bool> LooseBool::asBool(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        // Exact comparison: 2 or 0.5 is not set rather than true.
        if (value.toDouble() == 1)
            return true;
        if (value.toDouble() == 0)
            return false;
        return std::nullopt;
    case QJsonValue::String: {
        // Case is folded but blanks are not trimmed, so " true" is not set.
        const QString text = value.toString().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1")
            || text == QLatin1String("yes") || text == QLatin1String("on"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0")
            || text == QLatin1String("no") || text == QLatin1String("off"))
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}
