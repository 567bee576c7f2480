/*
 * Turns the sparse basic block into a record whose values can be read without checking for
 * presence. The constructor loads the built-ins, `fromOptional` combines a block with a set of
 * defaults, and the named getters pass a fixed key to `styleOf` or `colorOf`. Both lookups try the
 * stored value first and the built-in table second.
 */
#pragma once

#include "DesignConfigBasicOptional.h"

// The basic variant with every text style and colour set: the block's values over the
// built-in defaults. `languages` is always a map (empty when the block had none).
class DesignConfigBasic : public DesignConfigBasicOptional
{
public:
    // The built-in defaults.
    DesignConfigBasic();
    // Changes neither argument. Pass `DesignConfigBasic()` as `defaults` to supply the built-in
    // values.
    static DesignConfigBasic fromOptional(const DesignConfigBasicOptional &block,
                                          const DesignConfigBasic &defaults);

    // A key that is neither stored nor built in gives a default-constructed TextStyle, with no
    // error.
    TextStyle styleOf(const QString &key) const;
    // An unknown key gives an invalid QColor, which `isValid()` can detect.
    QColor colorOf(const QString &key) const;

    // Each getter's key must match the spelling in the key lists; a misspelt one still compiles
    // and yields a default value.
    TextStyle small() const { return styleOf(QStringLiteral("small")); }
    TextStyle small2() const { return styleOf(QStringLiteral("small_2")); }
    TextStyle gSmall2() const { return styleOf(QStringLiteral("g_small_2")); }
    TextStyle medium() const { return styleOf(QStringLiteral("medium")); }
    TextStyle name() const { return styleOf(QStringLiteral("name")); }
    TextStyle basic() const { return styleOf(QStringLiteral("basic")); }
    TextStyle big() const { return styleOf(QStringLiteral("big")); }

    QColor plain1() const { return colorOf(QStringLiteral("plain_1")); }
    QColor plain2() const { return colorOf(QStringLiteral("plain_2")); }
    QColor basic1() const { return colorOf(QStringLiteral("basic_1")); }
    QColor basic2() const { return colorOf(QStringLiteral("basic_2")); }
    QColor basic3() const { return colorOf(QStringLiteral("basic_3")); }
    QColor dark1() const { return colorOf(QStringLiteral("dark_1")); }
    QColor superdark() const { return colorOf(QStringLiteral("superdark")); }
    // Reads the key "light"; the name light() already belongs to the inherited static preset,
    // which a getter of that name would hide.
    QColor lightColor() const { return colorOf(QStringLiteral("light")); }
    QColor general() const { return colorOf(QStringLiteral("general")); }
    QColor generalV2() const { return colorOf(QStringLiteral("general_v2")); }
    QColor secondary() const { return colorOf(QStringLiteral("secondary")); }
    QColor secondaryV2() const { return colorOf(QStringLiteral("secondary_v2")); }
    QColor green() const { return colorOf(QStringLiteral("green")); }
    QColor error() const { return colorOf(QStringLiteral("error")); }
    QColor success() const { return colorOf(QStringLiteral("success")); }
    QColor hint() const { return colorOf(QStringLiteral("hint")); }
    QColor process() const { return colorOf(QStringLiteral("process")); }

    QString className() const override { return QStringLiteral("DesignConfigBasic"); }

private:
    // Values stay complete: no one unsets them from outside.
    using DesignStyleSet::setColor;
    using DesignStyleSet::setStyle;
};
