#pragma once

#include "DesignStyleSet.h"

// The record's "color_styles": colours copied into the active variant block.
class ColorStyles : public DesignStyleSet
{
public:
    static const QStringList &keys();

    QStringList styleKeys() const override { return {}; }
    QStringList colorKeys() const override { return keys(); }

    static ColorStyles fromJson(const JsonReader &json);
    QString className() const override { return QStringLiteral("ColorStyles"); }
};
