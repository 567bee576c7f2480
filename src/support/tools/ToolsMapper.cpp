/*
 * Turns colour texts, JSON values and doubles into typed values or display text, keeping no state
 * between calls. The price helpers build on each other: twoAfterDot cuts, roundPrice_twoAfterDot
 * groups the whole part, and roundPrice_optionalDot trims an empty fraction. doubleToString lays
 * out Qt's shortest digits by hand and serves twoAfterDot when there is no Decimal to work on. Bad
 * input is met differently: asColor throws, asDoubleNullable returns nothing.
 */
#include "ToolsMapper.h"

#include "Decimal.h"

#include <QLocale>
#include <cmath>
#include <stdexcept>

QColor ToolsMapper::asColor(const QString &input)
{
    QString text = input;
    // Six or seven characters mean no alpha was given, so an opaque one goes in front, before the
    // hash is looked for. "#102030" becomes "ff#102030", and cutting the hash from the middle
    // leaves "ff102030".
    if (text.size() == 6 || text.size() == 7)
        text.prepend(QStringLiteral("ff"));
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.remove(hash, 1);
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 16);
    // toULongLong accepts a "0x" prefix and blanks; a colour text never has them.
    bool plainHex = !text.isEmpty() && text.size() <= 8;
    for (const QChar c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 127)
            plainHex = false;
    }
    if (!ok || !plainHex)
        throw std::invalid_argument("not a hexadecimal colour: " + input.toStdString());
    // The value is laid out as AARRGGBB, while fromRgb takes alpha last.
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff),
                           int((value >> 24) & 0xff));
}

std::optional<double> ToolsMapper::asDoubleNullable(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String: {
        QString text = value.toString();
        text.remove(QLatin1Char(' '));
        bool ok = false;
        const double parsed = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return parsed;
    }
    case QJsonValue::Bool:
        // Its text ("true"/"false") is not a number.
        return std::nullopt;
    case QJsonValue::Array:
    case QJsonValue::Object:
        return std::nullopt;
    }
    return std::nullopt;
}

QString ToolsMapper::doubleToString(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Shortest round-trip digits and the decimal exponent.
    const QString e = QString::number(x, 'e', QLocale::FloatingPointShortest);
    const int ePos = e.indexOf(QLatin1Char('e'));
    QString mantissa = e.left(ePos);
    const int exponent = e.mid(ePos + 1).toInt();
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    QString digits = mantissa;
    digits.remove(QLatin1Char('.'));
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (exponent >= 21 || exponent < -6) {
        QString m = digits.left(1);
        if (digits.size() > 1)
            m += QLatin1Char('.') + digits.mid(1);
        // A negative exponent brings its own minus from QString::number, so only the plus is added
        // by hand.
        return sign + m + QLatin1Char('e') + (exponent >= 0 ? QStringLiteral("+") : QString())
            + QString::number(exponent);
    }
    // The digits carry no point, so its place follows from the exponent. 1234.5 has digits 12345
    // and exponent 3: four digits go before the point. 0.05 has digit 5 and exponent -2: pointAt
    // is -1, giving "0." plus one zero plus "5". 100 has digit 1 and exponent 2: two zeros are
    // added, giving "100.0".
    const int pointAt = exponent + 1; // digits before the point
    QString text;
    if (pointAt <= 0) {
        text = QStringLiteral("0.") + QString(-pointAt, QLatin1Char('0')) + digits;
    } else if (pointAt >= digits.size()) {
        text = digits + QString(pointAt - digits.size(), QLatin1Char('0')) + QStringLiteral(".0");
    } else {
        text = digits.left(pointAt) + QLatin1Char('.') + digits.mid(pointAt);
    }
    return sign + text;
}

QString ToolsMapper::twoAfterDot(double x)
{
    // Cut the decimal the double stands for, not its binary value: 8.2 is 8.1999... in
    // binary, and cutting that would show 8.19 while the total subtracts 8.20.
    QString text;
    // The comparison is false for NaN as well, so NaN and infinities take the text branch and
    // never reach Decimal.
    const std::optional<Decimal> exact
        = std::abs(x) < 1e21 ? Decimal::fromDouble(x) : std::optional<Decimal>();
    if (exact) {
        text = exact->round(2, Decimal::Rounding::TowardZero).normalized().toString();
    } else {
        // Beyond plain notation (or not a number): the shortest text as it is.
        text = doubleToString(std::trunc(x * 100) / 100);
    }
    // Normalizing may drop trailing zeros, so they are put back: "5" becomes "5.00" and "5.5"
    // becomes "5.50".
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        text += QStringLiteral(".00");
    else if (text.size() - dot - 1 == 1)
        text += QLatin1Char('0');
    return text;
}

QString ToolsMapper::groupThousands(const QString &digits, const QString &separator)
{
    QString result;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // n - i is the count of characters still to come, this one included. For "1234567" it is 6
        // at index 1 and 3 at index 4, giving "1 234 567". The test on i keeps a separator from
        // leading the text.
        if (i > 0 && (n - i) % 3 == 0)
            result += separator;
        result += digits.at(i);
    }
    return result;
}

QString ToolsMapper::roundPrice_twoAfterDot(double x)
{
    const QString text = twoAfterDot(x);
    const int dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    return groupThousands(whole, QStringLiteral(" ")) + QLatin1Char('.') + fraction;
}

QString ToolsMapper::roundPrice_optionalDot(double x)
{
    const QString text = roundPrice_twoAfterDot(x);
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    const QString fraction = text.mid(dot + 1);
    if (fraction == QLatin1String("0") || fraction == QLatin1String("00"))
        return text.left(dot);
    return text;
}
