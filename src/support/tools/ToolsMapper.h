#pragma once

#include <QColor>
#include <QJsonValue>
#include <QString>
#include <optional>

// Value mappers shared by the records and the screens.
class ToolsMapper
{
public:
    // "#RRGGBB" / "RRGGBB" opaque, "#AARRGGBB" / "AARRGGBB" with alpha.
    // Throws std::invalid_argument when the text is not hexadecimal.
    static QColor asColor(const QString &text);

    // A number as is; null stays null; anything else read as text with blanks removed;
    // nothing when that does not parse. Never throws.
    static std::optional<double> asDoubleNullable(const QJsonValue &value);

    // Cut (not rounded) to two decimals, written with at least two digits after the point.
    // The cut works on the decimal the double stands for (its shortest text): 8.2 gives 8.20.
    static QString twoAfterDot(double x);
    // Same with a blank between groups of three digits before the point: 1 234 567.50.
    static QString roundPrice_twoAfterDot(double x);
    // Same, but ".0"/".00" dropped: 1 234, 1 234.50.
    static QString roundPrice_optionalDot(double x);

    // The shortest text that reads back as the same double, written plainly from 1e-6 up to
    // and 1e21 (whole numbers keep ".0"), in exponent form outside: 5.0, 0.1, 1e+21.
    static QString doubleToString(double x);

    // "1234567" -> "1 234 567": a separator between groups of three counted from the right.
    static QString groupThousands(const QString &digits, const QString &separator);
};
