/*
 * Adds the null case around TextStyleConverter: null or absent becomes nullopt, and nullopt is
 * written as null.
 */
#include "TextStyleConverterNullable.h"

#include "TextStyleConverter.h"

std::optional<TextStyle> TextStyleConverterNullable::fromJson(const QJsonValue &value,
                                                              const QString &path)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isObject())
        JsonReader::fail(path, QStringLiteral("expected a text style object"), value);
    // The path goes into the new reader so that errors inside the style name their full position.
    return TextStyleConverter::fromJson(JsonReader(value.toObject(), path));
}

OrderedJson TextStyleConverterNullable::toJson(const std::optional<TextStyle> &style)
{
    if (!style)
        return nullptr;
    return TextStyleConverter::toJson(*style);
}
