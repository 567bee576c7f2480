/*
 * Supplies the classic variant's text styles and colours, with one colour table feeding the colour
 * keys, the built-in hash and the two presets. Styles need two edits instead, one in the key list
 * and one in the style hash. The lists and hashes are function-local statics, created on the first
 * call and never changed afterwards.
 */
#include "DesignConfigClassicOptional.h"

namespace {
// RRGGBB: the built-in value, then the light and dark presets.
const DesignConfigClassicOptional::ColorRow kClassicColors[] = {
    { "basic_1", 0xF8F8F8, 0x080808, 0xF8F8F8 },   { "basic_2", 0xD8D8D8, 0x303030, 0xD8D8D8 },
    { "basic_3", 0x080808, 0xF8F8F8, 0x080808 },   { "dark_1", 0x808080, 0x808080, 0x808080 },
    { "dark_2", 0x686868, 0x686868, 0x686868 },    { "superdark", 0x303030, 0xD8D8D8, 0x303030 },
    { "plain_1", 0x000000, 0xFFFFFF, 0x000000 },   { "general", 0xD1B155, 0x977C2C, 0xD1B155 },
    { "secondary", 0x625225, 0x625225, 0x625225 }, { "tertiary", 0xF4B500, 0xF4B500, 0xF4B500 },
    { "hint", 0xFFF1DC, 0xFCFCFC, 0xFFF1DC },      { "error", 0xD15555, 0xD15555, 0xD15555 },
    { "success", 0x51CF5E, 0x51CF5E, 0x51CF5E },   { "process", 0xFFDC60, 0xCD9800, 0xFFDC60 },
};
} // namespace

const QStringList &DesignConfigClassicOptional::kStyleKeys()
{
    static const QStringList keys
        = { QStringLiteral("small"), QStringLiteral("small_2"), QStringLiteral("medium"),
            QStringLiteral("name"),  QStringLiteral("basic"),   QStringLiteral("big"),
            QStringLiteral("title") };
    return keys;
}

const QStringList &DesignConfigClassicOptional::kColorKeys()
{
    static const QStringList keys = keysOf(kClassicColors);
    return keys;
}

// Each call returns the same hash, which is what lets a caller take begin() and end() from
// separate calls. Its iteration order is unspecified; `kStyleKeys()` has a fixed one.
const QHash<QString, TextStyle> &DesignConfigClassicOptional::builtInStyles()
{
    // "name" and "big" leave the last two arguments unset with std::nullopt. The ratios need their
    // decimal points: 60.0 / 70.0 is about 0.857, while 60 / 70 would be integer division and give
    // 0.
    static const QHash<QString, TextStyle> styles = {
        { QStringLiteral("small"),
          TextStyle::make(QStringLiteral("Pragmatica"), 12, 0.48, 1.25, 550, 90) },
        { QStringLiteral("small_2"),
          TextStyle::make(QStringLiteral("Pragmatica"), 14, 0.42, 15.0 / 14.0, 500, 90) },
        { QStringLiteral("medium"),
          TextStyle::make(QStringLiteral("Pragmatica"), 20, 0.4, 1.0, 600, 80) },
        { QStringLiteral("basic"),
          TextStyle::make(QStringLiteral("Pragmatica"), 50, -0.5, 1.0, 378, 65) },
        { QStringLiteral("name"),
          TextStyle::make(QStringLiteral("Helsa Display"), 50, -1.0, 1.0, std::nullopt,
                          std::nullopt) },
        { QStringLiteral("title"),
          TextStyle::make(QStringLiteral("Helsa Display"), 70, -1.4, 60.0 / 70.0, 400, 60) },
        { QStringLiteral("big"),
          TextStyle::make(QStringLiteral("Helsa Display"), 110, -2.2, 90.0 / 110.0, std::nullopt,
                          std::nullopt) },
    };
    return styles;
}

const QHash<QString, QColor> &DesignConfigClassicOptional::builtInColors()
{
    // The built-in column matches the dark one in every row here, unlike the basic variant, where
    // it follows the light one but for "plain_1".
    static const QHash<QString, QColor> colors = builtInColorsOf(kClassicColors);
    return colors;
}

DesignConfigClassicOptional DesignConfigClassicOptional::light()
{
    // The member pointer chooses the column to read: "basic_1" is 0x080808 here and 0xF8F8F8 in
    // `dark()`.
    return preset(kClassicColors, &ColorRow::light);
}

DesignConfigClassicOptional DesignConfigClassicOptional::dark()
{
    return preset(kClassicColors, &ColorRow::dark);
}
