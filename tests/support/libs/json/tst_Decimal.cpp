/*
 * Checks the Decimal type: parsing, formatting, arithmetic, ordering, rounding, double conversion
 * and hashing. A value is an unscaled big integer plus a scale, the number of digits after the
 * point, so 5.50 is 550 with scale 2. Several representations can mean the same number, and the
 * tests keep the two views apart: some compare integer and scale, others the canonical text or the
 * value. Table slots hand over text, which the helper dec turns into a Decimal, so most tests rely
 * on parsing being right. The tests share no state.
 */
#include "Decimal.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Inputs in the tables are written as text; parse failures there surface as test errors.
Decimal dec(const QString &text)
{
    return Decimal::parseOrThrow(text);
}

// Gives the integer as text because many rows go past 64 bits and couldn't be compared as a
// built-in type.
QString unscaledText(const Decimal &value)
{
    return QString::fromStdString(value.unscaled().str());
}

// Parsing must stay cheap however hostile the text; a hang or a runaway allocation
// would blow far past this.
constexpr qint64 QuickEnoughMs = 2000;

} // namespace

class TestDecimal : public QObject
{
    Q_OBJECT

private slots:
    void parse_valid_data();
    void parse_valid();
    void parse_invalid_data();
    void parse_invalid();
    void parseOrThrow();
    void parse_bounds_data();
    void parse_bounds();

    void constructors();
    void signQueries_data();
    void signQueries();

    void toString_data();
    void toString();
    void toString_hugeWholeNumber();
    void toStringAsFixed_data();
    void toStringAsFixed();

    void arithmetic_data();
    void arithmetic();
    void compoundAssignment();
    void negation_data();
    void negation();

    void comparison_data();
    void comparison();

    void wholeNumbers_data();
    void wholeNumbers();
    void round_data();
    void round();
    void normalized_data();
    void normalized();

    void toDouble_data();
    void toDouble();
    void fromDouble_data();
    void fromDouble();
    void fromDouble_nonFinite_data();
    void fromDouble_nonFinite();

    void hash_equalValues_data();
    void hash_equalValues();
    void hash_inSet();
};

// The tables read best as one row per line, which clang-format would break up.
// clang-format off
void TestDecimal::parse_valid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unscaled");
    QTest::addColumn<int>("scale");

    // The sign of a zero isn't kept: -0 and 0 both have the unscaled value 0.
    QTest::newRow("zero") << "0" << "0" << 0;
    QTest::newRow("negative zero") << "-0" << "0" << 0;
    QTest::newRow("zeros only") << "000" << "0" << 0;
    QTest::newRow("explicit plus") << "+3" << "3" << 0;
    QTest::newRow("leading point") << ".5" << "5" << 1;
    QTest::newRow("negative leading point") << "-.5" << "-5" << 1;
    QTest::newRow("trailing point") << "5." << "5" << 0;
    // Parsing doesn't normalize. The written zero stays in the integer and in the scale, which
    // toString and normalized() later drop.
    QTest::newRow("trailing zeros kept") << "5.50" << "550" << 2;
    QTest::newRow("negative") << "-12.50" << "-1250" << 2;
    QTest::newRow("leading zeros") << "007.50" << "750" << 2;
    // Read as octal, 010 would be 8. The row below has digits that octal doesn't know at all, so
    // such a reading would fail there.
    QTest::newRow("leading zero is not octal") << "010" << "10" << 0;
    QTest::newRow("leading zeros with eight and nine") << "0089" << "89" << 0;
    QTest::newRow("small fraction") << "0.0001" << "1" << 4;
    // The digits 15 have one decimal, and the exponent 3 takes the scale to 1 - 3 = -2. A negative
    // scale isn't kept: the integer is multiplied by 100 to give 1500 with scale 0.
    QTest::newRow("exponent to whole") << "1.5e3" << "1500" << 0;
    QTest::newRow("upper-case exponent") << "1.2E3" << "1200" << 0;
    QTest::newRow("exponent with plus") << "1e+2" << "100" << 0;
    QTest::newRow("negative exponent") << "5E-2" << "5" << 2;
    // The exponent uses up just one of the two decimals: 125 with scale 2 - 1 = 1, which is 12.5.
    QTest::newRow("exponent keeps fraction") << "1.25e1" << "125" << 1;
    QTest::newRow("zero exponent") << "4.5e0" << "45" << 1;
    QTest::newRow("exponent leading zeros") << "3e0002" << "300" << 0;
    // A negative exponent adds to the scale: 25 with scale 1 + 1 = 2, which is -0.25.
    QTest::newRow("negative with exponent") << "-2.5e-1" << "-25" << 2;
    QTest::newRow("beyond 64 bits") << "123456789012345678901234567890.12"
                                    << "12345678901234567890123456789012" << 2;
}

