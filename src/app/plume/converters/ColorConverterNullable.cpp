/*
 * Reads an optional colour from JSON and writes it back in one fixed spelling, so the text may
 * change on a round trip while the colour stays.
 */
#include "ColorConverterNullable.h"

#include "JsonReadError.h"
#include "JsonReader.h"
#include "ToolsMapper.h"

std::optional<QColor> ColorConverterNullable::fromJson(const QJsonValue &value, const QString &path)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        JsonReader::fail(path, QStringLiteral("expected a colour string"), value);
    try {
        return ToolsMapper::asColor(value.toString());
    } catch (const std::invalid_argument &) {
        // Rethrown as JsonReadError because the mapper's exception does not carry the JSON path.
        throw JsonReadError(
            path, QStringLiteral("not a hexadecimal colour: \"%1\"").arg(value.toString()));
    }
}

OrderedJson ColorConverterNullable::toJson(const std::optional<QColor> &color)
{
    if (!color)
        return nullptr;
    return JsonText::str(toText(*color));
}

QString ColorConverterNullable::toText(const QColor &color)
{
    // Padding to 8 digits keeps leading zeros of the alpha: opaque red gives "#ffff0000", fully
    // transparent black "#00000000".
    return QLatin1Char('#')
        + QStringLiteral("%1").arg(quint32(color.rgba()), 8, 16, QLatin1Char('0')).toLower();
}
