/*
 * Builds the complete basic variant from the inherited built-in tables, overlays a received block,
 * and answers lookups by key, turning to those same tables when nothing is stored.
 */
#include "DesignConfigBasic.h"

DesignConfigBasic::DesignConfigBasic()
{
    for (auto it = builtInStyles().begin(); it != builtInStyles().end(); ++it)
        setStyle(it.key(), it.value());
    for (auto it = builtInColors().begin(); it != builtInColors().end(); ++it)
        setColor(it.key(), it.value());
    languages = Languages();
}

DesignConfigBasic DesignConfigBasic::fromOptional(const DesignConfigBasicOptional &block,
                                                  const DesignConfigBasic &defaults)
{
    // Starts with every built-in already in place, so `fillFrom` works on a full record;
    // `defaults` comes from the caller and may hold other values.
    DesignConfigBasic complete;
    complete.fillFrom(block, defaults);
    return complete;
}

TextStyle DesignConfigBasic::styleOf(const QString &key) const
{
    if (std::optional<TextStyle> value = style(key))
        return *value;
    return builtInStyles().value(key);
}

QColor DesignConfigBasic::colorOf(const QString &key) const
{
    if (std::optional<QColor> value = color(key))
        return *value;
    return builtInColors().value(key);
}
