#include "Decimal.h"

#include <QHashFunctions>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Upper bounds on what one piece of text may make us compute. Without them a short
// input such as "1e999999999" would ask for a billion-digit integer.
constexpr qsizetype MaxTextLength = 10000;
constexpr long long MaxScale = 10000;
constexpr long long MaxAddedDigits = 10000;

using BigInt = Decimal::BigInt;

BigInt powerOfTen(long long exponent)
{
    return boost::multiprecision::pow(BigInt(10), static_cast<unsigned>(exponent));
}

// The unscaled value of `d` re-expressed at a scale of at least d.scale().
BigInt unscaledAt(const Decimal &d, int scale)
{
    if (scale <= d.scale())
        return d.unscaled();
    return d.unscaled() * powerOfTen(scale - d.scale());
}

// BigInt arithmetic yields expression templates; this gives a plain number to call members on.
BigInt absolute(const BigInt &value)
{
    return value < 0 ? BigInt(-value) : value;
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Writes |unscaled| / 10^scale as "int.frac" with exactly `scale` fraction digits.
std::string plainDigits(const BigInt &unscaled, int scale)
{
    std::string digits = absolute(unscaled).str();
    if (scale <= 0)
        return digits;
    const auto fractionLength = static_cast<std::string::size_type>(scale);
    if (digits.size() <= fractionLength)
        digits.insert(0, fractionLength + 1 - digits.size(), '0');
    digits.insert(digits.size() - fractionLength, 1, '.');
    return digits;
}

QString withSign(const BigInt &unscaled, const std::string &digits)
{
    QString text;
    text.reserve(static_cast<qsizetype>(digits.size()) + 1);
    if (unscaled < 0)
        text += u'-';
    text += QLatin1StringView(digits.data(), static_cast<qsizetype>(digits.size()));
    return text;
}

} // namespace

Decimal::Decimal(int value)
    : m_unscaled(value)
{
}

Decimal::Decimal(long long value)
    : m_unscaled(value)
{
}

Decimal::Decimal(BigInt unscaled, int scale)
    : m_unscaled(std::move(unscaled))
    , m_scale(scale)
{
    // A negative scale means trailing zeros; fold them into the integer so every
    // other operation can rely on scale >= 0.
    if (m_scale < 0) {
        m_unscaled *= powerOfTen(-static_cast<long long>(m_scale));
        m_scale = 0;
    }
}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    if (text.size() > MaxTextLength)
        return std::nullopt;

    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    std::string digits;
    digits.reserve(static_cast<std::string::size_type>(n));
    long long fractionDigits = 0;
    bool sawDigit = false;
    bool sawPoint = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (isAsciiDigit(c)) {
            sawDigit = true;
            // Leading zeros would be read as octal by BigInt's string constructor.
            if (!(digits.empty() && c == u'0'))
                digits += static_cast<char>(c);
            if (sawPoint)
                ++fractionDigits;
        } else if (c == u'.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    if (!sawDigit)
        return std::nullopt;

    long long exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            exponentNegative = text[i] == u'-';
            ++i;
        }
        if (i >= n || !isAsciiDigit(text[i].unicode()))
            return std::nullopt;
        for (; i < n && isAsciiDigit(text[i].unicode()); ++i) {
            // Saturate: anything past the bounds is rejected below, so the exact
            // magnitude of an absurd exponent does not matter.
            if (exponent <= MaxScale + MaxAddedDigits + MaxTextLength)
                exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;

    const long long scale = fractionDigits - exponent;
    if (scale > MaxScale || -scale > MaxAddedDigits)
        return std::nullopt;

    BigInt unscaled = digits.empty() ? BigInt(0) : BigInt(digits);
    if (negative)
        unscaled = -unscaled;
    return Decimal(std::move(unscaled), static_cast<int>(scale));
}

Decimal Decimal::parseOrThrow(const QString &text)
{
    if (auto value = parse(text))
        return *std::move(value);
    throw std::invalid_argument("not a decimal number: \"" + text.toStdString() + '"');
}

int Decimal::sign() const
{
    return m_unscaled.sign();
}

QString Decimal::toString() const
{
    const Decimal n = normalized();
    return withSign(n.m_unscaled, plainDigits(n.m_unscaled, n.m_scale));
}

QString Decimal::toStringAsFixed(int places) const
{
    places = std::max(places, 0);
    const Decimal rounded = round(places, Rounding::HalfUp);
    const BigInt unscaled = unscaledAt(rounded, places);
    // `unscaled` is zero whenever the rounded value is, so no "-0.00" can appear.
    return withSign(unscaled, plainDigits(unscaled, places));
}

Decimal Decimal::operator+(const Decimal &other) const
{
    const int scale = std::max(m_scale, other.m_scale);
    return Decimal(unscaledAt(*this, scale) + unscaledAt(other, scale), scale);
}

