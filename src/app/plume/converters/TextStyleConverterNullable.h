#pragma once

#include "OrderedJson.h"
#include "TextStyle.h"

#include <QJsonValue>
#include <QString>
#include <optional>

// A text style or null. A value that is neither an object nor null fails the read.
class TextStyleConverterNullable
{
public:
    static std::optional<TextStyle> fromJson(const QJsonValue &value, const QString &path = {});
    static OrderedJson toJson(const std::optional<TextStyle> &style);
};
