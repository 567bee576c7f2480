#pragma once

#include "DesignConfigModernOptional.h"

// The modern variant with every text style and colour set: the block's values over the
// built-in defaults. `languages` is always a map (empty when the block had none).
class DesignConfigModern : public DesignConfigModernOptional
{
public:
    // The built-in defaults.
    DesignConfigModern();
    static DesignConfigModern fromOptional(const DesignConfigModernOptional &block,
                                           const DesignConfigModern &defaults);

    TextStyle styleOf(const QString &key) const;
    QColor colorOf(const QString &key) const;

    TextStyle small() const { return styleOf(QStringLiteral("small")); }
    TextStyle small2() const { return styleOf(QStringLiteral("small_2")); }
    TextStyle medium() const { return styleOf(QStringLiteral("medium")); }
    TextStyle name() const { return styleOf(QStringLiteral("name")); }
    TextStyle basic() const { return styleOf(QStringLiteral("basic")); }
    TextStyle big() const { return styleOf(QStringLiteral("big")); }

    QColor basic1() const { return colorOf(QStringLiteral("basic_1")); }
    QColor basic2() const { return colorOf(QStringLiteral("basic_2")); }
    QColor basic3() const { return colorOf(QStringLiteral("basic_3")); }
    QColor plain1() const { return colorOf(QStringLiteral("plain_1")); }
    QColor general() const { return colorOf(QStringLiteral("general")); }
    QColor secondary() const { return colorOf(QStringLiteral("secondary")); }
    QColor tertiary() const { return colorOf(QStringLiteral("tertiary")); }
    QColor dark1() const { return colorOf(QStringLiteral("dark_1")); }
    QColor green() const { return colorOf(QStringLiteral("green")); }
    QColor error() const { return colorOf(QStringLiteral("error")); }
    QColor success() const { return colorOf(QStringLiteral("success")); }
    QColor process() const { return colorOf(QStringLiteral("process")); }
    QColor hint() const { return colorOf(QStringLiteral("hint")); }

    QString className() const override { return QStringLiteral("DesignConfigModern"); }

private:
    // Values stay complete: no one unsets them from outside.
    using DesignStyleSet::setColor;
    using DesignStyleSet::setStyle;
};
