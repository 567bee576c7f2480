#pragma once

#include <QList>
#include <QString>
#include <optional>

// The kinds of a rich-text piece: plain text, a promo code, the accent kinds and the colour
// highlights (each named after the palette colour drawn behind it).
enum class TextItemType {
    text,
    promocode,
    accent,
    url,
    email,
    plain_1,
    plain_2,
    basic_1,
    basic_2,
    basic_3,
    dark_1,
    dark_2,
    superdark,
    light,
    general,
    generalV2,
    secondary,
    secondaryV2,
    tertiary,
    green,
    error,
    success,
    hint,
};

class TextItemTypes
{
public:
    // The eighteen colour kinds in declaration order.
    static const QList<TextItemType> &colors();
    static bool isColor(TextItemType type);
    // "text", "promocode", "plain_1", "generalV2"...
    static QString name(TextItemType type);
    static std::optional<TextItemType> fromName(const QString &name);
    // The palette key of a colour kind ("general_v2" for generalV2); empty for the others.
    static QString colorKey(TextItemType type);
};

// One piece of a marked-up text.
struct TextItem
{
    QString text;
    TextItemType type = TextItemType::text;
    QString args;
    bool flag = false;

    // "TextItem(text[...] type[TextItemType.promocode] args[...])".
    QString toString() const;
    bool operator==(const TextItem &) const = default;
};