void TestDecimal::parse_valid()
{
    QFETCH(QString, text);
    QFETCH(QString, unscaled);
    QFETCH(int, scale);

    const std::optional<Decimal> value = Decimal::parse(text);
    QVERIFY(value.has_value());
    // Integer and scale are compared one by one. Comparing Decimals would accept 5.5 for 5.50,
    // since equality goes by value.
    QCOMPARE(unscaledText(*value), unscaled);
    QCOMPARE(value->scale(), scale);
}

void TestDecimal::parse_invalid_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("point only") << ".";
    QTest::newRow("minus only") << "-";
    QTest::newRow("plus only") << "+";
    QTest::newRow("sign and point") << "-.";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("comma") << "1,5";
    // Blanks are not trimmed, so a caller with padded text has to trim it first.
    QTest::newRow("leading blank") << " 1";
    QTest::newRow("trailing blank") << "1 ";
    QTest::newRow("hex") << "0x10";
    QTest::newRow("nan") << "nan";
    QTest::newRow("inf") << "inf";
    QTest::newRow("exponent without digits") << "1e";
    QTest::newRow("exponent sign without digits") << "1e+";
    QTest::newRow("exponent without mantissa") << "e5";
    // There is an exponent and a point but no digit in the mantissa, so the text is refused like
    // the lone point above.
    QTest::newRow("point and exponent only") << ".e5";
    QTest::newRow("fractional exponent") << "1e1.5";
    QTest::newRow("two exponents") << "1e5e5";
    QTest::newRow("double sign") << "--1";
    QTest::newRow("mixed signs") << "+-1";
    QTest::newRow("trailing sign") << "1-";
    QTest::newRow("digit separator") << "1_000";
    // Unicode counts this and the next character as decimal digits, so a test by character class
    // would let them in. Only the ASCII digits 0 to 9 are valid.
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0661");
    QTest::newRow("fullwidth digit") << QStringLiteral("\uFF11");
    // Put together from single characters because a plain string literal would end at the nul and
    // leave just "1", which is valid.
    QTest::newRow("embedded nul") << QString(QChar(u'1')) + QChar(u'\0') + QChar(u'2');
}

void TestDecimal::parse_invalid()
{
    QFETCH(QString, text);

    QVERIFY(!Decimal::parse(text).has_value());
}

void TestDecimal::parseOrThrow()
{
    QCOMPARE(Decimal::parseOrThrow("-4.25").toString(), "-4.25");
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Decimal::parseOrThrow("4,25"));

    try {
        Decimal::parseOrThrow("twelve");
        QFAIL("no exception");
    } catch (const std::invalid_argument &error) {
        // The message must quote the refused text, so that whoever catches the exception can see
        // which input was bad.
        QVERIFY2(std::string(error.what()).find("twelve") != std::string::npos, error.what());
    }
}

void TestDecimal::parse_bounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("digits"); // digits of the canonical text when valid

    // The text may have up to 10000 characters. This row and the next sit on both sides of that
    // limit.
    QTest::newRow("10000 characters") << QString(10000, u'7') << true << 10000;
    QTest::newRow("10001 characters") << QString(10001, u'7') << false << 0;
    QTest::newRow("a million characters") << QString(1000000, u'1') << false << 0;
    QTest::newRow("1e308") << "1e308" << true << 309;
    // The limit on an exponent is the number of zeros it adds, not the total length: 1 followed by
    // 10000 zeros has 10001 digits and is still valid.
    QTest::newRow("exponent adds 10000 digits") << "1e10000" << true << 10001;
    QTest::newRow("exponent adds 10001 digits") << "1e10001" << false << 0;
    // 5000 nines and 5000 added zeros make 10000 digits, although the text itself is only 5005
    // characters long.
    QTest::newRow("long mantissa plus long exponent")
        << QString(5000, u'9') + "e5000" << true << 10000;
    // The text is "0.", then 9999 zeros and a 1. Without the point that is 1 + 10000 = 10001
    // digits, as the leading zero counts too.
    QTest::newRow("scale 10000") << "1e-10000" << true << 10001;
    QTest::newRow("scale 10001") << "1e-10001" << false << 0;
    // The 9001 fraction digits and the exponent are each within 10000, but together they would
    // give a scale of 10002.
    QTest::newRow("fraction digits and exponent add up")
        << "0." + QString(9000, u'0') + "1e-1001" << false << 0;
    QTest::newRow("huge exponent") << "1e999999999" << false << 0;
    QTest::newRow("huge negative exponent") << "1e-999999999" << false << 0;
    // The exponent itself doesn't fit into a 64-bit integer. It must be refused and must not wrap
    // round to a small number.
    QTest::newRow("exponent beyond 64 bits") << "1e99999999999999999999999999" << false << 0;
    // With 9002 characters the text passes the length limit, so the refusal has to come from the
    // exponent.
    QTest::newRow("exponent of 9000 digits") << "1e" + QString(9000, u'9') << false << 0;
    // The value would be plain 0, but the exponent limit applies without regard to the mantissa.
    QTest::newRow("zero with huge exponent") << "0e999999999" << false << 0;
}

