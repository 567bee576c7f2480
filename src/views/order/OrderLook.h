#pragma once

#include "DesignLook.h"

#include <QColor>
#include <QString>

// Which design colour and text style each part of the order panel takes in the active
// variant. Only the keys are decided here; the design lookup underneath turns a key into the
// live colour.
class OrderLook : public DesignLook
{
public:
    // Modifier prices: "tertiary" when positive in classic and modern, else "dark_1".
    static QString modifierPriceKey(bool positive);
    // Discount and points greater than 0: "green" basic, "secondary" classic, modern
    // "secondary" light / "basic_1" dark.
    static QString highlightKey();
    static QString mutedKey() { return QStringLiteral("dark_1"); }
    static QString textKey() { return QStringLiteral("basic_3"); }
    static QString pageBackgroundKey() { return QStringLiteral("basic_1"); }
    static QString panelBackgroundKey() { return QStringLiteral("basic_2"); }
    // Loyalty tiles. Both tiles' texts on the active background take the bonus tile's colour.
    static QString activeTileKey();
    static QString activeTileTextKey() { return bonusTextKey(); }
    static QString neutralTileKey() { return QStringLiteral("basic_2"); }
    static QString neutralTileTextKey();
    // The bonus tile's text with points, when the design sets no button text colour.
    static QString bonusTextKey();
    // Text styles.
    static QString modifiersHeaderFontKey();

    // The colour of a text of the panel: the key's colour as it reads on the page background
    // in the text style `styleKey` (a colour shared by texts of several styles is asked for
    // with the smallest of them).
    static QColor textColor(const QString &key, const QString &styleKey);
    // The bonus tile's text colour with points: "button_secondary_text_color" when set.
    static QColor bonusTextColor();
};