Decimal Decimal::operator-(const Decimal &other) const
{
    const int scale = std::max(m_scale, other.m_scale);
    return Decimal(unscaledAt(*this, scale) - unscaledAt(other, scale), scale);
}

Decimal Decimal::operator*(const Decimal &other) const
{
    return Decimal(m_unscaled * other.m_unscaled, m_scale + other.m_scale);
}

Decimal Decimal::operator-() const
{
    return Decimal(-m_unscaled, m_scale);
}

Decimal &Decimal::operator+=(const Decimal &other)
{
    return *this = *this + other;
}

Decimal &Decimal::operator-=(const Decimal &other)
{
    return *this = *this - other;
}

bool Decimal::operator==(const Decimal &other) const
{
    if (m_scale == other.m_scale)
        return m_unscaled == other.m_unscaled;
    return (*this <=> other) == 0;
}

std::strong_ordering Decimal::operator<=>(const Decimal &other) const
{
    // Differing signs settle it without scaling either side up.
    if (sign() != other.sign())
        return sign() <=> other.sign();
    const int scale = std::max(m_scale, other.m_scale);
    const int c = unscaledAt(*this, scale).compare(unscaledAt(other, scale));
    return c <=> 0;
}

Decimal Decimal::floor() const
{
    return round(0, Rounding::Floor);
}

Decimal Decimal::ceil() const
{
    return round(0, Rounding::Ceil);
}

Decimal Decimal::truncate() const
{
    return round(0, Rounding::TowardZero);
}

Decimal Decimal::round(int places, Rounding mode) const
{
    // Already exact at that precision; keep the value (and its scale) as it is.
    if (places >= m_scale)
        return *this;

    // Negative places round to tens, hundreds, ...; the constructor folds the
    // negative result scale back into the integer.
    const BigInt divisor = powerOfTen(static_cast<long long>(m_scale) - places);
    BigInt quotient = m_unscaled / divisor; // truncates toward zero
    const BigInt remainder = m_unscaled % divisor; // carries the sign of m_unscaled
    if (remainder != 0) {
        const int away = m_unscaled.sign();
        switch (mode) {
        case Rounding::TowardZero:
            break;
        case Rounding::Floor:
            if (away < 0)
                quotient -= 1;
            break;
        case Rounding::Ceil:
            if (away > 0)
                quotient += 1;
            break;
        case Rounding::HalfUp:
        case Rounding::HalfEven: {
            const BigInt twiceRemainder = absolute(remainder) * 2;
            const int half = twiceRemainder.compare(divisor);
            const bool tie = half == 0;
            const bool odd = boost::multiprecision::bit_test(absolute(quotient), 0);
            if (half > 0 || (tie && (mode == Rounding::HalfUp || odd)))
                quotient += away;
            break;
        }
        }
    }
    return Decimal(std::move(quotient), places);
}

Decimal Decimal::normalized() const
{
    if (m_unscaled == 0)
        return Decimal();
    BigInt unscaled = m_unscaled;
    int scale = m_scale;
    // Strip several zeros per division while that is possible, then single ones.
    static const BigInt tenToTheEighteen = powerOfTen(18);
    while (scale >= 18 && unscaled % tenToTheEighteen == 0) {
        unscaled /= tenToTheEighteen;
        scale -= 18;
    }
    while (scale > 0 && unscaled % 10 == 0) {
        unscaled /= 10;
        scale -= 1;
    }
    return Decimal(std::move(unscaled), scale);
}

double Decimal::toDouble() const
{
    // std::from_chars rounds correctly and, unlike strtod, ignores the process locale
    // (QCoreApplication adopts the user's, which may use ',' as decimal point).
    const Decimal n = normalized();
    const std::string digits = absolute(n.m_unscaled).str();
    std::string text = n.isNegative() ? '-' + digits : digits;
    if (n.m_scale > 0)
        text += "e-" + std::to_string(n.m_scale);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Unlike strtod, from_chars leaves `value` alone on overflow and underflow.
        // More integer digits than fraction digits means a magnitude of at least one.
        const bool overflow = static_cast<long long>(digits.size()) > n.m_scale;
        const double magnitude = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        return n.isNegative() ? -magnitude : magnitude;
    }
    return value;
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return parse(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

size_t Decimal::hash() const
{
    // Equal values can differ in trailing zeros only, so hash the stripped form.
    const Decimal n = normalized();
    const auto &backend = n.m_unscaled.backend();
    const size_t magnitude = qHashBits(backend.limbs(), backend.size() * sizeof(*backend.limbs()));
    return qHashMulti(0, magnitude, backend.sign(), n.m_scale);
}

size_t qHash(const Decimal &value, size_t seed)
{
    return qHashMulti(seed, value.hash());
}
