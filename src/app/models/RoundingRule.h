#pragma once

#include <QString>
#include <optional>

// How the terminal rounds the amount to pay; the order summary applies it.
enum class RoundingRule { none, down, up };

// The wire values: exactly "None", "Down", "Up".
QString roundingRuleToWire(RoundingRule rule);
// Nothing for any other text (the spelling is case-sensitive).
std::optional<RoundingRule> roundingRuleFromWire(QStringView text);
