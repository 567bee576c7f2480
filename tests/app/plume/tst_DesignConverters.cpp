/*
 * Checks, mostly through tables of rows, how JSON fragments become colours, numbers, text styles
 * and loose booleans, and what is written back from them. A slot whose name ends in _data fills
 * the rows, and the slot of the same name without the suffix runs once per row and fetches the
 * columns by name. The JSON travels as text through jsonValue() or jsonObject() into a converter,
 * and refusals are recognised by the path inside JsonReadError. The last slots cover building a
 * QFont, merging layers and masking log text. The class has no data members, so no slot depends on
 * another having run.
 */
#include "ColorConverterNullable.h"
#include "DoubleNullableStringConverter.h"
#include "JsonReadError.h"
#include "LooseBool.h"
#include "PlumeJson.h"
#include "TestMain.h"
#include "TextStyleConverter.h"
#include "TextStyleConverterNullable.h"
#include "TextStyleFont.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The text is wrapped in brackets because a JSON document is parsed here with an array or object
// at its root: "12" becomes "[12]" and element 0 is taken. Text that does not parse gives an empty
// array, and at(0) then yields an Undefined value, so a typo in a row looks like an absent value
// and not like a parse error.
QJsonValue jsonValue(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// Malformed text, or a root that is not an object, gives an empty object without any error. A
// mistake in a row therefore shows up as missing keys.
QJsonObject jsonObject(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

class TestDesignConverters : public QObject
{
    Q_OBJECT

private slots:
    void colorReads_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("isSet");
        QTest::addColumn<quint32>("argb");
        QTest::addColumn<QString>("written");
        // Six digits carry no alpha, so the reader adds ff in front: 1E1E1E is held as ff1e1e1e.
        // The written form has eight lower-case digits whichever form was read.
        QTest::newRow("#RRGGBB") << "\"#1E1E1E\"" << true << 0xff1e1e1eu << "#ff1e1e1e";
        QTest::newRow("RRGGBB") << "\"1E1E1E\"" << true << 0xff1e1e1eu << "#ff1e1e1e";
        QTest::newRow("#AARRGGBB") << "\"#FF1E1E1E\"" << true << 0xff1e1e1eu << "#ff1e1e1e";
        QTest::newRow("aarrggbb lower") << "\"ff1e1e1e\"" << true << 0xff1e1e1eu << "#ff1e1e1e";
        // Alpha is the first pair of digits, not the last: 80 is the alpha here and FF0000 is pure
        // red.
        QTest::newRow("alpha kept") << "\"#80FF0000\"" << true << 0x80ff0000u << "#80ff0000";
        // The value is 0, which would print as a single digit without padding to eight.
        QTest::newRow("transparent black pads zeros")
            << "\"#00000000\"" << true << 0x00000000u << "#00000000";
        // The three digits are taken as the plain hex number 0xfff, which leaves alpha and red at
        // 00, green at 0f and blue at ff. CSS-style doubling would have given opaque white.
        QTest::newRow("short form not expanded")
            << "\"#FFF\"" << true << 0x00000fffu << "#00000fff";
        QTest::newRow("null") << "null" << false << 0u << "";
    }
    void colorReads()
    {
        QFETCH(QString, json);
        QFETCH(bool, isSet);
        QFETCH(quint32, argb);
        QFETCH(QString, written);
        const std::optional<QColor> color = ColorConverterNullable::fromJson(
            jsonValue(json.toUtf8().constData()), QStringLiteral("c"));
        // This comparison has to come first: QCOMPARE leaves the slot on a mismatch, so the code
        // below does not dereference an empty optional.
        QCOMPARE(color.has_value(), isSet);
        if (!isSet) {
            QVERIFY(ColorConverterNullable::toJson(color).is_null());
            return;
        }
        // rgba() packs the colour as AARRGGBB, the same order as the column. The cast gives both
        // sides one type, as QCOMPARE requires.
        QCOMPARE(quint32(color->rgba()), argb);
        QCOMPARE(QString::fromStdString(ColorConverterNullable::toJson(color).get<std::string>()),
                 written);
    }

    // A value that is present but is not hex text must throw, while null (see colorReads) quietly
    // reads as unset. A bare JSON number is refused too.
    void colorFailures_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("not hex") << "\"#GGHHII\"";
        QTest::newRow("empty") << "\"\"";
        QTest::newRow("only hash") << "\"#\"";
        QTest::newRow("number") << "16777215";
        QTest::newRow("object") << "{}";
        QTest::newRow("bool") << "true";
    }
    void colorFailures()
    {
        QFETCH(QString, json);
        try {
            ColorConverterNullable::fromJson(jsonValue(json.toUtf8().constData()),
                                             QStringLiteral("config.level_1"));
            // Reached when fromJson() returned normally. QFAIL records the failure and leaves the
            // slot, so the handler below is for the expected exception.
            QFAIL("no error");
        } catch (const JsonReadError &error) {
            QCOMPARE(error.path(), QStringLiteral("config.level_1"));
        }
    }

    // Unlike colours, an unreadable number is not an error: words, booleans and lists give an
    // empty optional, just as null does.
    void numbers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("isSet");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "12" << true << 12.0;
        QTest::newRow("double") << "12.0" << true << 12.0;
        QTest::newRow("fraction") << "-0.75" << true << -0.75;
        QTest::newRow("string") << "\"12\"" << true << 12.0;
        // Spaces are dropped inside the text as well as around it, so "  1 2 " reads as 12 and "1
        // 234.5" as 1234.5.
        QTest::newRow("padded string") << "\"  1 2 \"" << true << 12.0;
        QTest::newRow("grouped string") << "\"1 234.5\"" << true << 1234.5;
        // The comma is not accepted as a decimal separator, and the text is not cut at it either:
        // the result is unset, not 12.
        QTest::newRow("decimal comma") << "\"12,5\"" << false << 0.0;
        QTest::newRow("word") << "\"abc\"" << false << 0.0;
        QTest::newRow("null") << "null" << false << 0.0;
        QTest::newRow("bool") << "true" << false << 0.0;
        QTest::newRow("list") << "[1]" << false << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, json);
        QFETCH(bool, isSet);
        QFETCH(double, value);
        const std::optional<double> number
            = DoubleNullableStringConverter::fromJson(jsonValue(json.toUtf8().constData()));
        QCOMPARE(number.has_value(), isSet);
        if (isSet) {
            QCOMPARE(*number, value);
            // Written back as a JSON number, never as text.
            const OrderedJson written = DoubleNullableStringConverter::toJson(number);
            QVERIFY(written.is_number_float());
            QCOMPARE(written.get<double>(), value);
        } else {
            QVERIFY(DoubleNullableStringConverter::toJson(number).is_null());
        }
    }

    void numberWrittenAsDouble()
    {
        OrderedJson json = OrderedJson::object();
        // A whole number must keep its fraction in the text, 12.0 and not 12, so the dump is
        // compared as a string. Comparing the values would not show the difference.
        json["r"] = DoubleNullableStringConverter::toJson(12.0);
        QCOMPARE(JsonText::dump(json), QStringLiteral("{\"r\":12.0}"));
    }

    void textStyleReads_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<QVariant>("letterSpacing");
        QTest::addColumn<QVariant>("height");
        QTest::addColumn<QString>("axes");
        // An invalid QVariant stands for "not set" in the columns, which keeps it apart from a
        // real 0.
        const QVariant none;
        // The family is the last path segment without its extension. Spacing arrives as a
        // percentage of the size and is stored as a length: 2 percent of 20 is 0.4.
        QTest::newRow("path reduced, spacing in percent")
            << R"({"font_family":"fonts/Inter-Bold.ttf","size":20,"letter_spacing":2})"
            << "Inter-Bold" << QVariant(20.0) << QVariant(0.4) << none << "";
        // The file name is cut at its first dot, so Font.Name.otf gives Font. The dots in the host
        // and in the a.b directory play no part.
        QTest::newRow("link reduced")
            << "{\"font_family\":\"https://cdn.example.com/a.b/Font.Name.otf\"}"
            << "Font" << none << none << none << "";
        QTest::newRow("plain family") << R"({"font_family":"Pragmatica","height":1.25})"
                                      << "Pragmatica" << none << none << QVariant(1.25) << "";
        QTest::newRow("spacing without size is dropped")
            << R"({"font_family":"A","letter_spacing":3})"
            << "A" << none << none << none << "";
        // Text goes through the same lenient number reading: " 10 " is 10, and 10 percent of 14 is
        // 1.4.
        QTest::newRow("numbers as text")
            << R"({"font_family":"A","size":"14","letter_spacing":" 10 ","weight":"600"})"
            << "A" << QVariant(14.0) << QVariant(1.4) << none << "wght=600";
        // The JSON names width first, yet wght leads the list: the axis order does not follow the
        // key order of the input.
        QTest::newRow("axes in order wght then wdth")
            << R"({"font_family":"A","width":80,"weight":450})"
            << "A" << none << none << none << "wght=450,wdth=80";
        // An unreadable height such as "x" is treated like null and does not fail the whole style.
        QTest::newRow("null numbers not set")
            << R"({"font_family":"A","size":null,"weight":null,"height":"x"})"
            << "A" << none << none << none << "";
    }
    void textStyleReads()
    {
        QFETCH(QString, json);
        QFETCH(QString, family);
        QFETCH(QVariant, size);
        QFETCH(QVariant, letterSpacing);
        QFETCH(QVariant, height);
        QFETCH(QString, axes);
        const TextStyle style
            = TextStyleConverter::fromJson(JsonReader(jsonObject(json.toUtf8().constData())));
        QCOMPARE(style.fontFamily, family);
        // No row names a fallback family, so this list comes from the reader itself.
        QCOMPARE(style.fontFamilyFallback, QStringList { QStringLiteral("Pragmatica") });
        const auto compareOptional = [](const std::optional<double> &value, const QVariant &want) {
            if (!want.isValid())
                return !value.has_value();
            return value.has_value() && qFuzzyCompare(*value, want.toDouble());
        };
        QVERIFY(compareOptional(style.fontSize, size));
        QVERIFY(compareOptional(style.letterSpacing, letterSpacing));
        QVERIFY(compareOptional(style.height, height));
        QStringList axisTexts;
        // The axes are joined into one string, so their order is compared along with their values.
        for (const TextStyle::FontVariation &variation : style.fontVariations)
            axisTexts << variation.axis + QLatin1Char('=') + QString::number(variation.value);
        QCOMPARE(axisTexts.join(QLatin1Char(',')), axes);
    }

    void textStyleWrites()
    {
        const TextStyle style = TextStyleConverter::fromJson(JsonReader(
            jsonObject(R"({"font_family":"fonts/Inter-Bold.ttf","size":20,"letter_spacing":2})")));
        // Spacing is turned back into a percentage: 0.4 / 20 * 100 = 2. An unset size or height is
        // written as null, whereas weight and width are left out altogether when there is no axis
        // for them. The font path is not restored, because the style kept only the reduced name.
        QCOMPARE(JsonText::dump(TextStyleConverter::toJson(style)),
                 QStringLiteral(R"({"size":20.0,"height":null,"font_family":"Inter-Bold",)"
                                R"("letter_spacing":2.0})"));

        // 0.48 at size 12 is 4 percent. The dump is compared as text, so the computed percentage
        // has to print as exactly 4.0.
        const TextStyle withAxes
            = TextStyle::make(QStringLiteral("Pragmatica"), 12, 0.48, 1.25, 450, 90);
        QCOMPARE(JsonText::dump(TextStyleConverter::toJson(withAxes)),
                 QStringLiteral(R"({"size":12.0,"height":1.25,"font_family":"Pragmatica",)"
                                R"("letter_spacing":4.0,"weight":450.0,"width":90.0})"));

        TextStyle unsized;
        unsized.fontFamily = QStringLiteral("A");
        unsized.letterSpacing = 1.0; // no size: the percentage cannot be computed
        QCOMPARE(JsonText::dump(TextStyleConverter::toJson(unsized)),
                 QStringLiteral(R"({"size":null,"height":null,"font_family":"A",)"
                                R"("letter_spacing":null})"));

        // The last axis of a name wins on writing.
        TextStyle twice = withAxes;
        // withAxes already holds wght 450, so the list now has two entries for that axis.
        twice.fontVariations.append({ QStringLiteral("wght"), 700 });
        QCOMPARE(TextStyleConverter::toJson(twice)["weight"].get<double>(), 700.0);
    }

    void textStyleFailures_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("path");
        // When a field inside the style fails, its key is appended to the path given by the
        // caller. When the style itself has the wrong kind, as in the last two rows, the path
        // stays at "s".
        QTest::newRow("no family") << R"({"s":{"size":12}})"
                                   << "s.font_family";
        QTest::newRow("family not a string") << R"({"s":{"font_family":5}})"
                                             << "s.font_family";
        QTest::newRow("style not an object") << R"({"s":"Pragmatica"})"
                                             << "s";
        QTest::newRow("style a list") << R"({"s":[]})"
                                      << "s";
    }
    void textStyleFailures()
    {
        QFETCH(QString, json);
        QFETCH(QString, path);
        const QJsonObject object = jsonObject(json.toUtf8().constData());
        try {
            TextStyleConverterNullable::fromJson(object.value(QLatin1String("s")),
                                                 QStringLiteral("s"));
            QFAIL("no error");
        } catch (const JsonReadError &error) {
            QCOMPARE(error.path(), path);
        }
    }

    void textStyleNullable()
    {
        // QJsonObject::value() returns Undefined for a missing key, so accepting both kinds makes
        // an absent style equal to an explicit null.
        QVERIFY(!TextStyleConverterNullable::fromJson(QJsonValue()).has_value());
        QVERIFY(!TextStyleConverterNullable::fromJson(QJsonValue::Undefined).has_value());
        QVERIFY(TextStyleConverterNullable::toJson(std::nullopt).is_null());
    }

    void looseBool_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("expected"); // -1 none, 0 false, 1 true
        QTest::newRow("true") << "true" << 1;
        QTest::newRow("false") << "false" << 0;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("0") << "0" << 0;
        // Of the numbers in the table, 1 and 0 count as booleans. 2 gives no value and is not
        // rounded up to true.
        QTest::newRow("2") << "2" << -1;
        // Words are matched without regard to case.
        QTest::newRow("Yes") << "\"Yes\"" << 1;
        QTest::newRow("ON") << "\"ON\"" << 1;
        QTest::newRow("off") << "\"off\"" << 0;
        QTest::newRow("text 0") << "\"0\"" << 0;
        QTest::newRow("text 2") << "\"2\"" << -1;
        QTest::newRow("null") << "null" << -1;
        QTest::newRow("object") << "{}" << -1;
    }
    void looseBool()
    {
        QFETCH(QString, json);
        QFETCH(int, expected);
        const std::optional<bool> value = LooseBool::asBool(jsonValue(json.toUtf8().constData()));
        // Folding the optional into an int keeps "no value" (-1) distinct from false (0), which a
        // plain bool comparison would lose.
        QCOMPARE(value ? int(*value) : -1, expected);
    }

    void fontMapping()
    {
        const TextStyle style
            = TextStyle::make(QStringLiteral("Helsa Display"), 20, 0.4, 1.0, 650, 80);
        // The factor applies to the size, 20 * 1.5 = 30 pixels, but not to the letter spacing,
        // which is expected near 0.4 and not 0.6.
        const QFont font = TextStyleFont::toFont(style, 1.5);
        // The extra parentheses keep the comma inside the braces from being taken as a macro
        // argument separator.
        QCOMPARE(font.families(),
                 (QStringList { QStringLiteral("Helsa Display"), QStringLiteral("Pragmatica") }));
        QCOMPARE(font.pixelSize(), 30);
        QCOMPARE(font.weight(), QFont::Weight(650));
        QCOMPARE(font.stretch(), 80);
        QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
        // QFont keeps spacing in 1/64 pixel steps.
        QVERIFY(qAbs(font.letterSpacing() - 0.4) <= 1.0 / 64);

        TextStyle plain;
        plain.fontFamily = QStringLiteral("Pragmatica");
        // The family is also its own fallback here, and the font must list it once.
        plain.fontFamilyFallback = { QStringLiteral("Pragmatica") };
        const QFont defaults = TextStyleFont::toFont(plain);
        QCOMPARE(defaults.families(), QStringList { QStringLiteral("Pragmatica") });
        QCOMPARE(defaults.pixelSize(), 14); // no size: 14
        // With no wght axis the weight stays at QFont's default.
        QCOMPARE(defaults.weight(), QFont().weight());
    }

    void mergeFirstWins()
    {
        // Position in the list is the priority. From "a" the low layer's y is dropped, the null in
        // "b" hides 5, and "c" is taken from low because high has no such key.
        const OrderedJson high = OrderedJson::parse(R"({"a":{"x":1},"b":null})");
        const OrderedJson low = OrderedJson::parse(R"({"a":{"x":2,"y":3},"c":4,"b":5})");
        // Whole values from the first layer that has the key, null included; never key by key.
        QCOMPARE(JsonText::dump(PlumeJson::mergeFirstWins({ high, low })),
                 QStringLiteral(R"({"a":{"x":1},"b":null,"c":4})"));
    }

    void logTextMasksCredentials()
    {
        // The value of the password key must disappear while its neighbour stays legible. Text
        // that does not parse as JSON is returned unchanged.
        const QString text = PlumeJson::forLog(
            QStringLiteral(R"({"general_config":{"config":{"click_house_password":"s3cret",)"
                           R"("preset":"basic"}}})"));
        QVERIFY(!text.contains(QLatin1String("s3cret")));
        QVERIFY(text.contains(QLatin1String("\"preset\":\"basic\"")));
        QCOMPARE(PlumeJson::forLog(QStringLiteral("not json")), QStringLiteral("not json"));
    }
};

// The .moc include below is needed because a Q_OBJECT class is defined in a .cpp file: without it
// the meta-object code would not be compiled in and linking would fail.
GS_TEST_MAIN(TestDesignConverters)
#include "tst_DesignConverters.moc"