void TestDecimal::parse_bounds()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, digits);

    // The time covers toString as well as parsing, so a slow expansion of an accepted value is
    // caught too.
    QElapsedTimer timer;
    timer.start();
    const std::optional<Decimal> value = Decimal::parse(text);
    QCOMPARE(value.has_value(), valid);
    if (value) {
        QString canonical = value->toString();
        // Only the point is removed before counting. The rows have no minus sign, which would
        // otherwise count as a digit.
        canonical.remove(u'.');
        QCOMPARE(canonical.size(), digits);
    }
    QVERIFY2(timer.elapsed() < QuickEnoughMs, qPrintable(QString::number(timer.elapsed())));
}

void TestDecimal::constructors()
{
    QVERIFY(Decimal().isZero());
    QCOMPARE(Decimal().toString(), "0");
    // The smallest values are the delicate ones: their magnitude doesn't fit into the same signed
    // type, so negating them there would overflow.
    QCOMPARE(Decimal(INT_MIN).toString(), QString::number(INT_MIN));
    QCOMPARE(Decimal(LLONG_MIN).toString(), QString::number(LLONG_MIN));
    QCOMPARE(Decimal(LLONG_MAX).toString(), QString::number(LLONG_MAX));
    QCOMPARE(Decimal(Decimal::BigInt(12345), 3).toString(), "12.345");

    // Trailing zeros given as a negative scale are folded into the integer.
    const Decimal folded(Decimal::BigInt(15), -2);
    // 15 with scale -2 means 15 * 100, so the integer becomes 1500 and the scale 0. No Decimal
    // shown here reports a negative scale.
    QCOMPARE(folded.scale(), 0);
    QCOMPARE(unscaledText(folded), "1500");
}

void TestDecimal::signQueries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sign");

    QTest::newRow("negative fraction") << "-0.01" << -1;
    // A minus sign on a zero must not make the value negative: the sign is 0 and isNegative() is
    // false.
    QTest::newRow("negative zero") << "-0.00" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("positive") << "3" << 1;
    QTest::newRow("huge negative") << "-1e300" << -1;
}

void TestDecimal::signQueries()
{
    QFETCH(QString, text);
    QFETCH(int, sign);

    const Decimal value = dec(text);
    QCOMPARE(value.sign(), sign);
    QCOMPARE(value.isZero(), sign == 0);
    QCOMPARE(value.isNegative(), sign < 0);
}

void TestDecimal::toString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");

    QTest::newRow("trailing zero dropped") << "12.50" << "12.5";
    QTest::newRow("whole number drops point") << "5.00" << "5";
    // Zeros are dropped only behind the point. Stripping these two as well would turn 100 into 1.
    QTest::newRow("integer zeros kept") << "100" << "100";
    QTest::newRow("integer zeros kept with fraction") << "1200.00" << "1200";
    QTest::newRow("exponent expanded") << "1e3" << "1000";
    QTest::newRow("negative below one") << "-0.050" << "-0.05";
    QTest::newRow("positive below one") << ".5" << "0.5";
    QTest::newRow("zero") << "0.000" << "0";
    QTest::newRow("negative zero") << "-0.0" << "0";
    QTest::newRow("leading zeros dropped") << "007.50" << "7.5";
    // The integer is 15 and the scale 4, so there are fewer digits than decimals and zeros must be
    // put in front: 0.0015.
    QTest::newRow("negative exponent") << "1.5e-3" << "0.0015";
    QTest::newRow("exponent inside digits") << "123e-2" << "1.23";
    QTest::newRow("plus sign dropped") << "+8" << "8";
    QTest::newRow("beyond 64 bits") << "-123456789012345678901234567890.10"
                                    << "-123456789012345678901234567890.1";
}

