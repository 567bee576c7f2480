#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A text style of the design: family with its fallbacks, size, letter spacing (logical
// pixels), line height (multiple of the size) and the variable-font axes in their order.
// The colour is never part of the design record; screens set it where they draw.
class TextStyle
{
public:
    static inline const QString kFallbackFamily = QStringLiteral("Pragmatica");
    static constexpr double kDefaultFontSize = 14;

    struct FontVariation
    {
        QString axis; // "wght", "wdth"
        double value = 0;
        bool operator==(const FontVariation &) const = default;
    };

    QString fontFamily;
    QStringList fontFamilyFallback;
    std::optional<double> fontSize;
    std::optional<double> letterSpacing;
    std::optional<double> height;
    QList<FontVariation> fontVariations;
    std::optional<QColor> color;

    // A built-in style: the fallback list is ["Pragmatica"], axes "wght" then "wdth".
    static TextStyle make(const QString &family, double size, std::optional<double> letterSpacing,
                          double height, std::optional<double> wght = std::nullopt,
                          std::optional<double> wdth = std::nullopt);

    // The value of the last axis with this tag.
    std::optional<double> axis(const QString &tag) const;
    TextStyle withFontSize(double size) const;

    bool operator==(const TextStyle &other) const;
};
