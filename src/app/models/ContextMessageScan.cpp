/*
 * Checks a message body in one pass, without building a JSON tree, and picks out the few texts
 * that identify a context update. scan() drives a Scanner through nested record functions, each
 * giving object() a callback that reads one member's value. A false from any of them travels up
 * and ends the scan. An empty result means only that this scan does not vouch for the body: it
 * also refuses some valid JSON, such as a known field given twice. The texts found are slices of
 * the body, so it must stay alive until scan() has copied them.
 */
#include "ContextMessageScan.h"

#include "Decimal.h"
#include "IsoDateTime.h"

#include <QString>
#include <array>
#include <charconv>
#include <cmath>

// The records' fields and types below follow the readers of RabbitMessage, CreateTaskData,
// AppContext, Order, OrderItem, ProductItem, ModifierItem, Client, Loyalty, Promotion and
// Recommendation: absent and null take the default, a present value of another type fails
// the read. A field added to one of those readers is simply skipped here (any value passes),
// which is wrong only if the new field can fail: tst_ContextMessageScan compares the two on
// every field.

namespace {

// A text between its quotes, as it stands in the body.
struct Text
{
    // Null until a text has been read. An empty text "" has size 0 but a non-null begin, which is
    // how scan() tells a missing "created_at" from a present one.
    const char *begin = nullptr;
    qsizetype size = 0;
    // Set when a backslash occurs between the quotes: view() then shows the undecoded spelling,
    // not the text it stands for.
    bool escaped = false;

    QByteArrayView view() const { return QByteArrayView(begin, size); }
    // Field names are matched on every member: a compare the compiler unrolls.
    template<size_t N> bool is(const char (&word)[N]) const
    {
        // N counts the closing NUL of the literal: "name" has N = 5 and compares 4 bytes. The size
        // test comes first, so the compare stays inside the text.
        return size == qsizetype(N - 1) && !escaped && __builtin_memcmp(begin, word, N - 1) == 0;
    }
};

// Built at compile time: true for 0x20 to 0x7F except the quote and the backslash. Any other byte
// stops the fast loop in string() and gets its own check.
constexpr std::array<bool, 256> plainBytes()
{
    std::array<bool, 256> plain {};
    for (int c = 0x20; c < 0x80; ++c)
        plain[size_t(c)] = c != '"' && c != '\\';
    return plain;
}

constexpr std::array<bool, 256> kPlain = plainBytes();

// A cursor over the body. The readers skip blanks first and then move past what they accept. After
// a false the position and the depth are left wherever they were, so the scan must be given up,
// not resumed.
class Scanner
{
public:
    explicit Scanner(QByteArrayView body)
        : m_p(body.data())
        , m_end(body.data() + body.size())
    {
    }

