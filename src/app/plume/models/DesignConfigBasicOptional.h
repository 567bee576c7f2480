#pragma once

#include "DesignVariantOptional.h"

// The basic variant's block ("design_config_basic"): every value optional. `light()` and `dark()`
// are the colour-theme presets, filled completely with the variant's built-in text styles.
class DesignConfigBasicOptional : public DesignVariantOptional<DesignConfigBasicOptional>
{
public:
    static const QStringList &kStyleKeys();
    static const QStringList &kColorKeys();
    QStringList styleKeys() const override { return kStyleKeys(); }
    QStringList colorKeys() const override { return kColorKeys(); }

    static DesignConfigBasicOptional light();
    static DesignConfigBasicOptional dark();

    static const QHash<QString, TextStyle> &builtInStyles();
    static const QHash<QString, QColor> &builtInColors();

    QString className() const override { return QStringLiteral("DesignConfigBasicOptional"); }
};
