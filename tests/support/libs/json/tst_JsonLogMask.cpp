/*
 * Feeds bodies to JsonLogMask::maskedText and compares the result with what a log line may show,
 * then holds HttpResponse::bodyText, JsonReader::parseObject and JsonLimits to the same bodies and
 * limits. Qt runs a slot once for each row of its _data twin, and the row carries both the input
 * and the expected result, so a new key or shape is covered by adding a row. No state passes from
 * one row to the next.
 */
#include "HttpResponse.h"
#include "JsonLimits.h"
#include "JsonLogMask.h"
#include "JsonReadError.h"
#include "JsonReader.h"
#include "TestMain.h"

// Bodies from outside on their way into a log line or an error report: credentials and the
// guest's personal data masked however the JSON spells them, hostile nesting and size refused
// before anything recurses.
class TestJsonLogMask : public QObject
{
    Q_OBJECT

    static QByteArray nested(int depth, const QByteArray &inner)
    {
        // The result is as deep as depth plus the levels of inner: nested(3, "{}") gives [[[{}]]],
        // which is four levels.
        return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
    }

private slots:
    // Expected texts are compared whole, so a row also fixes the spacing, the key order and the
    // fields that must stay readable.
    void masksForLogLines_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("client: first name kept, surname hidden, last four digits")
            << QByteArray(R"({"client":{"name":"Анна","surname":"Петрова",)"
                          R"("phoneNumber":"+7 (916) 123-45-67","cardNumber":"4000001234569876",)"
                          R"("imageUrl":""}})")
            << QStringLiteral(R"({"client":{"name":"Анна","surname":"***",)"
                              R"("phoneNumber":"***4567","cardNumber":"***9876","imageUrl":""}})");
        // A masked number turns into a string, since *** is not a JSON number. The card number 12
        // has fewer than four digits and is hidden whole, or its "last four" would be all of it.
        // The pin has exactly four and still shows none: whether a tail is kept depends on the
        // key.
        QTest::newRow("numbers are masked like strings")
            << QByteArray(R"({"phoneNumber":79161234567,"settings_pin":1234,"cardNumber":12})")
            << QStringLiteral(
                   R"({"phoneNumber":"***4567","settings_pin":"***","cardNumber":"***"})");
        QTest::newRow("escaped key")
            << QByteArray(R"({"settings\u005fpin":"4321","pass\u0077ord":"x"})")
            << QStringLiteral(R"({"settings_pin":"***","password":"***"})");
        QTest::newRow("any letter case, in a list")
            << QByteArray(R"([{"PhoneNumber":"89161112233"},{"SURNAME":"Иванов"}])")
            << QStringLiteral(R"([{"PhoneNumber":"***2233"},{"SURNAME":"***"}])");
        QTest::newRow("API keys of the build configuration")
            << QByteArray(R"({"intercom_ios_api_key":"k1","maps":{"api_key":"k2",)"
                          R"("yandex_web_api_key":"k3"},"app_metrica_key":"k4",)"
                          R"("click_house_password":"k5","slug":"demo"})")
            << QStringLiteral(R"({"intercom_ios_api_key":"***","maps":{"api_key":"***",)"
                              R"("yandex_web_api_key":"***"},"app_metrica_key":"***",)"
                              R"("click_house_password":"***","slug":"demo"})");
        // The uneven spacing is the check: text parsed and written again would lose it. A key
        // named just "key" is not taken for an API key, and null stays null.
        QTest::newRow("nothing to mask keeps its own text")
            << QByteArray("{ \"name\" : \"Борщ\", \"key\": \"guest-screen-app\", \"pin\": null }")
            << QStringLiteral(
                   "{ \"name\" : \"Борщ\", \"key\": \"guest-screen-app\", \"pin\": null }");
        QTest::newRow("tokens and a secret in mixed case")
            << QByteArray(R"({"Access_Token":"t1","data":{"ID_TOKEN":"t2","ClientSecret":"t3"}})")
            << QStringLiteral(
                   R"({"Access_Token":"***","data":{"ID_TOKEN":"***","ClientSecret":"***"}})");
        // Writing the parsed numbers out again would turn 1.10 into 1.1 and 2.50 into 2.5.
        QTest::newRow("an order without any such key keeps its text and its decimals")
            << QByteArray("{\"order\" : {\"sum\": 1.10, \"items\": [ {\"price\":2.50} ]}}")
            << QStringLiteral("{\"order\" : {\"sum\": 1.10, \"items\": [ {\"price\":2.50} ]}}");
        // The leading word and the missing end make this unparsable, so pairs have to be found in
        // the raw text. The key is still recognised through its escape but keeps that spelling,
        // unlike in the parsed "escaped key" row.
        QTest::newRow("not JSON: pairs masked, escaped keys and numbers too")
            << QByteArray(R"(cut {"a":1,"settings\u005fpin": 9876, "phoneNumber":"89160001122",)")
            << QStringLiteral(R"(cut {"a":1,"settings\u005fpin": "***", "phoneNumber":"***1122",)");
    }

    // The second pass can be stable because ***4567 still ends in the same four digits and *** has
    // none to keep.
    void masksForLogLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(JsonLogMask::maskedText(body), expected);
        // A line masked again (an error report of a logged body) keeps what the first kept.
        QCOMPARE(JsonLogMask::maskedText(expected.toUtf8()), expected);
        // Error reports of REST exchanges go through the same masking.
        HttpResponse response;
        response.body = body;
        const QString reported = response.bodyText();
        // Each piece is looked for in every row, so a new row must not hold one of them as text
        // that stays readable. Where the last four digits are kept, the piece reaches further
        // back: 0001122 for a number shown as ***1122.
        for (const char *secret : { "Петрова", "123-45-67", "400000123", "4321", "9161234567",
                                    "Иванов", "k1", "k2", "k5", "0001122" })
            QVERIFY2(!reported.contains(QString::fromUtf8(secret)), qPrintable(reported));
    }

    void hostileBodiesAreRefusedBeforeRecursion_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("note");
        // 100000 brackets on each side of a 16-byte object: 200016 bytes and 100001 levels.
        QTest::newRow("100 000 levels")
            << nested(100000, R"({"password":"x"})") << QStringLiteral("nested too deep");
        // Each brace grows into {"a": so the nesting is made of objects alone, 50000 levels of
        // them.
        QTest::newRow("objects") << QByteArray(50000, '{').replace("{", "{\"a\":") + "1"
                + QByteArray(50000, '}')
                + "\"password\"" << QStringLiteral("nested too deep");
        // Only one level deep, so size alone has to refuse it. The filler is as long as the larger
        // limit and the 15 bytes around it push the body over both, which the parser checks in the
        // slot need as well.
        QTest::newRow("too large") << QByteArray(R"({"password":")")
                + QByteArray(qMax(JsonLogMask::kMaxLogBytes, JsonLimits::kMaxBytes), 'x')
                + "\"}" << QStringLiteral("too large");
    }

    // A refused body is replaced by its byte count and the reason, such as "<200016 bytes, not
    // shown: " for the first row. The parsers refuse in different ways: parseObject throws, while
    // JsonLimits::parse returns a discarded value that its caller has to test for.
    void hostileBodiesAreRefusedBeforeRecursion()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, note);
        const QString text = JsonLogMask::maskedText(body);
        QVERIFY2(text.startsWith(QStringLiteral("<%1 bytes, not shown: ").arg(body.size())),
                 qPrintable(text.left(80)));
        QVERIFY(text.contains(note));
        HttpResponse response;
        response.body = body;
        QCOMPARE(response.bodyText(), text);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonReader::parseObject(body));
        QVERIFY(JsonLimits::parse(body).is_discarded());
    }

    void depthIsCountedOutsideStrings_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("depth");
        QTest::newRow("flat") << QByteArray("1") << 0;
        QTest::newRow("brackets in strings")
            << QByteArray("{\"a\":\"[[[{{{\",\"b\":\"\\\"[[\"}") << 1;
        QTest::newRow("mixed") << QByteArray(R"({"a":[{"b":[]}],"c":{}})") << 4;
        // The count must not drop below zero. Otherwise the five closers would cancel later
        // openers and the last bracket would not reach level 1.
        QTest::newRow("unbalanced closers") << QByteArray("]]]}}[") << 1;
        // The two backslashes are one escaped backslash, so the next quote ends the string and the
        // list after it counts as level 2.
        QTest::newRow("escaped backslash ends the string")
            << QByteArray("{\"a\":\"x\\\\\",\"b\":[1]}") << 2;
        QTest::newRow("string never closed") << QByteArray("[{\"a\":\"[[[") << 2;
        // The escape has no byte after it, so the scan has to end there; the two levels opened
        // before it still count.
        QTest::newRow("backslash at the very end") << QByteArray("[{\"a\":\"\\") << 2;
    }

    void depthIsCountedOutsideStrings()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, depth);
        QCOMPARE(JsonLimits::depthOf(text), depth);
    }

    // The inner {} is a level itself: kMaxDepth - 1 lists around it make exactly kMaxDepth, which
    // is accepted, and one list more is refused.
    void limitsAcceptRealRecords()
    {
        const QByteArray deepest = nested(JsonLimits::kMaxDepth - 1, "{}");
        QVERIFY(!JsonLimits::parse(deepest).is_discarded());
        QVERIFY(JsonLimits::parse(nested(JsonLimits::kMaxDepth, "{}")).is_discarded());
        QCOMPARE(JsonReader::parseObject(R"({"a":{"b":[1,2]}})").size(), 1);
    }
};

GS_TEST_MAIN(TestJsonLogMask)
#include "tst_JsonLogMask.moc"
