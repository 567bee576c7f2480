#pragma once

#include "OrderedJson.h"

#include <QColor>
#include <QJsonValue>
#include <QString>
#include <optional>

// Colours of the design record: "RRGGBB" or "AARRGGBB", either case, "#" optional; null is
// "not set". Written as "#" + 8 lowercase hexadecimal digits, alpha first.
class ColorConverterNullable
{
public:
    // Throws JsonReadError naming `path` for a non-string or a text that is not hexadecimal.
    static std::optional<QColor> fromJson(const QJsonValue &value, const QString &path = {});
    static OrderedJson toJson(const std::optional<QColor> &color);
    static QString toText(const QColor &color);
};
