#pragma once

#include "DesignLook.h"

#include <QString>

// Which design colour each part of the guest panels (client, anonymous, payment, idle) takes;
// the design lookup underneath reads the live colours and text styles.
class PanelLook : public DesignLook
{
public:
    // The panels' own background on the left panel, their texts and the accent of numbers.
    static QString panelKey() { return QStringLiteral("basic_1"); }
    static QString textKey() { return QStringLiteral("basic_3"); }
    static QString accentKey() { return QStringLiteral("general"); }
    static QString mutedKey() { return QStringLiteral("dark_1"); }
    static QString successKey() { return QStringLiteral("success"); }
    static QString placeholderBackgroundKey() { return QStringLiteral("basic_2"); }
    static QString placeholderTintKey() { return QStringLiteral("dark_1"); }
};
