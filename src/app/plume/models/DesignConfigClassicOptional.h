#pragma once

#include "DesignVariantOptional.h"

// The classic variant's block ("design_config_classic"): every value optional. `light()` and
// `dark()` are the colour-theme presets, filled completely with the variant's built-in text styles.
class DesignConfigClassicOptional : public DesignVariantOptional<DesignConfigClassicOptional>
{
public:
    static const QStringList &kStyleKeys();
    static const QStringList &kColorKeys();
    QStringList styleKeys() const override { return kStyleKeys(); }
    QStringList colorKeys() const override { return kColorKeys(); }

    static DesignConfigClassicOptional light();
    static DesignConfigClassicOptional dark();

    static const QHash<QString, TextStyle> &builtInStyles();
    static const QHash<QString, QColor> &builtInColors();

    QString className() const override { return QStringLiteral("DesignConfigClassicOptional"); }
};
