#pragma once

#include "DesignVariantBlock.h"
#include "JsonReader.h"

#include <QColor>
#include <QHash>
#include <span>

// What the three optional variant blocks share: reading, the colour-theme presets from a table
// of colours, and the copies with styles put over them. `Derived` names its built-in styles.
template<class Derived> class DesignVariantOptional : public DesignVariantBlock
{
public:
    static Derived fromJson(const JsonReader &json)
    {
        Derived block;
        block.readBlock(json);
        return block;
    }

    // A new block with the set values of `styles` put over this one; unchanged for none.
    Derived copyWithFontStyle(const std::optional<FontStyles> &styles) const
    {
        return copyWith(styles);
    }
    Derived copyWithColorStyle(const std::optional<ColorStyles> &styles) const
    {
        return copyWith(styles);
    }

    // RRGGBB, all opaque: the built-in value, then the light and dark presets.
    struct ColorRow
    {
        const char *key;
        QRgb builtIn;
        QRgb light;
        QRgb dark;
    };

protected:
    // A block filled completely: the built-in styles and one column of the colour table.
    static Derived preset(std::span<const ColorRow> rows, QRgb ColorRow::*column)
    {
        Derived block;
        const QHash<QString, TextStyle> &styles = Derived::builtInStyles();
        for (auto it = styles.begin(); it != styles.end(); ++it)
            block.setStyle(it.key(), it.value());
        for (const ColorRow &row : rows)
            block.setColor(QString::fromLatin1(row.key), opaque(row.*column));
        return block;
    }

    static QStringList keysOf(std::span<const ColorRow> rows)
    {
        QStringList keys;
        for (const ColorRow &row : rows)
            keys.append(QString::fromLatin1(row.key));
        return keys;
    }

    static QHash<QString, QColor> builtInColorsOf(std::span<const ColorRow> rows)
    {
        QHash<QString, QColor> map;
        for (const ColorRow &row : rows)
            map.insert(QString::fromLatin1(row.key), opaque(row.builtIn));
        return map;
    }

private:
    static QColor opaque(QRgb rgb) { return QColor::fromRgb(0xff000000u | rgb); }

    template<class Styles> Derived copyWith(const std::optional<Styles> &styles) const
    {
        if (!styles)
            return static_cast<const Derived &>(*this);
        return fromJson(JsonReader(overlay(this->toJson(), styles->toJson())));
    }
};
