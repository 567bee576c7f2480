/*
 * Picks the plural category of a count from its absolute value, with one branch for Russian and
 * the English rule for the rest.
 */
#include "PluralRules.h"

#include <cmath>

PluralRules::Category PluralRules::cardinal(const QString &languageCode, double n)
{
    const double magnitude = std::abs(n);
    // Counts beyond what a whole number holds exactly say nothing about their last digits.
    const bool whole
        = std::isfinite(magnitude) && magnitude < 9e15 && magnitude == std::floor(magnitude);
    if (!whole)
        return Category::Other;
    const auto i = static_cast<long long>(magnitude);
    if (languageCode.compare(QLatin1String("ru"), Qt::CaseInsensitive) == 0) {
        // The last two digits single out the teens: 21 is One and 22 is Few, but 11 and 12 are
        // Many, as are 5 and 0.
        const long long last = i % 10;
        const long long lastTwo = i % 100;
        if (last == 1 && lastTwo != 11)
            return Category::One;
        if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
            return Category::Few;
        return Category::Many;
    }
    return i == 1 ? Category::One : Category::Other;
}
