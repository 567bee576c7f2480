/*
 * Supplies the fixed data of the modern variant: its style and colour keys, its built-in values
 * and its two theme presets. One colour table feeds the colour keys, the built-in colours and both
 * presets, so a colour added there reaches them all. Text styles are split between a key list and
 * a hash, which have to name the same keys. The lists and hashes are built once, on first use, and
 * handed out by reference.
 */
#include "DesignConfigModernOptional.h"

namespace {
// RRGGBB: the built-in value, then the light and dark presets.
const DesignConfigModernOptional::ColorRow kModernColors[] = {
    { "basic_1", 0xF0F0F0, 0xF0F0F0, 0x202020 },  { "basic_2", 0xD0D0D0, 0xD0D0D0, 0xD0D0D0 },
    { "basic_3", 0x202020, 0x202020, 0xF0F0F0 },  { "plain_1", 0x000000, 0x000000, 0xFFFFFF },
    { "general", 0xFF6060, 0xFF6060, 0x490606 },  { "secondary", 0xFFDC60, 0xFFDC60, 0xCB552A },
    { "tertiary", 0xFFEEB1, 0xFFEEB1, 0xFFEEB1 }, { "dark_1", 0x583030, 0x583030, 0xA34522 },
    { "green", 0x00740C, 0x00740C, 0x00740C },    { "error", 0x7F0000, 0x7F0000, 0xFF4343 },
    { "success", 0x027F00, 0x027F00, 0x037F00 },  { "process", 0x5F4E11, 0xD8B845, 0xAB900A },
    { "hint", 0xFFF1DC, 0xFFF1DC, 0x981F1F },
};
} // namespace

// The order here is the order in which toJson writes the styles. A key in builtInStyles() but not
// in this list would make preset() throw, since setStyle refuses unknown keys.
const QStringList &DesignConfigModernOptional::kStyleKeys()
{
    static const QStringList keys
        = { QStringLiteral("small"), QStringLiteral("small_2"), QStringLiteral("medium"),
            QStringLiteral("name"),  QStringLiteral("basic"),   QStringLiteral("big") };
    return keys;
}

const QStringList &DesignConfigModernOptional::kColorKeys()
{
    static const QStringList keys = keysOf(kModernColors);
    return keys;
}

const QHash<QString, TextStyle> &DesignConfigModernOptional::builtInStyles()
{
    // Heights are multiples of the size, so a fraction states the line height in pixels: 15.0 /
    // 14.0 at size 14 gives 15, and 40.0 / 42.0 at size 42 gives 40. Where the spacing is
    // std::nullopt, the style has no letter spacing set, which is different from 0.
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
    static const QHash<QString, QColor> colors = builtInColorsOf(kModernColors);
    return colors;
}

// Differs from the built-in colours in "process" alone: 0xD8B845 here, 0x5F4E11 built in.
DesignConfigModernOptional DesignConfigModernOptional::light()
{
    return preset(kModernColors, &ColorRow::light);
}

DesignConfigModernOptional DesignConfigModernOptional::dark()
{
    return preset(kModernColors, &ColorRow::dark);
}
