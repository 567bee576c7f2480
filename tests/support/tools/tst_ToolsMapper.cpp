/*
 * Table-driven checks of the conversions between text, JSON values, colours and numbers. Each
 * name_data() function fills the rows and Qt Test then runs the function of the same name once per
 * row, fetching the columns by their names. Column names and types must therefore agree between
 * the two. The price table feeds one value to three formatters, so a row shows side by side how
 * they differ.
 */
#include "TestMain.h"
#include "ToolsMapper.h"

#include <QJsonValue>
#include <cmath>

class TestToolsMapper : public QObject
{
    Q_OBJECT

private slots:
    void asColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("#RRGGBB") << "#FF0000" << QColor(255, 0, 0, 255);
        QTest::newRow("RRGGBB") << "FF0000" << QColor(255, 0, 0, 255);
        QTest::newRow("lower case") << "#8fc056" << QColor(0x8f, 0xc0, 0x56, 255);
        // With eight digits the alpha comes first: 80 is 128, followed by FF 00 00 for red. QColor
        // takes the alpha last, hence the different order in the expected value.
        QTest::newRow("AARRGGBB") << "80FF0000" << QColor(255, 0, 0, 128);
        QTest::newRow("#AARRGGBB") << "#80FF0000" << QColor(255, 0, 0, 128);
        QTest::newRow("transparent") << "#00000000" << QColor(0, 0, 0, 0);
        // Four different bytes make any swap of channels visible: 11 is alpha, 22 red, 33 green
        // and 44 blue.
        QTest::newRow("channels in order") << "#11223344" << QColor(0x22, 0x33, 0x44, 0x11);
    }

    void asColor()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const QColor parsed = ToolsMapper::asColor(text);
        // Compares the packed 32-bit values, so only the four 8-bit channels count and not how
        // QColor stores the colour inside.
        QCOMPARE(parsed.rgba(), color.rgba());
    }

    void asColorRejectsNonHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "#GG0000";
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "red";
        // Eight characters long, the same as AARRGGBB, so a check of the length alone would let it
        // through; the x has to be refused.
        QTest::newRow("hex prefix") << "0xFF0000";
        // Six characters long, like RRGGBB, so again the characters themselves must be checked and
        // the blank not skipped.
        QTest::newRow("blank inside") << "FF 000";
        QTest::newRow("too long") << "#FFFFFFFFFF";
    }

    void asColorRejectsNonHex()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ToolsMapper::asColor(text));
    }

    void asDoubleNullable_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("number");
        QTest::newRow("integer") << QJsonValue(12) << true << 12.0;
        QTest::newRow("fraction") << QJsonValue(2.5) << true << 2.5;
        // Where present is false the number column is only a filler and is not compared.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << 0.0;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false << 0.0;
        // The blank between digit groups is dropped before parsing, so the text form that the
        // grouped price formatters produce can be read back.
        QTest::newRow("grouped text") << QJsonValue("1 234.5") << true << 1234.5;
        QTest::newRow("negative text") << QJsonValue("-0.25") << true << -0.25;
        // Text that is no number gives an empty optional and not 0, so a caller can tell it from a
        // real zero.
        QTest::newRow("not a number") << QJsonValue("abc") << false << 0.0;
        QTest::newRow("empty text") << QJsonValue("") << false << 0.0;
        // A boolean is not turned into 1 or 0; it counts as having no number.
        QTest::newRow("boolean") << QJsonValue(true) << false << 0.0;
    }

    void asDoubleNullable()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, present);
        QFETCH(double, number);
        const std::optional<double> result = ToolsMapper::asDoubleNullable(value);
        QCOMPARE(result.has_value(), present);
        // Reading an empty optional is undefined behaviour, so the value is compared only when the
        // row expects one.
        if (present)
            QCOMPARE(*result, number);
    }

    void doubleToString_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A whole number keeps a trailing .0 as long as it is written in plain notation.
        QTest::newRow("whole") << 5.0 << "5.0";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("negative") << -0.5 << "-0.5";
        // The sum is not exactly 0.3 in binary. The text carries just enough digits to read back
        // as the same double, so the difference shows.
        QTest::newRow("shortest") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("large plain") << 123456789.0 << "123456789.0";
        // The last power of ten in plain notation. From 1e21 on the exponent form is used, with an
        // explicit plus sign and no .0 added.
        QTest::newRow("below 1e21") << 1e20 << "100000000000000000000.0";
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("small plain") << 0.000001 << "0.000001";
        // Below 0.000001 the exponent form takes over, and the exponent is not padded: e-7, not
        // e-07.
        QTest::newRow("smaller") << 1e-7 << "1e-7";
        QTest::newRow("mantissa") << 1.5e-10 << "1.5e-10";
    }

    void doubleToString()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ToolsMapper::doubleToString(value), text);
    }

    void prices_data()
    {
        // The columns are the input, then the expected text of twoAfterDot, roundPrice_twoAfterDot
        // and roundPrice_optionalDot. The second adds a blank between thousands; the third does so
        // too and also leaves out a fraction of .00.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("twoAfterDot");
        QTest::addColumn<QString>("grouped");
        QTest::addColumn<QString>("optionalDot");
        QTest::newRow("5") << 5.0 << "5.00"
                           << "5.00"
                           << "5";
        QTest::newRow("5.5") << 5.5 << "5.50"
                             << "5.50"
                             << "5.50";
        // Digits after the second are cut off, not rounded: rounding would give 1.00 here.
        QTest::newRow("0.999 is cut") << 0.999 << "0.99"
                                      << "0.99"
                                      << "0.99";
        QTest::newRow("2.679 is cut") << 2.679 << "2.67"
                                      << "2.67"
                                      << "2.67";
        // Cutting goes toward zero for negative values as well; rounding down would give -2.68.
        QTest::newRow("-2.679 toward zero") << -2.679 << "-2.67"
                                            << "-2.67"
                                            << "-2.67";
        QTest::newRow("999") << 999.0 << "999.00"
                             << "999.00"
                             << "999";
        // Grouping starts at the fourth digit of the whole part, and 999 above is the last value
        // without a blank.
        QTest::newRow("1000") << 1000.0 << "1000.00"
                              << "1 000.00"
                              << "1 000";
        QTest::newRow("1000.1") << 1000.1 << "1000.10"
                                << "1 000.10"
                                << "1 000.10";
        QTest::newRow("1234.5") << 1234.5 << "1234.50"
                                << "1 234.50"
                                << "1 234.50";
        QTest::newRow("1234567.5") << 1234567.5 << "1234567.50"
                                   << "1 234 567.50"
                                   << "1 234 567.50";
        QTest::newRow("12.3") << 12.3 << "12.30"
                              << "12.30"
                              << "12.30";
        QTest::newRow("zero") << 0.0 << "0.00"
                              << "0.00"
                              << "0";
        // Binary fractions just below the decimal they stand for: the cut keeps that decimal.
        QTest::newRow("8.2 binary") << 8.2 << "8.20"
                                    << "8.20"
                                    << "8.20";
        // In doubles 0.29 * 100 is 28.999999999999996, so a bare truncation would print 0.28. The
        // expected 0.29 requires the cut to allow for such an error without rounding up real
        // digits, as in the 0.999 row.
        QTest::newRow("0.29 binary") << 0.29 << "0.29"
                                     << "0.29"
                                     << "0.29";
        QTest::newRow("1.15 binary") << 1.15 << "1.15"
                                     << "1.15"
                                     << "1.15";
        QTest::newRow("0.57 binary") << 0.57 << "0.57"
                                     << "0.57"
                                     << "0.57";
        QTest::newRow("-8.2 binary") << -8.2 << "-8.20"
                                     << "-8.20"
                                     << "-8.20";
        QTest::newRow("4.35 binary") << 4.35 << "4.35"
                                     << "4.35"
                                     << "4.35";
        QTest::newRow("1234.56 binary") << 1234.56 << "1234.56"
                                        << "1 234.56"
                                        << "1 234.56";
        // The optional fraction is judged after the cut: 1.005 becomes 1.00 first, and so prints
        // as 1.
        QTest::newRow("1.005 is cut") << 1.005 << "1.00"
                                      << "1.00"
                                      << "1";
        // The same order applies here: 0.001 is cut to 0.00, and the optional form shows a plain
        // 0.
        QTest::newRow("tiny is zero") << 0.001 << "0.00"
                                      << "0.00"
                                      << "0";
    }

    void prices()
    {
        QFETCH(double, value);
        QFETCH(QString, twoAfterDot);
        QFETCH(QString, grouped);
        QFETCH(QString, optionalDot);
        QCOMPARE(ToolsMapper::twoAfterDot(value), twoAfterDot);
        QCOMPARE(ToolsMapper::roundPrice_twoAfterDot(value), grouped);
        QCOMPARE(ToolsMapper::roundPrice_optionalDot(value), optionalDot);
    }
};

GS_TEST_MAIN(TestToolsMapper)
#include "tst_ToolsMapper.moc"
