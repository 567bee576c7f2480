#pragma once

#include "DesignStyleSet.h"

// The record's "font_styles": text styles copied into the active variant block.
class FontStyles : public DesignStyleSet
{
public:
    static const QStringList &keys();

    QStringList styleKeys() const override { return keys(); }
    QStringList colorKeys() const override { return {}; }

    static FontStyles fromJson(const JsonReader &json);
    QString className() const override { return QStringLiteral("FontStyles"); }
};
