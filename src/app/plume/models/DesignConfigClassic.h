/*
 * Offers the classic variant as plain values, so code that reads it need not test optionals. A
 * record starts from the built-ins or from `fromOptional`, and the getters then route their fixed
 * keys through the two lookups. These return copies, so changing a result leaves the record as it
 * was.
 */
#pragma once

#include "DesignConfigClassicOptional.h"

// The classic variant with every text style and colour set: the block's values over the
// built-in defaults. `languages` is always a map (empty when the block had none).
class DesignConfigClassic : public DesignConfigClassicOptional
{
public:
    // The built-in defaults.
    DesignConfigClassic();
    // Works on a new record and returns it by value, leaving `block` and `defaults` untouched.
    static DesignConfigClassic fromOptional(const DesignConfigClassicOptional &block,
                                            const DesignConfigClassic &defaults);

    // Tries the stored style, then the built-in one, and ends with a default-constructed TextStyle
    // for an unknown key.
    TextStyle styleOf(const QString &key) const;
    // Same order as `styleOf`; an unknown key ends as an invalid QColor.
    QColor colorOf(const QString &key) const;

    TextStyle small() const { return styleOf(QStringLiteral("small")); }
    TextStyle small2() const { return styleOf(QStringLiteral("small_2")); }
    TextStyle medium() const { return styleOf(QStringLiteral("medium")); }
    TextStyle name() const { return styleOf(QStringLiteral("name")); }
    TextStyle basic() const { return styleOf(QStringLiteral("basic")); }
    TextStyle big() const { return styleOf(QStringLiteral("big")); }
    // This key belongs to the classic list and is absent from the basic one, so the two variants'
    // style keys cannot be swapped.
    TextStyle title() const { return styleOf(QStringLiteral("title")); }

    QColor basic1() const { return colorOf(QStringLiteral("basic_1")); }
    QColor basic2() const { return colorOf(QStringLiteral("basic_2")); }
    QColor basic3() const { return colorOf(QStringLiteral("basic_3")); }
    QColor dark1() const { return colorOf(QStringLiteral("dark_1")); }
    QColor dark2() const { return colorOf(QStringLiteral("dark_2")); }
    QColor superdark() const { return colorOf(QStringLiteral("superdark")); }
    QColor plain1() const { return colorOf(QStringLiteral("plain_1")); }
    // On a record fresh from the constructor this gives 0xD1B155, the built-in column, and not the
    // light preset's 0x977C2C.
    QColor general() const { return colorOf(QStringLiteral("general")); }
    QColor secondary() const { return colorOf(QStringLiteral("secondary")); }
    QColor tertiary() const { return colorOf(QStringLiteral("tertiary")); }
    QColor hint() const { return colorOf(QStringLiteral("hint")); }
    QColor error() const { return colorOf(QStringLiteral("error")); }
    QColor success() const { return colorOf(QStringLiteral("success")); }
    QColor process() const { return colorOf(QStringLiteral("process")); }

    QString className() const override { return QStringLiteral("DesignConfigClassic"); }

private:
    // Values stay complete: no one unsets them from outside.
    using DesignStyleSet::setColor;
    using DesignStyleSet::setStyle;
};
