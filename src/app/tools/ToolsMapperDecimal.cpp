/*
 * Turns exact decimals into display texts by working on their written form, so no binary rounding
 * comes in. The texts build on one another: roundDouble feeds twoAfterDot, which guarantees a
 * point and two digits; the grouped form splits at that point, and the on-screen form trims the
 * result. The remaining functions round, count decimals or convert a double on their own.
 */
#include "ToolsMapperDecimal.h"

QString ToolsMapperDecimal::twoAfterDot(const Decimal &d)
{
    QString text = roundDouble(d).toString();
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return text + QStringLiteral(".00");
    // Exactly one digit after the point: 5.5 has size 3 and the point at 1, so 3 - 1 - 1 = 1 and a
    // zero is added.
    if (text.size() - dot - 1 == 1)
        text += QLatin1Char('0');
    return text;
}

QString ToolsMapperDecimal::roundPrice_twoAfterDot(const Decimal &d)
{
    const QString text = twoAfterDot(d);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = text.left(dot);
    const QString fraction = text.mid(dot + 1);
    QString grouped;
    grouped.reserve(whole.size() + whole.size() / 3);
    int counted = 0;
    for (qsizetype i = whole.size() - 1; i >= 0; --i) {
        grouped.prepend(whole.at(i));
        ++counted;
        // The i > 0 test keeps a blank from leading the text: 123456 becomes "123 456", not " 123
        // 456".
        if (counted % 3 == 0 && i > 0)
            grouped.prepend(QLatin1Char(' '));
    }
    return grouped + QLatin1Char('.') + fraction;
}

QString ToolsMapperDecimal::roundPrice_optionalDot(const Decimal &d)
{
    const QString text = roundPrice_twoAfterDot(d);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QStringView fraction = QStringView(text).mid(dot + 1);
    if (fraction == QLatin1StringView("0") || fraction == QLatin1StringView("00"))
        return text.left(dot);
    return text;
}

Decimal ToolsMapperDecimal::roundDouble(const Decimal &d)
{
    return d;
}

int ToolsMapperDecimal::decimalPlaces(const Decimal &d)
{
    // Judged on the two-decimal text, so 0.004 gives "0.00" and counts as whole.
    const QString fixed = d.toStringAsFixed(2);
    return fixed.endsWith(QLatin1StringView("00")) ? 0 : 2;
}

Decimal ToolsMapperDecimal::roundByRule(const Decimal &d, RoundingRule rule)
{
    switch (rule) {
    case RoundingRule::none:
        return d;
    case RoundingRule::down:
        return d.floor();
    case RoundingRule::up:
        return d.ceil();
    }
    return d;
}

Decimal ToolsMapperDecimal::doubleToDecimal(double x)
{
    return Decimal::parse(QString::number(x, 'f', 2)).value_or(Decimal());
}
