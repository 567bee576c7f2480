#pragma once

#include "DesignVariantBlock.h"

// The modern variant's block ("design_config_modern"): every value optional. `light()` and `dark()`
// are the colour-theme presets, filled completely with the variant's built-in text styles.
class DesignConfigModernOptional : public DesignVariantBlock
{
public:
    static const QStringList &kStyleKeys();
    static const QStringList &kColorKeys();
    QStringList styleKeys() const override { return kStyleKeys(); }
    QStringList colorKeys() const override { return kColorKeys(); }

    static DesignConfigModernOptional fromJson(const JsonReader &json);
    static DesignConfigModernOptional light();
    static DesignConfigModernOptional dark();

    static const QHash<QString, TextStyle> &builtInStyles();
    static const QHash<QString, QColor> &builtInColors();

    // A new block with the set values of `styles` put over this one; unchanged for none.
    DesignConfigModernOptional copyWithFontStyle(const std::optional<FontStyles> &styles) const;
    DesignConfigModernOptional copyWithColorStyle(const std::optional<ColorStyles> &styles) const;

    QString className() const override { return QStringLiteral("DesignConfigModernOptional"); }
};
