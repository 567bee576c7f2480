#pragma once

#include "DesignConfig.h"
#include "TextStyle.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The one way a view reads the live design: colours and text styles of the active variant by
// their keys, the variant and theme, the record's optional values, the readable-colour rule,
// and the one signal that a design changed. Every reader works without a registered design
// (transparent colours, default fonts, the basic variant, the built-in record), so view-models
// can be made in tests that register nothing. The *Look classes of the screens add only their
// own key tables on top of this.
class DesignLook
{
public:
    enum Variant { Basic, Classic, Modern };

    // Whether a design service is registered (without one every switch answers "basic").
    static bool hasDesign();
    static Variant variant();
    // One of three values by the active variant (basic without a design).
    template<class T> static T byVariant(T basic, T classic, T modern)
    {
        switch (variant()) {
        case Classic:
            return classic;
        case Modern:
            return modern;
        case Basic:
            break;
        }
        return basic;
    }
    static QString byVariant(const char *basic, const char *classic, const char *modern)
    {
        return QString::fromLatin1(byVariant<const char *>(basic, classic, modern));
    }
    // The colour theme is dark (false without a design).
    static bool darkTheme();

    // The live colour of a key of the active variant; transparent for an unknown key and
    // without a design.
    static QColor color(const QString &key);
    // The live text style (display-scaled); a default font or 0 without a design.
    static QFont font(const QString &key);
    static double fontSize(const QString &key);
    // The active variant's style, unscaled; the fallback family at 14 when there is none.
    static TextStyle style(const QString &key);
    // The design's font scale (1 without a design).
    static double fontScale();
    // The design asks for upper case.
    static bool upperCase();
    // The whole design record (the built-in default without a design).
    static const DesignConfig &config();

    // Every text reads at least at this contrast on what it stands on: a small text at 4.5:1,
    // a large one (24 px and up, or 18.7 px and up when bold) at 3:1. The guest reads the
    // screen from a metre away.
    static constexpr double kMinContrast = 4.5;
    static constexpr double kMinContrastLarge = 3.0;
    static constexpr double kLargeTextPx = 24.0;
    static constexpr double kLargeBoldTextPx = 18.66;
    // A text of this size in pixels (and weight) is large.
    static bool isLargeText(double pixelSize, bool bold);
    // Bold: weight 600 and heavier.
    static bool isLargeText(const QFont &font);
    // The contrast a text of this font needs.
    static double minContrastFor(const QFont &font)
    {
        return isLargeText(font) ? kMinContrastLarge : kMinContrast;
    }
    // The relative luminance of an sRGB colour (0 black to 1 white).
    static double relativeLuminance(const QColor &color);
    // The contrast ratio of two opaque colours by their relative luminance (1 to 21).
    static double contrast(const QColor &a, const QColor &b);
    // The text colour unchanged when it reads on the background at `minContrast`; otherwise
    // the same hue taken darker (on a light background) or lighter (on a dark one) just far
    // enough that it does. A transparent background gives nothing to measure against: the
    // colour is kept.
    static QColor readableOn(const QColor &text, const QColor &background, double minContrast);
    // The same for a text drawn in `font`: its size and weight set the contrast it needs.
    static QColor readableOn(const QColor &text, const QColor &background, const QFont &font)
    {
        return readableOn(text, background, minContrastFor(font));
    }
    // The live colour of a text key, readable on the background in the live text style
    // `styleKey`.
    static QColor textColorOn(const QString &key, const QColor &background, const QString &styleKey)
    {
        return readableOn(color(key), background, font(styleKey));
    }

    // Calls `slot` (in `context`'s thread, while `context` lives) after every rebuild of the
    // design, whatever its trigger: a new build configuration or a debug switch. This is the
    // one road by which views hear of a design change; nothing without a design.
    static QMetaObject::Connection onChange(const QObject *context, std::function<void()> slot);
};
