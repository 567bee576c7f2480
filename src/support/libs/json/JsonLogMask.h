#pragma once

#include "OrderedJson.h"

#include <QByteArrayView>
#include <QString>
#include <string_view>

// Keeps credentials and the guest's personal data out of log lines and error reports: the
// values of credential keys (passwords, the settings PIN, tokens, API keys) and of the client's
// surname become "***"; phone and card numbers keep their last four digits for support
// ("***4567"). Keys are matched as the JSON means them (escapes decoded, any letter case),
// and numbers are masked like strings.
class JsonLogMask
{
public:
    static inline const QString kMask = QStringLiteral("***");
    // A body longer than this is not parsed for a log line.
    static constexpr qsizetype kMaxLogBytes = 1024 * 1024;

    enum class Rule { Keep, Hide, LastFour };

    static Rule ruleFor(std::string_view key);
    // The masked form of a value under a key with this rule (null stays null).
    static OrderedJson maskedValue(const OrderedJson &value, Rule rule);
    // Masks in place, without recursion; true when something was masked.
    static bool mask(OrderedJson &json);
    // A received body for a log line: the text itself when nothing needs masking, else the
    // masked compact JSON; a text that is not JSON gets its "key": value pairs masked; a body
    // over the size or depth limit is replaced by a note of its size.
    static QString maskedText(QByteArrayView body);
    // The "key": value pairs of a text that is not (whole) JSON, masked by the same rules.
    static QString maskedPairs(const QString &text);
};