    // The loops below run on a local pointer: the bytes read are chars, which may alias the
    // member, so a loop on the member stores it on every step.
    char peek()
    {
        const char *p = m_p;
        while (p < m_end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
        m_p = p;
        return p < m_end ? *p : '\0';
    }
    // peek() also returns NUL for a NUL byte inside the body, so the position has to confirm the
    // end.
    bool atEnd() { return peek() == '\0' && m_p == m_end; }

    bool literal(QByteArrayView word)
    {
        peek();
        // The length is tested before the bytes are viewed. Only the prefix is compared: "nullx"
        // passes here, and the caller then fails on the "x", where it expects a comma or a closing
        // bracket.
        if (m_end - m_p < word.size() || QByteArrayView(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }

    // Checks a text without decoding it. `out` is filled only on success and may be null when just
    // the syntax matters.
    bool string(Text *out)
    {
        if (peek() != '"')
            return false;
        const char *const begin = ++m_p;
        const char *const end = m_end;
        const char *p = m_p;
        bool escaped = false;
        while (p < end) {
            // Printable ASCII other than the quote and the backslash, the most of any text.
            while (p < end && kPlain[static_cast<unsigned char>(*p)])
                ++p;
            if (p == end)
                break;
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                if (out)
                    *out = Text { begin, p - begin, escaped };
                m_p = p + 1;
                return true;
            }
            // The lead starts at 0xC2 because 0xC0 and 0xC1 would spell ASCII in two bytes. For D0
            // 94 the second byte masks to 0x80 and both are skipped. A pair cut short falls
            // through to utf8(), which refuses it.
            if (c >= 0xC2 && c <= 0xDF && end - p >= 2
                && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80) {
                // Two bytes (Cyrillic among them): always a sound sequence.
                p += 2;
                continue;
            }
            // JSON allows control characters in a text only as escapes.
            if (c < 0x20)
                return false;
            // escape() and utf8() work on the member, so the local position is stored before the
            // call and fetched again after it.
            m_p = p;
            if (c == '\\') {
                escaped = true;
                if (!escape())
                    return false;
            } else if (!utf8()) {
                return false;
            }
            p = m_p;
        }
        return false;
    }

    // A number as JSON spells it, finite as a double; `fitsWhole`: whether it cut toward zero
    // fits 64 bits.
    bool number(bool *fitsWhole = nullptr)
    {
        peek();
        const char *begin = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        const char *wholeBegin = m_p;
        // A leading zero ends the whole part. In "012" only the "0" is taken, and the caller then
        // fails on the "1".
        if (m_p < m_end && *m_p == '0')
            ++m_p;
        else if (!digits())
            return false;
        // Counted after the sign and before the point: "-12.5" gives 2.
        const qsizetype wholeDigits = m_p - wholeBegin;
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (!digits())
                return false;
        }
        const bool exponent = m_p < m_end && (*m_p == 'e' || *m_p == 'E');
        if (exponent) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                return false;
        }
        // Without an exponent, the digits before the point tell: up to 18 fit 64 bits, up to
        // 308 a double. Only the others are converted to see.
        if (!exponent && wholeDigits <= 18) {
            if (fitsWhole)
                *fitsWhole = true;
            return true;
        }
        if (!exponent && wholeDigits <= 308 && !fitsWhole)
            return true;
        double value = 0;
        // The conversion must succeed and use up the whole spelling; 1e400 is well formed but too
        // large for a double, so it fails.
        const std::from_chars_result read = std::from_chars(begin, m_p, value);
        if (read.ec != std::errc() || read.ptr != m_p || !std::isfinite(value))
            return false;
        if (fitsWhole) {
            // The upper bound is exclusive because the largest 64-bit value has no exact double.
            // 9223372036854775807 has 19 digits, is converted, rounds up to the bound and counts
            // as not fitting. The lower bound does fit, so it is inclusive.
            const double cut = std::trunc(value);
            *fitsWhole = cut < 9223372036854775808.0 && cut >= -9223372036854775808.0;
        }
        return true;
    }