void TestDecimal::toString()
{
    QFETCH(QString, text);
    QFETCH(QString, canonical);

    QCOMPARE(dec(text).toString(), canonical);
}

void TestDecimal::toString_hugeWholeNumber()
{
    // No exponent form is used, however long the number gets: a 1 followed by 308 zeros.
    QCOMPARE(dec("1e308").toString(), "1" + QString(308, u'0'));
    // For a scale of 30 there are 29 zeros between the point and the 1.
    QCOMPARE(dec("-1e-30").toString(), "-0." + QString(29, u'0') + "1");
}

void TestDecimal::toStringAsFixed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("fixed");

    // An exact half is rounded away from zero, for negative values too: 2.5 gives 3 and -2.5 gives
    // -3.
    QTest::newRow("half rounds up") << "899.485" << 2 << "899.49";
    QTest::newRow("below half rounds down") << "10.004" << 2 << "10.00";
    // The double nearest to 1.005 lies slightly below it and would round to 1.00. The decimal
    // value is an exact half and gives 1.01.
    QTest::newRow("binary-inexact half") << "1.005" << 2 << "1.01";
    QTest::newRow("half to whole") << "2.5" << 0 << "3";
    QTest::newRow("negative half away from zero") << "-2.5" << 0 << "-3";
    QTest::newRow("negative half at cents") << "-0.005" << 2 << "-0.01";
    // Rounding up carries through the nines: 9.995 has the integer 9995, which becomes 1000 at two
    // places, so the whole part gains a digit.
    QTest::newRow("carry into integer") << "9.995" << 2 << "10.00";
    QTest::newRow("negative carry into integer") << "-9.995" << 2 << "-10.00";
    QTest::newRow("tiny positive") << "0.001" << 2 << "0.00";
    // The result is zero after rounding, so the minus sign must go. It can't be decided from the
    // sign of the input.
    QTest::newRow("tiny negative is not negative zero") << "-0.001" << 2 << "0.00";
    QTest::newRow("negative below half to whole") << "-0.4" << 0 << "0";
    // Unlike toString, this pads with zeros up to the places asked for.
    QTest::newRow("padded") << "5" << 2 << "5.00";
    QTest::newRow("padded fraction") << ".5" << 3 << "0.500";
    QTest::newRow("no point at zero places") << "12.3456" << 0 << "12";
    QTest::newRow("zero") << "0" << 0 << "0";
    QTest::newRow("zero padded") << "-0" << 2 << "0.00";
    QTest::newRow("exact places") << "-7.25" << 2 << "-7.25";
    QTest::newRow("beyond 64 bits") << "99999999999999999999.995" << 2
                                    << "100000000000000000000.00";
}

void TestDecimal::toStringAsFixed()
{
    QFETCH(QString, text);
    QFETCH(int, places);
    QFETCH(QString, fixed);

    QCOMPARE(dec(text).toStringAsFixed(places), fixed);
}

void TestDecimal::arithmetic_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("difference");
    QTest::addColumn<QString>("product");

    // The difference column is a - b. For the product the integers are multiplied and the scales
    // added: 1 * 2 = 2 with scale 1 + 1 = 2, which is 0.02.
    QTest::newRow("tenths") << "0.1" << "0.2" << "0.3" << "-0.1" << "0.02";
    // For a sum the scales must be brought to the larger one first: 2 becomes 2000 with scale 3,
    // and 1005 + 2000 = 3005 is 3.005.
    QTest::newRow("mixed scales") << "1.005" << "2" << "3.005" << "-0.995" << "2.01";
    QTest::newRow("negative result") << "1.5" << "2.25" << "3.75" << "-0.75" << "3.375";
    QTest::newRow("negatives") << "-0.1" << "-0.1" << "-0.2" << "0" << "0.01";
    QTest::newRow("with zero") << "0" << "-4.5" << "-4.5" << "4.5" << "0";
    // The sum carries through all the nines, and the zeros left behind the point vanish in the
    // canonical text.
    QTest::newRow("beyond 64 bits") << "99999999999999999999.99" << "0.01"
                                    << "100000000000000000000" << "99999999999999999999.98"
                                    << "999999999999999999.9999";
    QTest::newRow("big product") << "123456789012345678901234567890" << "987654321"
                                 << "123456789012345678902222222211"
                                 << "123456789012345678900246913569"
                                 << "121932631124828532112482853211126352690";
    QTest::newRow("exponent forms") << "1e3" << "5e-3" << "1000.005" << "999.995" << "5";
}

