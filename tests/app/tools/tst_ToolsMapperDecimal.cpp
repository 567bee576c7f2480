/*
 * Feeds tables of text values to the static functions of ToolsMapperDecimal; Qt Test runs a slot
 * once per row of its namesake ending in _data. Values become Decimal through d() right before the
 * call, so no binary double comes between the table and the tested function, except in
 * doubleToDecimal(), where the double is the input. Most results are compared as text, because
 * blanks, padding and trailing zeros are part of what is promised. The slots share no state and
 * can run in any order.
 */
#include "TestMain.h"
#include "ToolsMapperDecimal.h"

// The money formatter: grouping by blanks (a minus sign counts as a digit of the first
// group), two decimals or none, the fraction test and the rounding rules.
class TestToolsMapperDecimal : public QObject
{
    Q_OBJECT

    static Decimal d(const QString &text) { return Decimal::parseOrThrow(text); }

private slots:
    void optionalDot_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << "5"
                               << "5";
        QTest::newRow("one decimal padded") << "5.5"
                                            << "5.50";
        QTest::newRow("two decimals") << "5.05"
                                      << "5.05";
        // A whole value loses its fraction entirely, while 5.5 above is padded to 5.50: one
        // decimal alone is not shown.
        QTest::newRow("trailing zeros dropped") << "5.00"
                                                << "5";
        QTest::newRow("million") << "1000000"
                                 << "1 000 000";
        QTest::newRow("zero") << "0"
                              << "0";
        // Groups of three are taken from the right: "-123" has four characters, so the minus is
        // left alone in front of a blank. "-1234" below splits into "-1" and "234".
        QTest::newRow("minus counts in first group") << "-123"
                                                     << "- 123";
        QTest::newRow("negative thousands") << "-1234"
                                            << "-1 234";
        QTest::newRow("grouped with fraction") << "1234.5"
                                               << "1 234.50";
        QTest::newRow("thousand") << "1234"
                                  << "1 234";
        QTest::newRow("half") << "0.5"
                              << "0.50";
        // Padding fills up to two decimals but nothing is cut: 0.345 does not become 0.35.
        QTest::newRow("three decimals kept") << "0.345"
                                             << "0.345";
        QTest::newRow("six decimals kept") << "1.123456"
                                           << "1.123456";
    }
    void optionalDot()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(ToolsMapperDecimal::roundPrice_optionalDot(d(value)), expected);
    }

    void twoAfterDot_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("whole") << "5"
                               << "5.00"
                               << "5.00";
        QTest::newRow("one digit") << "5.50"
                                   << "5.50"
                                   << "5.50";
        QTest::newRow("grouped") << "1234567.5"
                                 << "1234567.50"
                                 << "1 234 567.50";
        // Only the grouped form parts the sign from the digits; the plain one leaves "-999" whole.
        QTest::newRow("negative") << "-999.99"
                                  << "-999.99"
                                  << "- 999.99";
    }
    void twoAfterDot()
    {
        QFETCH(QString, value);
        QFETCH(QString, plain);
        QFETCH(QString, grouped);
        QCOMPARE(ToolsMapperDecimal::twoAfterDot(d(value)), plain);
        QCOMPARE(ToolsMapperDecimal::roundPrice_twoAfterDot(d(value)), grouped);
        // The rows have two decimals at most, so this shows that roundDouble() leaves such values
        // unchanged.
        QCOMPARE(ToolsMapperDecimal::roundDouble(d(value)), d(value));
    }

    void decimalPlaces_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("places");
        QTest::newRow("whole") << "10" << 0;
        QTest::newRow("half") << "10.5" << 2;
        // At two decimals 10.004 is 10.00, a whole number, hence 0 places; 10.006 below is 10.01,
        // hence 2.
        QTest::newRow("rounds to whole first") << "10.004" << 0;
        QTest::newRow("rounds up to a fraction") << "10.006" << 2;
        QTest::newRow("negative fraction") << "-0.5" << 2;
    }
    void decimalPlaces()
    {
        QFETCH(QString, value);
        QFETCH(int, places);
        QCOMPARE(ToolsMapperDecimal::decimalPlaces(d(value)), places);
    }

    void roundByRule_data()
    {
        QTest::addColumn<QString>("value");
        // The enum travels as an int and is cast back in the slot; QFETCH must name the same type
        // as the column.
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("expected");
        QTest::newRow("down") << "899.01" << int(RoundingRule::down) << "899";
        QTest::newRow("up") << "899.01" << int(RoundingRule::up) << "900";
        QTest::newRow("none") << "899.01" << int(RoundingRule::none) << "899.01";
        QTest::newRow("whole down") << "899" << int(RoundingRule::down) << "899";
        QTest::newRow("whole up") << "899" << int(RoundingRule::up) << "899";
        // The negative rows tell rounding toward minus infinity from cutting the fraction off:
        // cutting would also turn 899.01 into 899, but would make 0 of -0.5 and -12 of -12.3.
        QTest::newRow("negative half down") << "-0.5" << int(RoundingRule::down) << "-1";
        // The zero has to come out without a minus sign.
        QTest::newRow("negative half up") << "-0.5" << int(RoundingRule::up) << "0";
        QTest::newRow("toward minus infinity") << "-12.3" << int(RoundingRule::down) << "-13";
        QTest::newRow("toward plus infinity") << "-12.3" << int(RoundingRule::up) << "-12";
    }
    void roundByRule()
    {
        QFETCH(QString, value);
        QFETCH(int, rule);
        QFETCH(QString, expected);
        QCOMPARE(ToolsMapperDecimal::roundByRule(d(value), RoundingRule(rule)).toString(),
                 expected);
    }

    void doubleToDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("rounded to two") << 12.999 << "13";
        // A double holds 0.1 only approximately; rounding to two decimals removes the tail.
        QTest::newRow("binary fraction") << 0.1 << "0.1";
        QTest::newRow("negative") << -3.456 << "-3.46";
        // NaN has no decimal form and is mapped to zero instead of raising an error.
        QTest::newRow("not a number") << qQNaN() << "0";
    }
    void doubleToDecimal()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(ToolsMapperDecimal::doubleToDecimal(value).toString(), expected);
    }
};

GS_TEST_MAIN(TestToolsMapperDecimal)
#include "tst_ToolsMapperDecimal.moc"
