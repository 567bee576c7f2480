#pragma once

#include "DesignVariantOptional.h"

// The modern variant's block ("design_config_modern"): every value optional. `light()` and `dark()`
// are the colour-theme presets, filled completely with the variant's built-in text styles.
class DesignConfigModernOptional : public DesignVariantOptional<DesignConfigModernOptional>
{
public:
    static const QStringList &kStyleKeys();
    static const QStringList &kColorKeys();
    QStringList styleKeys() const override { return kStyleKeys(); }
    QStringList colorKeys() const override { return kColorKeys(); }

    static DesignConfigModernOptional light();
    static DesignConfigModernOptional dark();

    static const QHash<QString, TextStyle> &builtInStyles();
    static const QHash<QString, QColor> &builtInColors();

    QString className() const override { return QStringLiteral("DesignConfigModernOptional"); }
};
