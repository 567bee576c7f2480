/*
 * Gives the classic variant a value for each of its built-in keys, merges a received block into
 * them, and looks keys up in the record before the built-in hashes.
 */
#include "DesignConfigClassic.h"

DesignConfigClassic::DesignConfigClassic()
{
    for (auto it = builtInStyles().begin(); it != builtInStyles().end(); ++it)
        setStyle(it.key(), it.value());
    for (auto it = builtInColors().begin(); it != builtInColors().end(); ++it)
        setColor(it.key(), it.value());
    // An empty map still counts as set, so a record made from the defaults alone already carries
    // one.
    languages = Languages();
}

DesignConfigClassic DesignConfigClassic::fromOptional(const DesignConfigClassicOptional &block,
                                                      const DesignConfigClassic &defaults)
{
    DesignConfigClassic complete;
    complete.fillFrom(block, defaults);
    return complete;
}

TextStyle DesignConfigClassic::styleOf(const QString &key) const
{
    if (std::optional<TextStyle> value = style(key))
        return *value;
    return builtInStyles().value(key);
}

QColor DesignConfigClassic::colorOf(const QString &key) const
{
    if (std::optional<QColor> value = color(key))
        return *value;
    return builtInColors().value(key);
}
