/*
 * Masks sensitive values in JSON before they reach a log line. The key alone picks the rule, and
 * the rule then decides how much of the value survives. A body is first checked for size and
 * depth, then searched for telltale words, and only then parsed and masked as a tree. If parsing
 * fails, a pattern search over the raw text applies the same key rules to whatever pairs it finds.
 */
#include "JsonLogMask.h"

#include "JsonLimits.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace {

std::string maskLowerKey(std::string_view key)
{
    std::string lower(key);
    // Folds only A to Z, so the result does not depend on the locale and other bytes of a UTF-8
    // key stay as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lower;
}

bool maskEndsWith(std::string_view text, std::string_view tail)
{
    // The size test must come first: with a longer tail the subtraction would wrap around and
    // substr would throw.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Drops everything but digits and keeps the last four, so "12-34-56" becomes "***3456".
QString maskLastFour(const QString &text)
{
    // Already masked: masking again must not take the kept digits away.
    if (text.startsWith(JsonLogMask::kMask)) {
        // Without this exit "***4567" would count as a four-digit number and shrink to "***".
        const QStringView kept = QStringView(text).mid(JsonLogMask::kMask.size());
        if (kept.size() <= 4
            && std::all_of(kept.begin(), kept.end(), [](QChar c) { return c.isDigit(); }))
            return text;
    }
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit())
            digits.append(c);
    }
    // Four digits or fewer would be the whole number: nothing is kept then.
    if (digits.size() <= 4)
        return JsonLogMask::kMask;
    return JsonLogMask::kMask + digits.right(4);
}

// Whether a text could hold a key that some rule masks: one of the key words in any letter case,
// or a backslash (an escape could spell one). A text without either has nothing to mask, so its
// log line needs no parse.
bool mayHoldMaskedKey(QByteArrayView text)
{
    if (text.contains('\\'))
        return true;
    const QByteArray lower = text.toByteArray().toLower();
    // Each name that ruleFor masks must contain one of these words, as "settings_pin" contains
    // "pin". A new rule without a matching word here would let maskedText return the body
    // unmasked.
    static const QByteArrayView words[] = {
        "pass",  "secret",  "pin",    "surname",         "last_name", "lastname",
        "token", "api_key", "apikey", "app_metrica_key", "phone",     "card",
    };
    return std::any_of(std::begin(words), std::end(words),
                       [&lower](QByteArrayView word) { return lower.contains(word); });
}

} // namespace

JsonLogMask::Rule JsonLogMask::ruleFor(std::string_view key)
{
    const std::string k = maskLowerKey(key);
    static const std::string_view hidden[] = {
        "password", "settings_pin", "pin",           "surname",  "last_name",
        "lastname", "access_token", "refresh_token", "id_token", "app_metrica_key",
    };
    // These names must match in full, so "pin" is hidden while "shipping" is kept.
    for (std::string_view name : hidden) {
        if (k == name)
            return Rule::Hide;
    }
    // Looser matches for compound names such as "old_password" or "maps_api_key". They run before
    // the last-four names, so Hide wins if a key ever fits both.
    if (k.find("password") != std::string::npos || k.find("secret") != std::string::npos
        || maskEndsWith(k, "api_key") || maskEndsWith(k, "apikey"))
        return Rule::Hide;
    static const std::string_view lastFour[] = {
        "phonenumber", "phone_number", "phone", "cardnumber", "card_number", "card",
    };
    for (std::string_view name : lastFour) {
        if (k == name)
            return Rule::LastFour;
    }
    return Rule::Keep;
}

OrderedJson JsonLogMask::maskedValue(const OrderedJson &value, Rule rule)
{
    if (rule == Rule::Keep || value.is_null())
        return value;
    // Only strings and numbers have digits to keep. A boolean, list or object under such a key
    // falls through and is replaced whole by "***". A masked number becomes a string.
    if (rule == Rule::LastFour && (value.is_string() || value.is_number())) {
        const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                               : QString::fromStdString(value.dump());
        return maskLastFour(text).toStdString();
    }
    return kMask.toStdString();
}

bool JsonLogMask::mask(OrderedJson &json)
{
    bool masked = false;
    // A work list takes the place of recursion. The stored pointers stay valid because values are
    // only replaced in place, and a replaced value is not put on the list.
    std::vector<OrderedJson *> pending { &json };
    while (!pending.empty()) {
        OrderedJson *node = pending.back();
        pending.pop_back();
        if (node->is_object()) {
            for (auto it = node->begin(); it != node->end(); ++it) {
                const Rule rule = ruleFor(it.key());
                if (rule != Rule::Keep && !it.value().is_null()) {
                    it.value() = maskedValue(it.value(), rule);
                    masked = true;
                } else if (it.value().is_structured()) {
                    pending.push_back(&it.value());
                }
            }
        } else if (node->is_array()) {
            for (OrderedJson &element : *node) {
                if (element.is_structured())
                    pending.push_back(&element);
            }
        }
    }
    return masked;
}

QString JsonLogMask::maskedText(QByteArrayView body)
{
    // The limits come before the parse, with the log's own byte limit in place of the larger
    // default.
    switch (JsonLimits::check(body, JsonLimits::kMaxDepth, kMaxLogBytes)) {
    case JsonLimits::Verdict::TooLarge:
        return QStringLiteral("<%1 bytes, not shown: too large>").arg(body.size());
    case JsonLimits::Verdict::TooDeep:
        return QStringLiteral("<%1 bytes, not shown: nested too deep>").arg(body.size());
    case JsonLimits::Verdict::Fits:
        break;
    }
    if (!mayHoldMaskedKey(body))
        return QString::fromUtf8(body);
    OrderedJson json = OrderedJson::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded())
        return maskedPairs(QString::fromUtf8(body));
    // When no key matched, the received text is returned rather than a new dump, so its spacing
    // and number spelling survive.
    if (!mask(json))
        return QString::fromUtf8(body);
    return JsonText::dump(json);
}

// Replaces only group 3, the value, and copies all text around it unchanged: {"pin":1234, becomes
// {"pin":"***", even though the closing brace is absent.
QString JsonLogMask::maskedPairs(const QString &text)
{
    // A quoted key, a colon, then a quoted string or a bare number.
    static const QRegularExpression pattern(QStringLiteral(
        R"re("((?:[^"\\]|\\.){1,64})"(\s*:\s*)("(?:[^"\\]|\\.)*"|-?[0-9][0-9.eE+-]*))re"));
    QString result;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The key as JSON means it: escapes such as \u005f decoded.
        const OrderedJson key = OrderedJson::parse(
            QStringLiteral("\"%1\"").arg(match.captured(1)).toStdString(), nullptr, false);
        const Rule rule = key.is_string() ? ruleFor(key.get<std::string>()) : Rule::Keep;
        // Leaves "from" where it is, so the kept pair is copied along with the text before the
        // next masked value or with the tail.
        if (rule == Rule::Keep)
            continue;
        const OrderedJson value
            = OrderedJson::parse(match.captured(3).toStdString(), nullptr, false);
        // The number pattern is looser than JSON: 0123456 matches but does not parse, so it is
        // hidden completely instead of keeping four digits.
        const OrderedJson masked
            = value.is_discarded() ? OrderedJson(kMask.toStdString()) : maskedValue(value, rule);
        result += QStringView(text).mid(from, match.capturedStart(3) - from);
        result += JsonText::dump(masked);
        from = match.capturedEnd(3);
    }
    // A masked value comes after its key, so "from" is above zero once anything has been replaced.
    if (from == 0)
        return text;
    result += QStringView(text).mid(from);
    return result;
}
