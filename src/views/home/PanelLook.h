#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// Colours and text styles of the guest panels (client, anonymous, payment, idle) in the active
// variant: the keys are chosen here, color() and font() read the live design.
class PanelLook
{
public:
    static QString byVariant(const QString &basic, const QString &classic, const QString &modern);
    static bool darkTheme();

    // The panels' own background on the left panel, their texts and the accent of numbers.
    static QString panelKey() { return QStringLiteral("basic_1"); }
    static QString textKey() { return QStringLiteral("basic_3"); }
    static QString accentKey() { return QStringLiteral("general"); }
    static QString mutedKey() { return QStringLiteral("dark_1"); }
    static QString successKey() { return QStringLiteral("success"); }
    static QString placeholderBackgroundKey() { return QStringLiteral("basic_2"); }
    static QString placeholderTintKey() { return QStringLiteral("dark_1"); }

    // The live colour of a key; transparent when no design is registered.
    static QColor color(const QString &key);
    // The live colour of a text key on a background, moved just far enough towards black or
    // white to read (a dark accent on a dark panel otherwise vanishes).
    static QColor textColorOn(const QString &key, const QColor &background);
    // The live text style (display-scaled); a default font when no design is registered.
    static QFont font(const QString &key);
    static double fontSize(const QString &key);
};
