#pragma once

#include <QString>

// Which plural form a count takes in a language (the cardinal rules of the Unicode CLDR).
// Russian and English are known; any other language uses the English rules.
class PluralRules
{
public:
    enum class Category { Zero, One, Two, Few, Many, Other };

    // The form for n in `languageCode` ("ru", "en", ...). A count with a fraction takes
    // "other"; the sign does not count.
    static Category cardinal(const QString &languageCode, double n);
};
