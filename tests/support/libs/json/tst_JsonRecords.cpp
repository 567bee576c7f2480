/*
 * Checks the path of a value through the JSON helpers: DecimalConverter turns single values into
 * decimals and back, JsonReader reads typed fields out of an object, and JsonSerializableModel and
 * JsonText write records as text. Reads share one rule: null or absent gives a default, while a
 * present value of the wrong kind is an error that carries its path. The row-driven slots take
 * their inputs from the _data function of the same name.
 */
#include "DecimalConverter.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "TestMain.h"

#include <QJsonDocument>

namespace {
// Two unrelated record classes that write the same JSON.
class Point : public JsonSerializableModel
{
public:
    int x = 0;
    QString label;
    OrderedJson toJson() const override
    {
        OrderedJson j;
        j["x"] = x;
        j["label"] = label.toStdString();
        return j;
    }
    QString className() const override { return QStringLiteral("Point"); }
};

// Its values are fixed, so a Point equals it only with x = 1 and label "a", written in the same
// key order.
class Spot : public JsonSerializableModel
{
public:
    OrderedJson toJson() const override
    {
        OrderedJson j;
        j["x"] = 1;
        j["label"] = "a";
        return j;
    }
    QString className() const override { return QStringLiteral("Spot"); }
};

// QJsonDocument gives an empty object for text it cannot parse, so a typing error in a literal
// would make every field look absent instead of failing here.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

class TestJsonRecords : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the plain spelling of a decimal: no trailing zeros (12.50 gives 12.5), no
    // exponent (1.5e3 gives 1500), and 0.1 without the digits of its binary approximation.
    void decimalConverter_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "0";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "0";
        QTest::newRow("integer") << QJsonValue(12) << "12";
        QTest::newRow("fraction") << QJsonValue(5.5) << "5.5";
        QTest::newRow("fraction not binary-exact") << QJsonValue(0.1) << "0.1";
        QTest::newRow("text") << QJsonValue("12.50") << "12.5";
        QTest::newRow("negative text") << QJsonValue("-0.05") << "-0.05";
        QTest::newRow("exponent text") << QJsonValue("1.5e3") << "1500";
        // This is 2^53 + 1, the first whole number a double cannot hold. A detour through double
        // would give 9007199254740992.
        QTest::newRow("large integer")
            << QJsonValue(qint64(9007199254740993LL)) << "9007199254740993";
        QTest::newRow("1e308") << QJsonValue(1e308) << "1" + QString(308, QLatin1Char('0'));
    }

    // The second comparison makes the round trip: the value is written back as the same normalised
    // text, not in the spelling it arrived in.
    void decimalConverter()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(DecimalConverter::fromJson(value).toString(), text);
        QCOMPARE(DecimalConverter::toJson(DecimalConverter::fromJson(value)), text);
    }

    // Empty text is refused although null and absent count as 0, and a boolean is not read as 1 or
    // 0. The converter throws std::invalid_argument and knows no path; read through JsonReader, a
    // bad decimal surfaces as JsonReadError with one.
    void decimalConverterRejects_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("words") << QJsonValue("abc");
        QTest::newRow("empty text") << QJsonValue("");
        QTest::newRow("boolean") << QJsonValue(true);
        QTest::newRow("list") << QJsonValue(QJsonArray { 1 });
        QTest::newRow("object") << QJsonValue(QJsonObject { { "a", 1 } });
    }

    void decimalConverterRejects()
    {
        QFETCH(QJsonValue, value);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, DecimalConverter::fromJson(value));
    }

    // Null and a missing key both lead to the default: the caller's if one is passed, such as "d",
    // true or 4, else the empty or zero value of the type. Only stringNullable lets the caller
    // tell that there was no value.
    void readerDefaultsForAbsentAndNull()
    {
        const JsonReader reader(object("{\"s\": null, \"b\": null, \"n\": null, \"l\": null}"));
        QCOMPARE(reader.string(QLatin1String("s"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(reader.string(QLatin1String("missing")), QString());
        QVERIFY(!reader.stringNullable(QLatin1String("s")));
        QCOMPARE(reader.boolean(QLatin1String("b"), true), true);
        QCOMPARE(reader.wholeNumber(QLatin1String("n"), 4), qint64(4));
        QCOMPARE(reader.fraction(QLatin1String("n")), 0.0);
        QVERIFY(reader.stringList(QLatin1String("l")).isEmpty());
        QCOMPARE(reader.decimal(QLatin1String("n")).toString(), QStringLiteral("0"));
    }

    // Rounding would give 13 for 12.9, and rounding down would give -13 for -12.9. The large row
    // shows that whole numbers do not pass through double on the way.
    void wholeNumbersAreCutTowardZero_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("value");
        QTest::newRow("12.9") << QByteArray("{\"v\": 12.9}") << qint64(12);
        QTest::newRow("-12.9") << QByteArray("{\"v\": -12.9}") << qint64(-12);
        QTest::newRow("large") << QByteArray("{\"v\": 9007199254740993}")
                               << qint64(9007199254740993LL);
    }

    void wholeNumbersAreCutTowardZero()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, value);
        QCOMPARE(JsonReader(QJsonDocument::fromJson(json).object()).wholeNumber(QLatin1String("v")),
                 value);
    }

    // Each row has a single bad value, so the order in which the slot reads the fields does not
    // decide which path is reported. Indexes count from zero.
    void wrongTypesNameTheirPath_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        QTest::newRow("string") << QByteArray("{\"items\": [{\"name\": 1}]}")
                                << "root.items[0].name";
        // The first element is empty and passes all five reads, since absent fields are no error;
        // the failure has to be placed at index 1.
        QTest::newRow("nested object")
            << QByteArray("{\"items\": [{}, {\"inner\": \"x\"}]}") << "root.items[1].inner";
        QTest::newRow("list element") << QByteArray("{\"items\": [{}, 5]}") << "root.items[1]";
        QTest::newRow("list itself") << QByteArray("{\"items\": {}}") << "root.items";
        QTest::newRow("decimal") << QByteArray("{\"items\": [{\"cost\": \"1,5\"}]}")
                                 << "root.items[0].cost";
        QTest::newRow("strings") << QByteArray("{\"items\": [{\"tags\": [\"a\", 2]}]}")
                                 << "root.items[0].tags[1]";
        // 1e300 is a number, but far beyond qint64, so it is reported like a wrong type instead of
        // being cut to fit.
        QTest::newRow("whole out of range")
            << QByteArray("{\"items\": [{\"n\": 1e300}]}") << "root.items[0].n";
    }

    void wrongTypesNameTheirPath()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        const JsonReader reader(QJsonDocument::fromJson(json).object(), QStringLiteral("root"));
        try {
            // The callbacks return a dummy int because only the reads matter. Each nested reader
            // has to extend the path of its parent, from root to root.items[0] to
            // root.items[0].name.
            reader.objectList<int>(QLatin1String("items"), [](const JsonReader &item) {
                item.string(QLatin1String("name"));
                item.objectNullable<int>(QLatin1String("inner"),
                                         [](const JsonReader &) { return 0; });
                item.decimal(QLatin1String("cost"));
                item.stringList(QLatin1String("tags"));
                item.wholeNumber(QLatin1String("n"));
                return 0;
            });
            // Reached only if no read threw; without it a row whose bad value is accepted would
            // pass unnoticed.
            QFAIL("the read should have failed");
        } catch (const JsonReadError &error) {
            QCOMPARE(error.path(), path);
            QVERIFY2(error.text().startsWith(path + QStringLiteral(": ")),
                     qPrintable(error.text()));
        }
    }

    // Empty and blank bytes are errors, not an empty object, and [] is refused although it is
    // valid JSON, because callers expect an object at the top.
    void parseObjectRejectsWhatIsNotAnObject_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank") << QByteArray("  \n");
        QTest::newRow("list") << QByteArray("[]");
        QTest::newRow("broken") << QByteArray("{\"a\":");
        QTest::newRow("not utf-8") << QByteArray("{\"a\": \"\xff\xfe\"");
        QTest::newRow("deep nesting") << QByteArray(100000, '[');
    }

    void parseObjectRejectsWhatIsNotAnObject()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonReader::parseObject(bytes));
    }

    // Equality looks at the JSON text and not at the class, so hash has to agree across classes
    // too. The class name appears only in toString, as the prefix "Spot: ".
    void recordsCompareByJsonText()
    {
        Point p;
        p.x = 1;
        p.label = QStringLiteral("a");
        Spot s;
        QVERIFY(p == s);
        QCOMPARE(p.hash(), s.hash());
        QCOMPARE(p.toJsonString(), QString::fromUtf8("{\"x\":1,\"label\":\"a\"}"));
        QCOMPARE(s.toString(), QString::fromUtf8("Spot: {\"x\":1,\"label\":\"a\"}"));
        p.label = QStringLiteral("b");
        QVERIFY(!(p == s));
    }

    // Keys stay in the order they were inserted, zeta before alpha, which comparing records by
    // text depends on. Cyrillic is written as it is, while quotes and the line break are escaped.
    // A whole double keeps its fraction, 2.0, and so differs from the integer 2.
    void textKeepsKeyOrderAndUnicode()
    {
        OrderedJson j;
        j["zeta"] = 1;
        j["alpha"] = JsonText::str(QStringLiteral("Привет \"мир\"\n"));
        j["list"] = JsonText::strings({ QStringLiteral("b"), QStringLiteral("a") });
        j["half"] = 0.5;
        j["whole"] = 2.0;
        QCOMPARE(JsonText::dump(j),
                 QString::fromUtf8(
                     "{\"zeta\":1,\"alpha\":\"Привет "
                     "\\\"мир\\\"\\n\",\"list\":[\"b\",\"a\"],\"half\":0.5,\"whole\":2.0}"));
    }
};

GS_TEST_MAIN(TestJsonRecords)
#include "tst_JsonRecords.moc"
