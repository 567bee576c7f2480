/*
 * Picks the design keys and colours for the parts of the order panel, with the choices of
 * byVariant given in the order basic, classic, modern. Nothing is cached here, so each call goes
 * by the variant, theme and configuration of that moment.
 */
#include "OrderLook.h"

QString OrderLook::modifierPriceKey(bool positive)
{
    return positive ? byVariant("dark_1", "tertiary", "tertiary") : QStringLiteral("dark_1");
}

QString OrderLook::highlightKey()
{
    return byVariant("green", "secondary", darkTheme() ? "basic_1" : "secondary");
}

QString OrderLook::activeTileKey()
{
    // Chosen so that the bonus tile's text colour, which the variant fixes, reads on it in
    // both themes.
    const bool dark = darkTheme();
    return byVariant(dark ? "general" : "secondary", "plain_1", dark ? "plain_1" : "dark_1");
}

QString OrderLook::neutralTileTextKey()
{
    return byVariant("light", "superdark", "dark_1");
}

QString OrderLook::bonusTextKey()
{
    return byVariant("basic_3", "dark_1", "secondary");
}

QString OrderLook::modifiersHeaderFontKey()
{
    return byVariant("g_small_2", "small", "small");
}

QColor OrderLook::bonusTextColor()
{
    const auto &configured = config().buttonSecondaryTextColor;
    // A configured colour that is set but invalid is skipped like an unset one.
    if (configured && configured->isValid())
        return *configured;
    return color(bonusTextKey());
}

QColor OrderLook::textColor(const QString &key, const QString &styleKey)
{
    return textColorOn(key, color(pageBackgroundKey()), styleKey);
}