    // Any value.
    bool value()
    {
        // Used for members no record knows. At the end of the body peek() gives NUL, which lands
        // in number() and fails for want of a digit.
        switch (peek()) {
        case '{':
            // The key is ignored here, so inside an unknown member repeated and escaped keys are
            // accepted.
            return object([this](const Text &) { return value(); });
        case '[':
            return array([this] { return value(); });
        case '"':
            return string(nullptr);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    // `member(key)` reads the member's value.
    template<class Member> bool object(Member &&member)
    {
        // The depth grows only once the brace is seen, and this limit is what bounds the recursion
        // through value(). It is lowered again on success only, since a failure ends the scan.
        if (peek() != '{' || ++m_depth > ContextMessageScan::kMaxDepth)
            return false;
        ++m_p;
        if (peek() == '}') {
            ++m_p;
            --m_depth;
            return true;
        }
        for (;;) {
            Text key;
            if (!string(&key) || peek() != ':')
                return false;
            ++m_p;
            if (!member(key))
                return false;
            // After a comma the loop demands another key, so {"a":1,} fails: string() finds the
            // brace instead of a quote.
            const char next = peek();
            if (next != ',' && next != '}')
                return false;
            ++m_p;
            if (next == '}')
                break;
        }
        --m_depth;
        return true;
    }

    template<class Element> bool array(Element &&element)
    {
        // Shares the depth count with object(), so a mix of nested arrays and objects meets the
        // same limit.
        if (peek() != '[' || ++m_depth > ContextMessageScan::kMaxDepth)
            return false;
        ++m_p;
        if (peek() == ']') {
            ++m_p;
            --m_depth;
            return true;
        }
        for (;;) {
            // The element reader must fail on a closing bracket: that is what refuses "[1,]".
            if (!element())
                return false;
            const char next = peek();
            if (next != ',' && next != ']')
                return false;
            ++m_p;
            if (next == ']')
                break;
        }
        --m_depth;
        return true;
    }

private:
    bool digits()
    {
        const char *const begin = m_p;
        const char *p = begin;
        while (p < m_end && *p >= '0' && *p <= '9')
            ++p;
        m_p = p;
        // At least one digit is required, so number() refuses "1." and "1e".
        return p != begin;
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool escape()
    {
        // Called with the position on the backslash; the character after it must exist before it
        // is read.
        if (m_end - m_p < 2)
            return false;
        switch (m_p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            m_p += 2;
            return true;
        case 'u': {
            if (m_end - m_p < 6)
                return false;
            int code = 0;
            for (int i = 2; i < 6; ++i) {
                const int digit = hexDigit(m_p[i]);
                if (digit < 0)
                    return false;
                code = code * 16 + digit;
            }
            // Surrogates and NUL: not worth being sure how the parser takes them.
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            m_p += 6;
            return true;
        }
        default:
            return false;
        }
    }

    // One multi-byte UTF-8 sequence, shortest form, no surrogate, at most U+10FFFF.
    bool utf8()
    {
        const auto *p = reinterpret_cast<const unsigned char *>(m_p);
        const auto *end = reinterpret_cast<const unsigned char *>(m_end);
        const unsigned char lead = p[0];
        int length = 0;
        // Bounds for the second byte, narrowed for four leads. After E0 a byte below A0 would have
        // a shorter form, as would one below 90 after F0. After ED a byte above 9F would be a
        // surrogate (ED A0 80 is U+D800), and after F4 one above 8F would pass U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The length test must stay first: it keeps the reads of p[1] and the bytes after it
        // inside the body.
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        }
        m_p += length;
        return true;
    }

    const char *m_p;
    const char *const m_end;
    // The number of objects and arrays open at the current position.
    int m_depth = 0;
};

// Each known field of a record once: a repeated one may be read either way.
class Fields
{
public:
    // True the first time a field number is seen, false after that. The numbers must differ within
    // a record and stay below 32, the bits of m_seen. Each object read needs its own Fields, or
    // the second element of a list would look like a repeat.
    bool first(int field)
    {
        const quint32 bit = quint32(1) << field;
        if (m_seen & bit)
            return false;
        m_seen |= bit;
        return true;
    }

private:
    quint32 m_seen = 0;
};

// ---- values, as JsonReader reads them ----

bool textOrNull(Scanner &s, Text *out = nullptr)
{
    // For null, `out` is left untouched, so its begin stays null just as for an absent member.
    return s.peek() == 'n' ? s.literal("null") : s.string(out);
}

bool booleanOrNull(Scanner &s)
{
    switch (s.peek()) {
    case 't':
        return s.literal("true");
    case 'f':
        return s.literal("false");
    case 'n':
        return s.literal("null");
    default:
        return false;
    }
}

bool isNumberStart(char c)
{
    return c == '-' || (c >= '0' && c <= '9');
}

bool fractionOrNull(Scanner &s)
{
    const char c = s.peek();
    if (c == 'n')
        return s.literal("null");
    return isNumberStart(c) && s.number();
}

// Cut toward zero, it must fit 64 bits.
bool wholeOrNull(Scanner &s)
{
    const char c = s.peek();
    if (c == 'n')
        return s.literal("null");
    // A well-formed number can still be too large, so both results count: 12.9 passes as 12, while
    // 1e19 is read but does not fit.
    bool fits = false;
    return isNumberStart(c) && s.number(&fits) && fits;
}

// "12", "-3.50", "+0.5": digits with a point between them, which Decimal::parse always takes.
bool isPlainDecimal(QByteArrayView text)
{
    // Forms such as ".5", "5." or "1e3" are not plain; decimalOrNull leaves those to
    // Decimal::parse.
    qsizetype i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i != from;
    };
    if (!digits())
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    return i == text.size();
}

// A number, or a text that is a decimal number.
bool decimalOrNull(Scanner &s)
{
    const char c = s.peek();
    if (c == 'n')
        return s.literal("null");
    if (c == '"') {
        Text text;
        // An escaped text is refused, since view() would hand on its undecoded bytes.
        if (!s.string(&text) || text.escaped)
            return false;
        // The byte check goes first and spares the usual amounts the conversion to QString.
        return isPlainDecimal(text.view())
            || Decimal::parse(QString::fromUtf8(text.view())).has_value();
    }
    return isNumberStart(c) && s.number();
}

bool textListOrNull(Scanner &s)
{
    if (s.peek() == 'n')
        return s.literal("null");
    // Null may stand for the whole list but not for an element: string() demands a quote.
    return s.array([&s] { return s.string(nullptr); });
}

template<class Read> bool objectOrNull(Scanner &s, Read &&read)
{
    if (s.peek() == 'n')
        return s.literal("null");
    return read(s);
}

template<class Read> bool objectListOrNull(Scanner &s, Read &&read)
{
    if (s.peek() == 'n')
        return s.literal("null");
    // Here too a null element fails, because the record readers passed in demand an opening brace.
    return s.array([&] { return read(s); });
}

// ---- the records ----

bool modifierItem(Scanner &s)
{
    Fields fields;
    return s.object([&](const Text &key) {
        if (key.escaped)
            return false;
        // The pattern of all the records: a repeated field fails before its value is read, a known
        // one is checked for its type, and an unknown one is skipped by value().
        if (key.is("name"))
            return fields.first(0) && textOrNull(s);
        if (key.is("quantity"))
            return fields.first(1) && decimalOrNull(s);
        if (key.is("price"))
            return fields.first(2) && decimalOrNull(s);
        if (key.is("cost"))
            return fields.first(3) && decimalOrNull(s);
        return s.value();
    });
}

bool productItem(Scanner &s)
{
    Fields fields;
    return s.object([&](const Text &key) {
        if (key.escaped)
            return false;
        if (key.is("name"))
            return fields.first(0) && textOrNull(s);
        if (key.is("quantity"))
            return fields.first(1) && decimalOrNull(s);
        if (key.is("price"))
            return fields.first(2) && decimalOrNull(s);
        if (key.is("cost"))
            return fields.first(3) && decimalOrNull(s);
        // An absent, null or empty list passes; otherwise each element is checked as a record with
        // its own Fields.
        if (key.is("modifiers"))
            return fields.first(4) && objectListOrNull(s, modifierItem);
        return s.value();
    });
}

bool orderItem(Scanner &s)
{
    Fields fields;
    return s.object([&](const Text &key) {
        if (key.escaped)
            return false;
        if (key.is("itemType"))
            return fields.first(0) && wholeOrNull(s);
        if (key.is("primary"))
            return fields.first(1) && objectOrNull(s, productItem);
        if (key.is("secondary"))
            return fields.first(2) && objectOrNull(s, productItem);
        // The item's own list, separate from the "modifiers" inside "primary" and "secondary".
        if (key.is("modifiers"))
            return fields.first(3) && objectListOrNull(s, modifierItem);
        return s.value();
    });
}

bool client(Scanner &s)
{
    Fields fields;
    return s.object([&](const Text &key) {
        if (key.escaped)
            return false;
        if (key.is("name"))
            return fields.first(0) && textOrNull(s);
        if (key.is("surname"))
            return fields.first(1) && textOrNull(s);
        if (key.is("phoneNumber"))
            return fields.first(2) && textOrNull(s);
        if (key.is("cardNumber"))
            return fields.first(3) && textOrNull(s);
        if (key.is("imageUrl"))
            return fields.first(4) && textOrNull(s);
        return s.value();
    });
}

bool promotion(Scanner &s)
{
    Fields fields;
    return s.object([&](const Text &key) {
        if (key.escaped)
            return false;
        if (key.is("name"))
            return fields.first(0) && textOrNull(s);
        if (key.is("tags"))
            return fields.first(1) && textListOrNull(s);
        if (key.is("imageUrl"))
            return fields.first(2) && textOrNull(s);
        return s.value();
    });
}

bool recommendation(Scanner &s)
{
    Fields fields;
    return s.object([&](const Text &key) {
        if (key.escaped)
            return false;
        if (key.is("name"))
            return fields.first(0) && textOrNull(s);
        if (key.is("tags"))
            return fields.first(1) && textListOrNull(s);
        if (key.is("imageUrl"))
            return fields.first(2) && textOrNull(s);
        // Price and weight may come as a number or as a decimal text: 12.5 and "12.5" both pass.
        if (key.is("price"))
            return fields.first(3) && decimalOrNull(s);
        if (key.is("weight"))
            return fields.first(4) && decimalOrNull(s);
        if (key.is("weightType"))
            return fields.first(5) && textOrNull(s);
        return s.value();
    });
}

bool loyalty(Scanner &s)
{
    Fields fields;
    return s.object([&](const Text &key) {
        if (key.escaped)
            return false;
        if (key.is("recommendations"))
            return fields.first(0) && objectListOrNull(s, recommendation);
        if (key.is("promotions"))
            return fields.first(1) && objectListOrNull(s, promotion);
        if (key.is("anonymousGreetingText"))
            return fields.first(2) && textOrNull(s);
        if (key.is("anonymousLoyaltyText"))
            return fields.first(3) && textOrNull(s);
        if (key.is("anonymousQrData"))
            return fields.first(4) && textOrNull(s);
        if (key.is("clientGreetingMessage"))
            return fields.first(5) && textOrNull(s);
        if (key.is("clientPointsTotal"))
            return fields.first(6) && wholeOrNull(s);
        if (key.is("clientPointsAvailable"))
            return fields.first(7) && wholeOrNull(s);
        if (key.is("orderPointsEarned"))
            return fields.first(8) && wholeOrNull(s);
        if (key.is("promotionsApplied"))
            return fields.first(9) && wholeOrNull(s);
        // Has no 64-bit limit, unlike the whole-number points above: 1e19 passes here and fails
        // there. A number in quotes fails in both.
        if (key.is("orderPointsSpent"))
            return fields.first(10) && fractionOrNull(s);
        if (key.is("bonusEarnEnabled"))
            return fields.first(11) && booleanOrNull(s);
        if (key.is("loyaltyEnabled"))
            return fields.first(12) && booleanOrNull(s);
        return s.value();
    });
}

bool order(Scanner &s, Text &id)
{
    Fields fields;
    return s.object([&](const Text &key) {
        if (key.escaped)
            return false;
        if (key.is("orderItems"))
            return fields.first(0) && objectListOrNull(s, orderItem);
        // The only text kept from the order; an absent or null id leaves the caller's slice empty.
        if (key.is("id"))
            return fields.first(1) && textOrNull(s, &id);
        if (key.is("number"))
            return fields.first(2) && textOrNull(s);
        if (key.is("loyalty"))
            return fields.first(3) && objectOrNull(s, loyalty);
        if (key.is("client"))
            return fields.first(4) && objectOrNull(s, client);
        if (key.is("discountAmount"))
            return fields.first(5) && decimalOrNull(s);
        if (key.is("status"))
            return fields.first(6) && textOrNull(s);
        return s.value();
    });
}

bool roundingRuleOrNull(Scanner &s)
{
    if (s.peek() == 'n')
        return s.literal("null");
    Text rule;
    // The match is exact, so "down" fails. These are the texts AppContext::fromJson names as
    // expected, and it throws on an unknown one.
    return s.string(&rule) && (rule.is("None") || rule.is("Down") || rule.is("Up"));
}

bool appContext(Scanner &s, Text &terminalId, Text &orderId)
{
    Fields fields;
    return s.object([&](const Text &key) {
        if (key.escaped)
            return false;
        if (key.is("terminalId"))
            return fields.first(0) && textOrNull(s, &terminalId);
        if (key.is("greetingText"))
            return fields.first(1) && textOrNull(s);
        if (key.is("greetingLogoImage"))
            return fields.first(2) && textOrNull(s);
        if (key.is("roundingRule"))
            return fields.first(3) && roundingRuleOrNull(s);
        if (key.is("greetingPromoImages"))
            return fields.first(4) && textListOrNull(s);
        if (key.is("currentIikoScreen"))
            return fields.first(5) && textOrNull(s);
        if (key.is("orderOpened"))
            return fields.first(6) && booleanOrNull(s);
        // order() needs a second argument, so a lambda binds orderId to fit the one-argument form
        // objectOrNull calls. A null order leaves orderId unset.
        if (key.is("order"))
            return fields.first(7)
                && objectOrNull(s, [&](Scanner &in) { return order(in, orderId); });
        return s.value();
    });
}

// Collects slices of the body while "data" is read; `payload` records that the member was met at
// all, which the slices alone could not tell.
struct Task
{
    Text terminalId;
    Text componentKey;
    Text method;
    Text createdAt;
    Text contextTerminalId;
    Text orderId;
    bool payload = false;
};

bool createTask(Scanner &s, Task &task)
{
    Fields fields;
    return s.object([&](const Text &key) {
        if (key.escaped)
            return false;
        if (key.is("id"))
            return fields.first(0) && textOrNull(s);
        if (key.is("terminal_id"))
            return fields.first(1) && textOrNull(s, &task.terminalId);
        if (key.is("component_key"))
            return fields.first(2) && textOrNull(s, &task.componentKey);
        if (key.is("relative_expiration"))
            return fields.first(3) && wholeOrNull(s);
        if (key.is("method"))
            return fields.first(4) && textOrNull(s, &task.method);
        if (key.is("payload")) {
            task.payload = true;
            // Not wrapped in objectOrNull: unlike a null order, a null payload fails the scan.
            return fields.first(5) && appContext(s, task.contextTerminalId, task.orderId);
        }
        if (key.is("created_at"))
            return fields.first(6) && textOrNull(s, &task.createdAt);
        return s.value();
    });
}

// Copies a slice out of the body, so the envelope no longer depends on it; a text that was never
// read gives an empty array.
QByteArray bytesOf(const Text &text)
{
    return text.view().toByteArray();
}

} // namespace

std::optional<ContextMessageScan::Envelope> ContextMessageScan::scan(QByteArrayView body)
{
    // Oversized bodies are turned away before a byte is read.
    if (body.size() > kMaxBytes)
        return std::nullopt;
    Scanner s(body);
    Fields fields;
    Text method;
    Task task;
    bool data = false;
    const bool read = s.object([&](const Text &key) {
        if (key.escaped)
            return false;
        if (key.is("method"))
            return fields.first(0) && s.string(&method);
        if (key.is("data")) {
            data = true;
            return fields.first(1) && createTask(s, task);
        }
        return s.value();
    });
    // Members may come in any order, so the methods can be judged only after the whole body is
    // read. atEnd() refuses anything but blanks after the closing brace. The null test on `begin`
    // catches an absent or null creation time, and an escaped one is refused because its bytes are
    // parsed undecoded.
    if (!read || !s.atEnd() || !data || !task.payload || !method.is("create_task")
        || !task.method.is("gs_update_context") || !task.createdAt.begin || task.createdAt.escaped)
        return std::nullopt;
    const std::optional<IsoDateTime> created
        = IsoDateTime::parse(QString::fromUtf8(task.createdAt.view()));
    if (!created)
        return std::nullopt;
    // The slices are copied only now, after every check has passed, so refused messages cost no
    // copies of these ids.
    Envelope envelope;
    envelope.terminalId = bytesOf(task.terminalId);
    envelope.componentKey = bytesOf(task.componentKey);
    envelope.contextTerminalId = bytesOf(task.contextTerminalId);
    envelope.orderId = bytesOf(task.orderId);
    envelope.createdAtMicros = created->microsSinceEpoch();
    return envelope;
}
