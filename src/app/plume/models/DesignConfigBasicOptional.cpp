/*
 * Holds the basic variant's own data and hands it out through static functions. The colour keys,
 * the built-in colours and both presets all come from the same table rows, so a new row reaches
 * all of them, while the style keys are listed apart from the styles. The key lists and the hashes
 * are built on first use and then shared by reference.
 */
#include "DesignConfigBasicOptional.h"

namespace {
// RRGGBB: the built-in value, then the light and dark presets.
const DesignConfigBasicOptional::ColorRow kBasicColors[] = {
    { "plain_1", 0xFFFFFF, 0xFEFEFE, 0x000000 },   { "plain_2", 0x000000, 0x000000, 0xFFFFFF },
    { "basic_1", 0xF8F8F8, 0xF8F8F8, 0x202020 },   { "basic_2", 0xD8D8D8, 0xD8D8D8, 0x646464 },
    { "basic_3", 0x101010, 0x101010, 0xF8F8F8 },   { "dark_1", 0x606060, 0x606060, 0x606060 },
    { "superdark", 0x383838, 0x383838, 0x383838 }, { "light", 0x202020, 0x202020, 0xD8D8D8 },
    { "general", 0xFF1E1E, 0xFF1E1E, 0xFF4040 },   { "general_v2", 0x008D42, 0x008D42, 0x008D42 },
    { "secondary", 0xFEC001, 0xFEC001, 0xD4A000 }, { "secondary_v2", 0xFE9901, 0xFE9901, 0xFE9901 },
    { "green", 0x43AF00, 0x43AF00, 0x43AF00 },     { "error", 0xFF1E1E, 0xFF1E1E, 0xFF1E1E },
    { "success", 0x42AF00, 0x42AF00, 0x43AF00 },   { "hint", 0xFFF1DC, 0xFFF1DC, 0x505050 },
    { "process", 0xFEC001, 0xFEC001, 0xFEC001 },
};
} // namespace

// Kept by hand, so a name added here also needs an entry in `builtInStyles()`, and the reverse;
// without one the style has no built-in to fall back on.
const QStringList &DesignConfigBasicOptional::kStyleKeys()
{
    static const QStringList keys
        = { QStringLiteral("small"),  QStringLiteral("small_2"), QStringLiteral("g_small_2"),
            QStringLiteral("medium"), QStringLiteral("name"),    QStringLiteral("basic"),
            QStringLiteral("big") };
    return keys;
}

const QStringList &DesignConfigBasicOptional::kColorKeys()
{
    static const QStringList keys = keysOf(kBasicColors);
    return keys;
}

const QHash<QString, TextStyle> &DesignConfigBasicOptional::builtInStyles()
{
    // The quotients keep a whole number visible: for "small_2", 17.0 / 14.0 times the second
    // argument, 14, is 17; for "basic", 50.0 / 60.0 times 60 is 50.
    static const QHash<QString, TextStyle> styles = {
        { QStringLiteral("small"),
          TextStyle::make(QStringLiteral("Pragmatica"), 12, 0.48, 1.25, 450, 90) },
        { QStringLiteral("small_2"),
          TextStyle::make(QStringLiteral("Pragmatica"), 14, 0.24, 17.0 / 14.0, 600, 80) },
        { QStringLiteral("g_small_2"),
          TextStyle::make(QStringLiteral("Pragmatica"), 16, 0.32, 1.125, 600, 80) },
        { QStringLiteral("medium"),
          TextStyle::make(QStringLiteral("Pragmatica"), 20, 0.4, 1.0, 600, 80) },
        { QStringLiteral("name"),
          TextStyle::make(QStringLiteral("Pragmatica"), 40, -0.4, 0.875, 700, 50) },
        { QStringLiteral("basic"),
          TextStyle::make(QStringLiteral("Pragmatica"), 60, -0.6, 50.0 / 60.0, 700, 50) },
        { QStringLiteral("big"),
          TextStyle::make(QStringLiteral("Pragmatica"), 100, -2.0, 0.8, 700, 50) },
    };
    return styles;
}

const QHash<QString, QColor> &DesignConfigBasicOptional::builtInColors()
{
    // Takes the first number of each row. It equals the light column except for "plain_1",
    // 0xFFFFFF here and 0xFEFEFE there, so the built-ins and the light preset are not
    // interchangeable.
    static const QHash<QString, QColor> colors = builtInColorsOf(kBasicColors);
    return colors;
}

DesignConfigBasicOptional DesignConfigBasicOptional::light()
{
    return preset(kBasicColors, &ColorRow::light);
}

DesignConfigBasicOptional DesignConfigBasicOptional::dark()
{
    return preset(kBasicColors, &ColorRow::dark);
}
