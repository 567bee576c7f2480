#pragma once

#include <QString>
#include <boost/multiprecision/cpp_int.hpp>
#include <compare>
#include <optional>

// Exact decimal number of arbitrary precision: an unscaled integer and a scale
// (value = unscaled / 10^scale). Money never passes through a double here.
class Decimal
{
public:
    using BigInt = boost::multiprecision::cpp_int;

    enum class Rounding { HalfUp, HalfEven, Floor, Ceil, TowardZero };

    Decimal() = default;
    Decimal(int value); // NOLINT: implicit on purpose, like a number literal
    Decimal(long long value);
    Decimal(BigInt unscaled, int scale);

    // Plain ("-12.50", "+3", ".5", "5.") and exponent ("1.2e3", "5E-2") text.
    // Blanks around the text are not accepted. Returns nothing when the text is not a number.
    static std::optional<Decimal> parse(const QString &text);
    // Same, but throws std::invalid_argument naming the text.
    static Decimal parseOrThrow(const QString &text);

    const BigInt &unscaled() const { return m_unscaled; }
    int scale() const { return m_scale; }

    bool isZero() const { return m_unscaled == 0; }
    bool isNegative() const { return m_unscaled < 0; }
    int sign() const;

    // Canonical text: plain notation, no exponent, no trailing zeros after the point,
    // no point for whole numbers, "-" for negatives, "0" for zero (never "-0").
    QString toString() const;
    // Plain notation with exactly `places` digits after the point, rounded half up
    // (away from zero at .5), as fixed-point formatting does. Negative places count as 0.
    QString toStringAsFixed(int places) const;

    Decimal operator+(const Decimal &other) const;
    Decimal operator-(const Decimal &other) const;
    Decimal operator*(const Decimal &other) const;
    Decimal operator-() const;
    Decimal &operator+=(const Decimal &other);
    Decimal &operator-=(const Decimal &other);

    // Numeric comparison: 5.50 == 5.5.
    bool operator==(const Decimal &other) const;
    std::strong_ordering operator<=>(const Decimal &other) const;

    Decimal floor() const;
    Decimal ceil() const;
    Decimal truncate() const;
    // Rounds to `places` digits after the point (negative places: to tens, hundreds, ...).
    // A value that already has no more digits than that is returned unchanged.
    Decimal round(int places = 0, Rounding mode = Rounding::HalfUp) const;

    // The same value with trailing fraction zeros removed (scale as small as possible, >= 0).
    Decimal normalized() const;

    double toDouble() const;
    // Nearest decimal of the double's shortest round-trip text; nothing for NaN or infinity.
    static std::optional<Decimal> fromDouble(double value);

    // A hash consistent with ==.
    size_t hash() const;

private:
    BigInt m_unscaled = 0;
    int m_scale = 0;
};

size_t qHash(const Decimal &value, size_t seed = 0);
