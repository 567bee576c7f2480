#include "DesignConfigModernOptional.h"

namespace {
struct ColorRow
{
    const char *key;
    QRgb builtIn;
    QRgb light;
    QRgb dark;
};

// RRGGBB, all opaque: the built-in value, then the light and dark presets.
const ColorRow kColors[] = {
    { "basic_1", 0xF0F0F0, 0xF0F0F0, 0x202020 },  { "basic_2", 0xD0D0D0, 0xD0D0D0, 0xD0D0D0 },
    { "basic_3", 0x202020, 0x202020, 0xF0F0F0 },  { "plain_1", 0x000000, 0x000000, 0xFFFFFF },
    { "general", 0xFF6060, 0xFF6060, 0x490606 },  { "secondary", 0xFFDC60, 0xFFDC60, 0xCB552A },
    { "tertiary", 0xFFEEB1, 0xFFEEB1, 0xFFEEB1 }, { "dark_1", 0x583030, 0x583030, 0xA34522 },
    { "green", 0x00740C, 0x00740C, 0x00740C },    { "error", 0x7F0000, 0x7F0000, 0xFF4343 },
    { "success", 0x027F00, 0x027F00, 0x037F00 },  { "process", 0x5F4E11, 0xD8B845, 0xAB900A },
    { "hint", 0xFFF1DC, 0xFFF1DC, 0x981F1F },
};

DesignConfigModernOptional preset(QRgb ColorRow::*column)
{
    DesignConfigModernOptional block;
    for (auto it = DesignConfigModernOptional::builtInStyles().begin();
         it != DesignConfigModernOptional::builtInStyles().end(); ++it)
        block.setStyle(it.key(), it.value());
    for (const ColorRow &row : kColors)
        block.setColor(QString::fromLatin1(row.key), QColor::fromRgb(0xff000000u | (row.*column)));
    return block;
}
} // namespace

const QStringList &DesignConfigModernOptional::kStyleKeys()
{
    static const QStringList keys
        = { QStringLiteral("small"), QStringLiteral("small_2"), QStringLiteral("medium"),
            QStringLiteral("name"),  QStringLiteral("basic"),   QStringLiteral("big") };
    return keys;
}

const QStringList &DesignConfigModernOptional::kColorKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const ColorRow &row : kColors)
            list.append(QString::fromLatin1(row.key));
        return list;
    }();
    return keys;
}

const QHash<QString, TextStyle> &DesignConfigModernOptional::builtInStyles()
{
    static const QHash<QString, TextStyle> styles = {
        { QStringLiteral("small"),
          TextStyle::make(QStringLiteral("Pragmatica"), 12, 0.48, 1.25, 550, 90) },
        { QStringLiteral("small_2"),
          TextStyle::make(QStringLiteral("Pragmatica"), 14, 0.56, 15.0 / 14.0, 650, 80) },
        { QStringLiteral("medium"),
          TextStyle::make(QStringLiteral("Pragmatica"), 20, 0.8, 1.0, 650, 80) },
        { QStringLiteral("name"),
          TextStyle::make(QStringLiteral("Pragmatica"), 42, std::nullopt, 40.0 / 42.0, 800, 60) },
        { QStringLiteral("basic"),
          TextStyle::make(QStringLiteral("Pragmatica"), 60, std::nullopt, 50.0 / 60.0, 800, 60) },
        { QStringLiteral("big"),
          TextStyle::make(QStringLiteral("Pragmatica"), 100, -1.0, 0.8, 760, 55) },
    };
    return styles;
}

const QHash<QString, QColor> &DesignConfigModernOptional::builtInColors()
{
    static const QHash<QString, QColor> colors = [] {
        QHash<QString, QColor> map;
        for (const ColorRow &row : kColors)
            map.insert(QString::fromLatin1(row.key), QColor::fromRgb(0xff000000u | row.builtIn));
        return map;
    }();
    return colors;
}

DesignConfigModernOptional DesignConfigModernOptional::fromJson(const JsonReader &json)
{
    DesignConfigModernOptional block;
    block.readBlock(json);
    return block;
}

DesignConfigModernOptional DesignConfigModernOptional::light()
{
    return preset(&ColorRow::light);
}

DesignConfigModernOptional DesignConfigModernOptional::dark()
{
    return preset(&ColorRow::dark);
}

DesignConfigModernOptional
DesignConfigModernOptional::copyWithFontStyle(const std::optional<FontStyles> &styles) const
{
    if (!styles)
        return *this;
    return fromJson(JsonReader(overlay(toJson(), styles->toJson())));
}

DesignConfigModernOptional
DesignConfigModernOptional::copyWithColorStyle(const std::optional<ColorStyles> &styles) const
{
    if (!styles)
        return *this;
    return fromJson(JsonReader(overlay(toJson(), styles->toJson())));
}
