#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// Small helpers every screen uses: the loose flag reading and the design's upper-case rule.
class PlumeExtensions
{
public:
    // None stays none; a boolean as is; a number 1 / 0; the texts "true", "1", "yes", "on" /
    // "false", "0", "no", "off" in any case; anything else is none.
    static std::optional<bool> asBool(const QVariant &value);
    // The text upper-cased when the live design's isDefaultUpperCase is on.
    static QString toUpperCaseIfDefault(const QString &text);
    static bool isDefaultUpperCase();
};
