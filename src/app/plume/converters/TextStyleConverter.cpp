/*
 * Turns a text-style object into a TextStyle and back. Size and spacing are linked: JSON holds the
 * spacing as a percentage of the size, the style holds it as an absolute value, so each direction
 * needs both. Weight and width travel as font variation axes. The fallback family is set on
 * reading and not written back.
 */
#include "TextStyleConverter.h"

#include "DoubleNullableStringConverter.h"

using namespace Qt::StringLiterals;

QString TextStyleConverter::reduceFamily(const QString &value)
{
    // The directory part goes first, so dots in folder names do no harm: "v1.2/Inter.var.ttf"
    // becomes "Inter.var.ttf", then "Inter". A plain family name passes unchanged.
    QString family = value;
    const int slash = int(family.lastIndexOf(QLatin1Char('/')));
    if (slash >= 0)
        family = family.mid(slash + 1);
    const int dot = int(family.indexOf(QLatin1Char('.')));
    if (dot >= 0)
        family = family.left(dot);
    return family;
}

TextStyle TextStyleConverter::fromJson(const JsonReader &json)
{
    const std::optional<double> size
        = DoubleNullableStringConverter::fromJson(json.value("size"_L1));
    const std::optional<double> letterSpacing
        = DoubleNullableStringConverter::fromJson(json.value("letter_spacing"_L1));
    const std::optional<double> width
        = DoubleNullableStringConverter::fromJson(json.value("width"_L1));
    const std::optional<double> weight
        = DoubleNullableStringConverter::fromJson(json.value("weight"_L1));
    const std::optional<double> height
        = DoubleNullableStringConverter::fromJson(json.value("height"_L1));
    const QJsonValue family = json.value("font_family"_L1);
    // The family is the one mandatory key: absent, null or non-string fails the read, whereas an
    // unreadable number above is just not set.
    if (!family.isString())
        JsonReader::fail(json.pathOf("font_family"_L1), QStringLiteral("expected a string"),
                         family);

    TextStyle style;
    style.fontFamily = reduceFamily(family.toString());
    style.fontFamilyFallback = { TextStyle::kFallbackFamily };
    style.fontSize = size;
    // Size 20 with spacing 5 gives 20 * 5 / 100 = 1. Without a size the percentage has no base, so
    // the spacing stays unset.
    if (size && letterSpacing)
        style.letterSpacing = *size * *letterSpacing / 100;
    style.height = height;
    if (weight)
        style.fontVariations.append({ QStringLiteral("wght"), *weight });
    if (width)
        style.fontVariations.append({ QStringLiteral("wdth"), *width });
    return style;
}

OrderedJson TextStyleConverter::toJson(const TextStyle &style)
{
    OrderedJson json = OrderedJson::object();
    json["size"] = DoubleNullableStringConverter::toJson(style.fontSize);
    json["height"] = DoubleNullableStringConverter::toJson(style.height);
    json["font_family"] = JsonText::str(style.fontFamily);
    std::optional<double> letterSpacing;
    // The reverse of the reading formula: spacing 1 at size 20 gives 1 / 20 * 100 = 5.
    if (style.letterSpacing && style.fontSize)
        letterSpacing = *style.letterSpacing / *style.fontSize * 100;
    json["letter_spacing"] = DoubleNullableStringConverter::toJson(letterSpacing);
    // An unset axis leaves its key out, unlike size, height and letter spacing, which are written
    // as null.
    if (const std::optional<double> weight = style.axis(QStringLiteral("wght")))
        json["weight"] = *weight;
    if (const std::optional<double> width = style.axis(QStringLiteral("wdth")))
        json["width"] = *width;
    return json;
}