void TestDecimal::arithmetic()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, sum);
    QFETCH(QString, difference);
    QFETCH(QString, product);

    const Decimal x = dec(a);
    const Decimal y = dec(b);
    QCOMPARE((x + y).toString(), sum);
    QCOMPARE((x - y).toString(), difference);
    QCOMPARE((x * y).toString(), product);
    // Swapped operands: the result must not depend on whose scale is larger.
    QCOMPARE((y + x).toString(), sum);
    // Subtraction isn't symmetric, so the swapped result is compared with the negated column. For
    // a zero difference both sides must print 0 without a minus.
    QCOMPARE((y - x).toString(), (-dec(difference)).toString());
    QCOMPARE((y * x).toString(), product);
}

void TestDecimal::compoundAssignment()
{
    Decimal total;
    for (int i = 0; i < 10; ++i)
        total += dec("0.1");
    // Adding 0.1 ten times in binary doubles misses 1 by a little. Here the sum must be exactly 1.
    QCOMPARE(total, Decimal(1));
    QCOMPARE(total.toString(), "1");

    total -= dec("0.35");
    QCOMPARE(total.toString(), "0.65");
    // The plain integer on the right is accepted without an explicit conversion, and the total
    // goes below zero: 0.65 - 1 = -0.35.
    total -= 1;
    QCOMPARE(total.toString(), "-0.35");

    // The reference returned allows chaining on the same object.
    Decimal chained(2);
    (chained += 3) -= dec("0.5");
    // 2 + 3 - 0.5 = 4.5. Had the first operator returned a copy, the subtraction would be lost and
    // the value would stay 5.
    QCOMPARE(chained.toString(), "4.5");
}

void TestDecimal::negation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("negated");

    QTest::newRow("positive") << "1.50" << "-1.5";
    QTest::newRow("negative") << "-0.25" << "0.25";
    QTest::newRow("zero stays unsigned") << "0.0" << "0";
}

void TestDecimal::negation()
{
    QFETCH(QString, text);
    QFETCH(QString, negated);

    const Decimal value = dec(text);
    QCOMPARE((-value).toString(), negated);
    // Compared by value, so the row 1.50 doesn't depend on which scale the negated value has.
    QCOMPARE(-(-value), value);
}

void TestDecimal::comparison_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");

    QTest::newRow("equal across scales") << "5.50" << "5.5" << 0;
    QTest::newRow("whole and padded") << "1" << "1.000" << 0;
    QTest::newRow("exponent and plain") << "1e2" << "100.0" << 0;
    QTest::newRow("signed zeros") << "-0" << "0.00" << 0;
    // The integers alone would mislead: 9 is more than 1. At the common scale of 2 it is 9 against
    // 10, so 0.09 is the smaller one.
    QTest::newRow("more digits but smaller") << "0.09" << "0.1" << -1;
    QTest::newRow("larger with fewer decimals") << "2" << "1.999" << 1;
    QTest::newRow("negatives") << "-1" << "-0.5" << -1;
    QTest::newRow("opposite signs") << "-1" << "0.5" << -1;
    QTest::newRow("tiny above zero") << "0.0001" << "0" << 1;
    QTest::newRow("tiny below zero") << "-0.0001" << "0" << -1;
    QTest::newRow("beyond 64 bits") << "100000000000000000000" << "99999999999999999999.99" << 1;
    // At scale 100 the two are 1 and 10, so the order holds for very small numbers as well.
    QTest::newRow("far apart scales") << "1e-100" << "1e-99" << -1;
}

void TestDecimal::comparison()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);

    const Decimal x = dec(a);
    const Decimal y = dec(b);
    // Turns the -1, 0 or 1 of the table into the ordering type that the operator returns, so the
    // two can be compared directly.
    const std::strong_ordering expected = order <=> 0;

    QCOMPARE(x <=> y, expected);
    // With the operands swapped the order must be reversed. A comparison that treats its two sides
    // differently would show up here.
    QCOMPARE(y <=> x, 0 <=> order);
    QCOMPARE(x == y, order == 0);
    QCOMPARE(x != y, order != 0);
    QCOMPARE(x < y, order < 0);
    QCOMPARE(x > y, order > 0);
    QCOMPARE(x <= y, order <= 0);
    QCOMPARE(x >= y, order >= 0);
}

