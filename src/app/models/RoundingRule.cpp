/*
 * Maps rounding rules to their wire text and back; both functions must list the same spellings for
 * a value to survive the round trip.
 */
#include "RoundingRule.h"

QString roundingRuleToWire(RoundingRule rule)
{
    switch (rule) {
    case RoundingRule::none:
        return QStringLiteral("None");
    case RoundingRule::down:
        return QStringLiteral("Down");
    case RoundingRule::up:
        return QStringLiteral("Up");
    }
    // Reached only by a value outside the enum, such as a cast integer. With no default in the
    // switch, a compiler can warn about a rule left out.
    return QStringLiteral("Down");
}

std::optional<RoundingRule> roundingRuleFromWire(QStringView text)
{
    if (text == QLatin1StringView("None"))
        return RoundingRule::none;
    if (text == QLatin1StringView("Down"))
        return RoundingRule::down;
    if (text == QLatin1StringView("Up"))
        return RoundingRule::up;
    return std::nullopt;
}
