#pragma once

#include "DesignConfig.h"
#include "TextStyle.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

// The live design as the promotion bar and its cards read it: palette colours and text styles
// of the active variant, the variant and theme, the configuration's optional values. Every
// reader works without a registered design (transparent colours, the fallback style).
class PromoLook
{
public:
    enum Variant { Basic, Classic, Modern };

    static Variant variant();
    static bool dark();
    static QColor color(const QString &key);
    // The active variant's style; the fallback family at 14 when the variant has none.
    static TextStyle style(const QString &key);
    // The design's font scale (1 without a design).
    static double fontScale();
    static bool upperCase();
    // The whole design record (the built-in default without a design).
    static const DesignConfig &config();
    // The card corner radius of the record ("rounded_card"), or none.
    static std::optional<double> roundedCard();
};