// floor goes down, ceil goes up and truncate goes toward zero. They differ only when there is a
// fraction, and the sign decides which two agree: -1.5 gives -2, -1 and -1.
void TestDecimal::wholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("floor");
    QTest::addColumn<QString>("ceil");
    QTest::addColumn<QString>("truncate");

    QTest::newRow("positive half") << "1.5" << "1" << "2" << "1";
    QTest::newRow("negative half") << "-1.5" << "-2" << "-1" << "-1";
    QTest::newRow("whole") << "2" << "2" << "2" << "2";
    QTest::newRow("negative whole with zeros") << "-2.00" << "-2" << "-2" << "-2";
    QTest::newRow("tiny positive") << "0.0001" << "0" << "1" << "0";
    // ceil and truncate reach zero from below and must print 0, not -0.
    QTest::newRow("tiny negative") << "-0.0001" << "-1" << "0" << "0";
    QTest::newRow("beyond 64 bits") << "-99999999999999999999.5" << "-100000000000000000000"
                                    << "-99999999999999999999" << "-99999999999999999999";
}

void TestDecimal::wholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(QString, floor);
    QFETCH(QString, ceil);
    QFETCH(QString, truncate);

    const Decimal value = dec(text);
    QCOMPARE(value.floor().toString(), floor);
    QCOMPARE(value.ceil().toString(), ceil);
    QCOMPARE(value.truncate().toString(), truncate);
    // The results must be stored as whole numbers too: -2.00 has to lose its scale of 2, although
    // its value doesn't change.
    QCOMPARE(value.floor().scale(), 0);
    QCOMPARE(value.ceil().scale(), 0);
    QCOMPARE(value.truncate().scale(), 0);
}

void TestDecimal::round_data()
{
    using R = Decimal::Rounding;
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("places");
    // Qt Test stores column values by meta type, so Rounding has to be known to Qt's type system
    // for this column and for QFETCH.
    QTest::addColumn<Decimal::Rounding>("mode");
    QTest::addColumn<QString>("rounded");

    QTest::newRow("half up: half") << "2.5" << 0 << R::HalfUp << "3";
    QTest::newRow("half up: negative half") << "-2.5" << 0 << R::HalfUp << "-3";
    QTest::newRow("half up: below half") << "2.449" << 1 << R::HalfUp << "2.4";
    QTest::newRow("half up: tenths") << "-2.45" << 1 << R::HalfUp << "-2.5";
    // An exact half goes to the neighbour whose last digit is even: 2.5 lies between 2 and 3 and
    // gives 2, while 3.5 gives 4.
    QTest::newRow("half even: down to even") << "2.5" << 0 << R::HalfEven << "2";
    QTest::newRow("half even: up to even") << "3.5" << 0 << R::HalfEven << "4";
    QTest::newRow("half even: negative down") << "-2.5" << 0 << R::HalfEven << "-2";
    QTest::newRow("half even: negative up") << "-3.5" << 0 << R::HalfEven << "-4";
    QTest::newRow("half even: zero is even") << "0.5" << 0 << R::HalfEven << "0";
    // The even rule is only for an exact half. 2.451 lies above 2.45, so it goes up to 2.5 even
    // though 4 is even.
    QTest::newRow("half even: above half") << "2.451" << 1 << R::HalfEven << "2.5";
    QTest::newRow("half even: cents") << "0.125" << 2 << R::HalfEven << "0.12";
    QTest::newRow("half even: odd cents") << "0.135" << 2 << R::HalfEven << "0.14";
    QTest::newRow("floor: positive") << "1.239" << 2 << R::Floor << "1.23";
    // Floor goes toward minus infinity, so a negative value grows in magnitude: -1.231 becomes
    // -1.24. Ceil does the opposite below.
    QTest::newRow("floor: negative") << "-1.231" << 2 << R::Floor << "-1.24";
    QTest::newRow("ceil: positive") << "1.231" << 2 << R::Ceil << "1.24";
    QTest::newRow("ceil: negative") << "-1.239" << 2 << R::Ceil << "-1.23";
    QTest::newRow("toward zero: positive") << "2.99" << 1 << R::TowardZero << "2.9";
    QTest::newRow("toward zero: negative") << "-2.99" << 1 << R::TowardZero << "-2.9";
    // The dropped digits are all zero, so no mode may move the value.
    QTest::newRow("exact value any mode") << "-2.000" << 1 << R::Ceil << "-2";
    // Rounding doesn't pad or otherwise change a value that already has fewer places.
    QTest::newRow("fewer places than asked") << "1.5" << 3 << R::Floor << "1.5";
    QTest::newRow("default places carry") << "-0.5" << 0 << R::HalfUp << "-1";
    // Negative places round to the left of the point. In hundreds 1250 is 12.5, an exact half,
    // which gives 12 by the even rule and 13 by half up.
    QTest::newRow("to hundreds, half even") << "1250" << -2 << R::HalfEven << "1200";
    QTest::newRow("to hundreds, half up") << "1250" << -2 << R::HalfUp << "1300";
    // The fraction counts as well: -14.9 is -1.49 tens, and floor takes that to -2 tens.
    QTest::newRow("to tens with fraction") << "-14.9" << -1 << R::Floor << "-20";
    QTest::newRow("beyond 64 bits") << "12345678901234567890.125" << 2 << R::HalfEven
                                    << "12345678901234567890.12";
}

