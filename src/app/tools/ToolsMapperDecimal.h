#pragma once

#include "Decimal.h"
#include "RoundingRule.h"

#include <QString>

// Money, quantity and weight texts for exact decimals: blanks between groups of three digits
// and two decimals or none. Stateless; registered as a lazy singleton, the functions are
// static so that view-models can call them without a lookup.
class ToolsMapperDecimal
{
public:
    // The value with at least two digits after the point: 5 -> "5.00", 5.5 -> "5.50". Values
    // with more digits keep them all (0.345 -> "0.345").
    static QString twoAfterDot(const Decimal &d);
    // Same, with a blank before every group of three characters of the whole part counted
    // from the right; a leading minus sign counts as a character: -123 -> "- 123.00".
    static QString roundPrice_twoAfterDot(const Decimal &d);
    // The on-screen form: ".00" and ".0" dropped: 1234 -> "1 234", 0.5 -> "0.50".
    static QString roundPrice_optionalDot(const Decimal &d);
    // The value unchanged (kept as the one place that would round for display).
    static Decimal roundDouble(const Decimal &d);
    // 2 when the value rounded to two decimals has a fraction, else 0.
    static int decimalPlaces(const Decimal &d);
    // To whole units: none unchanged, down toward minus infinity, up toward plus infinity.
    static Decimal roundByRule(const Decimal &d, RoundingRule rule);
    // The double written with exactly two decimals (nearest) and read back; 0 for NaN/inf.
    static Decimal doubleToDecimal(double x);
};
