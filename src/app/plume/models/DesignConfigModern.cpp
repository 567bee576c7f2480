/*
 * Fills the modern variant from its built-in styles and colours, merges a received block, and
 * resolves a key to its stored or built-in value.
 */
#include "DesignConfigModern.h"

DesignConfigModern::DesignConfigModern()
{
    for (auto it = builtInStyles().begin(); it != builtInStyles().end(); ++it)
        setStyle(it.key(), it.value());
    for (auto it = builtInColors().begin(); it != builtInColors().end(); ++it)
        setColor(it.key(), it.value());
    languages = Languages();
}

DesignConfigModern DesignConfigModern::fromOptional(const DesignConfigModernOptional &block,
                                                    const DesignConfigModern &defaults)
{
    DesignConfigModern complete;
    complete.fillFrom(block, defaults);
    return complete;
}

TextStyle DesignConfigModern::styleOf(const QString &key) const
{
    if (std::optional<TextStyle> value = style(key))
        return *value;
    // Reached when the record has no value for the key; one the table lacks too yields a
    // default-constructed TextStyle.
    return builtInStyles().value(key);
}

QColor DesignConfigModern::colorOf(const QString &key) const
{
    if (std::optional<QColor> value = color(key))
        return *value;
    // For an unknown key this is an invalid QColor, not an error.
    return builtInColors().value(key);
}