void TestDecimal::round()
{
    QFETCH(QString, text);
    QFETCH(int, places);
    QFETCH(Decimal::Rounding, mode);
    QFETCH(QString, rounded);

    const Decimal result = dec(text).round(places, mode);
    QCOMPARE(result.toString(), rounded);
    // The scale may be lower than the places asked for but not higher. For negative places the
    // bound is 0, as the zeros belong to the integer.
    QVERIFY(result.scale() <= std::max(places, 0));
}

void TestDecimal::normalized_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unscaled");
    QTest::addColumn<int>("scale");

    QTest::newRow("one trailing zero") << "5.50" << "55" << 1;
    QTest::newRow("integer zeros kept") << "100" << "100" << 0;
    QTest::newRow("zero") << "0.000" << "0" << 0;
    QTest::newRow("negative") << "-1.20" << "-12" << 1;
    // The integer 1 has no zero to strip, so a large scale alone must not be reduced.
    QTest::newRow("nothing to strip") << "1e-40" << "1" << 40;
    QTest::newRow("many trailing zeros") << "1." + QString(45, u'0') << "1" << 0;
    // The scale starts at 1 + 40 + 1 + 37 = 79. Taking off the 37 zeros at the end leaves 42, and
    // the 40 zeros between the 1 and the 7 stay.
    QTest::newRow("many zeros, some kept") << "0.1" + QString(40, u'0') + "7" + QString(37, u'0')
                                           << "1" + QString(40, u'0') + "7" << 42;
    // The integer is a long run of zeros across the point. Stripping must stop after the 30 behind
    // it, when the scale reaches 0.
    QTest::newRow("big whole with zeros both sides")
        << "1000000000000000000000000." + QString(30, u'0') << "1000000000000000000000000" << 0;
}

void TestDecimal::normalized()
{
    QFETCH(QString, text);
    QFETCH(QString, unscaled);
    QFETCH(int, scale);

    const Decimal value = dec(text);
    const Decimal result = value.normalized();
    QCOMPARE(unscaledText(result), unscaled);
    QCOMPARE(result.scale(), scale);
    // Only the representation may change, so the result still equals the value it came from.
    QCOMPARE(result, value);
}

void TestDecimal::toDouble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("tenth") << "0.1" << 0.1;
    QTest::newRow("negative") << "-2.5" << -2.5;
    QTest::newRow("zero") << "0.00" << 0.0;
    QTest::newRow("trailing zeros") << "123456.78900" << 123456.789;
    QTest::newRow("sum of tenths in binary") << "0.30000000000000004" << 0.1 + 0.2;
    QTest::newRow("large") << "1e308" << 1e308;
    QTest::newRow("largest") << "1.7976931348623157e308" << std::numeric_limits<double>::max();
    QTest::newRow("smallest subnormal") << "4.9406564584124654e-324"
                                        << std::numeric_limits<double>::denorm_min();
    // A value too large for a double becomes infinity with the right sign, and one too small
    // becomes 0. Neither is treated as an error.
    QTest::newRow("overflow") << "1e400" << inf;
    QTest::newRow("negative overflow") << "-1e400" << -inf;
    // The scale isn't 0 here, so the conversion must handle an integer that is itself far outside
    // the double range.
    QTest::newRow("overflow with fraction") << "1" + QString(400, u'0') + ".5" << inf;
    QTest::newRow("underflow") << "1e-400" << 0.0;
    // This is 2^64 + 1. Doubles of that size are thousands apart, so the nearest one is 2^64.
    QTest::newRow("beyond 64 bits") << "18446744073709551617" << 18446744073709551616.0;
}

void TestDecimal::toDouble()
{
    QFETCH(QString, text);
    QFETCH(double, expected);

    const double actual = dec(text).toDouble();
    // Exact comparison: QCOMPARE on doubles would be fuzzy.
    QVERIFY2(
        actual == expected,
        qPrintable(QString::number(actual, 'g', 17) + " != " + QString::number(expected, 'g', 17)));
}

void TestDecimal::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("canonical");

    QTest::newRow("tenth") << 0.1 << "0.1";
    // The text is the shortest one that reads back as the same double. 0.1 + 0.2 is not the double
    // nearest to 0.3, so it needs all these digits.
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("price") << 899.485 << "899.485";
    QTest::newRow("zero") << 0.0 << "0";
    // Decimal has no negative zero, so the sign of the double is lost.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("whole") << 42.0 << "42";
    QTest::newRow("exponent form large") << 1e21 << "1000000000000000000000";
    QTest::newRow("exponent form small") << 1e-7 << "0.0000001";
    // 17 significant digits and 292 zeros make the 309 digits of the largest double. The digits
    // past the seventeenth are filled with zeros, not taken from the exact binary value.
    QTest::newRow("largest") << std::numeric_limits<double>::max()
                             << "17976931348623157" + QString(292, u'0');
    // One digit is enough to identify the smallest subnormal, so the result is 5e-324 written out.
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min()
                                        << "0." + QString(323, u'0') + "5";
}

void TestDecimal::fromDouble()
{
    QFETCH(double, value);
    QFETCH(QString, canonical);

    const std::optional<Decimal> result = Decimal::fromDouble(value);
    QVERIFY(result.has_value());
    QCOMPARE(result->toString(), canonical);
    // The way back must give the very same double, hence the plain ==. It also holds for negative
    // zero, because -0.0 == 0.0.
    QVERIFY(result->toDouble() == value);
}

// These doubles have no decimal value, so the conversion returns nothing.
void TestDecimal::fromDouble_nonFinite_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity();
}

void TestDecimal::fromDouble_nonFinite()
{
    QFETCH(double, value);

    QVERIFY(!Decimal::fromDouble(value).has_value());
}

void TestDecimal::hash_equalValues_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");

    QTest::newRow("trailing zero") << "5.5" << "5.50";
    QTest::newRow("zeros") << "0" << "-0.000";
    // The two are stored differently: 100 with scale 0, and 1000 with scale 3 - 2 = 1.
    QTest::newRow("exponent") << "100" << "1.000e2";
    QTest::newRow("negative") << "-1.2" << "-1.200000";
    QTest::newRow("beyond 64 bits") << "123456789012345678901234567890"
                                    << "123456789012345678901234567890.000";
    QTest::newRow("many zeros") << "7" << "7." + QString(100, u'0');
}

void TestDecimal::hash_equalValues()
{
    QFETCH(QString, a);
    QFETCH(QString, b);

    const Decimal x = dec(a);
    const Decimal y = dec(b);
    // Guards the table itself: a row whose two texts were stored identically would pass the hash
    // checks without proving anything.
    QVERIFY(x.scale() != y.scale() || unscaledText(x) != unscaledText(y));
    QCOMPARE(x, y);
    // Equal values must have equal hashes, otherwise a QSet or QHash would miss a value that was
    // inserted with another scale.
    QCOMPARE(x.hash(), y.hash());
    QCOMPARE(qHash(x), qHash(y));
    // The seeded form must agree too, since Qt's containers pass a seed.
    QCOMPARE(qHash(x, 42), qHash(y, 42));
}

void TestDecimal::hash_inSet()
{
    // Values that share digits but differ in scale or sign must stay apart.
    const QList<Decimal> distinct { dec("1"), dec("0.1"), dec("10"), dec("-1"), dec("0.01") };
    QSet<size_t> hashes;
    for (const Decimal &value : distinct)
        hashes.insert(value.hash());
    // Different values may share a hash in general, so this is stricter than a container needs. It
    // catches a hash that leaves out the scale or the sign, as four of the five values have the
    // digit 1 alone.
    QCOMPARE(hashes.size(), distinct.size());

    QSet<Decimal> set;
    for (const Decimal &value : distinct)
        set.insert(value);
    set.insert(dec("1.000"));
    set.insert(dec("-1.0"));
    // The two values added last equal 1 and -1 in the set already, so the size must stay at five.
    QCOMPARE(set.size(), distinct.size());
    // Lookup goes by value: 1e-1 finds the entry made from 0.1, while 0.001 below has the same
    // integer but another scale and must not be found.
    QVERIFY(set.contains(dec("1e-1")));
    QVERIFY(!set.contains(dec("0.001")));
}

// clang-format on

QTEST_APPLESS_MAIN(TestDecimal)

#include "tst_Decimal.moc"
