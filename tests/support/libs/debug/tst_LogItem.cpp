/*
 * Checks how a raw log line becomes a LogItem and how LogFilter picks items out of a list. Qt Test
 * pairs a slot such as lines with the table slot lines_data by name and runs it once per row, so a
 * column name or type must agree between addColumn and QFETCH. The rows feed text to
 * LogItem::fromLine, tryParseJson or mapLogs, and the parsed fields, the dumped JSON or the
 * visible indices are compared with the expected columns. No state is kept in the test class, so
 * rows don't depend on one another.
 */
#include "LogFilter.h"
#include "LogItem.h"
#include "TestMain.h"

#include <QTest>

class TestLogItem : public QObject
{
    Q_OBJECT

private slots:
    // The expected date is only the time of day: the calendar date and the fraction of a second
    // are cut, so 10:00:00.123456 and 10:00:00.123 both give 10:00:00.
    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("level");
        QTest::newRow("warning") << "2024-05-01 10:00:00.123456 [W] [Foo.bar] x"
                                 << "10:00:00"
                                 << "[Foo.bar] x"
                                 << "W";
        QTest::newRow("info, milliseconds only")
            << "2024-05-01 10:00:00.123 [I] [Foo.bar] something longer"
            << "10:00:00"
            << "[Foo.bar] something longer"
            << "I";
        QTest::newRow("error") << "2024-05-01 23:59:58.000001 [E] [A.b] failed badly"
                               << "23:59:58"
                               << "[A.b] failed badly"
                               << "E";
        // The marker says [I], yet the expected level is E. Time and text are still split off as
        // usual, so only the level differs from a longer line.
        QTest::newRow("short line is red") << "2024-05-01 10:00:00 [I] ok"
                                           << "10:00:00"
                                           << "ok"
                                           << "E";
        // Without a leading time stamp nothing is cut: the whole line is the text, the date stays
        // empty and the level is the lower-case t.
        QTest::newRow("no pattern") << "free text without any time stamp at all"
                                    << ""
                                    << "free text without any time stamp at all"
                                    << "t";
        // Only the first stamp and level are taken off. The inner stamp and its [W] stay in the
        // text, and the outer [I] decides the level.
        QTest::newRow("replayed line")
            << "2024-05-01 10:00:01.000002 [I] 2024-05-01 10:00:00.123456 [W] [Foo.bar] x"
            << "10:00:01"
            << "2024-05-01 10:00:00.123456 [W] [Foo.bar] x"
            << "I";
    }

    void lines()
    {
        QFETCH(QString, line);
        QFETCH(QString, date);
        QFETCH(QString, text);
        QFETCH(QString, level);
        const LogItem item = LogItem::fromLine(line, false);
        QCOMPARE(item.dateText, date);
        QCOMPARE(item.displayText, text);
        QCOMPARE(QString(item.logLevel), level);
        QCOMPARE(item.kind, LogItem::Kind::Text);
        // The raw text must keep the complete input, including the stamp that displayText no
        // longer has.
        QCOMPARE(item.rawText, line);
    }

    void requestLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("data");
        // The headers are a printed map without quotes, {a: b}, and must still come out as JSON.
        // Expected JSON is in the compact form of dump(), so [1, 2] in the line is compared as
        // [1,2].
        QTest::newRow("response 200")
            << R"(Request <= [GET http://h/x] code[200] headers[{a: b}] data[{"k": [1, 2]}])"
            << "<= GET http://h/x"
            << "200" << false << QByteArray(R"({"a":"b"})") << QByteArray(R"({"k":[1,2]})");
        // The line has no ERROR word, so the status code 404 alone must set hasError.
        QTest::newRow("response 404")
            << R"(Request <= [GET http://h/x] code[404] headers[{a: b}] data[{"detail": "no"}])"
            << "<= GET http://h/x"
            << "404" << true << QByteArray(R"({"a":"b"})") << QByteArray(R"({"detail":"no"})");
        // An outgoing request carries no code, which the empty code column stands for. Its body
        // shows that data may be an array, with nested brackets, and not just an object.
        QTest::newRow("request with body")
            << R"(Request => [POST http://h/y] headers[{"c": "d"}] data[[1]])"
            << "=> POST http://h/y"
            << "" << false << QByteArray(R"({"c":"d"})") << QByteArray("[1]");
        // Here ERROR follows the address, and the code comes last, after a repeated address. The
        // address must be taken once, the code still found, and data[x] yields no JSON because x
        // is neither JSON nor a printed map.
        QTest::newRow("error reordered")
            << R"(Request <= [GET http://h/z] ERROR headers[{a: b}] data[x] [GET http://h/z] code[500])"
            << "<= GET http://h/z"
            << "500" << true << QByteArray(R"({"a":"b"})") << QByteArray();
    }

    void requestLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QFETCH(QString, code);
        QFETCH(bool, hasError);
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, data);
        const LogItem item
            = LogItem::fromLine(QStringLiteral("2024-05-01 10:00:00.123456 [I] ") + text, false);
        QCOMPARE(item.kind, LogItem::Kind::Request);
        QCOMPARE(item.url, url);
        // A missing code is turned into an empty string, so this comparison doesn't tell a missing
        // code from an empty one.
        QCOMPARE(item.code.value_or(QString()), code);
        QCOMPARE(item.hasError(), hasError);
        QVERIFY(item.headersJson);
        QCOMPARE(QByteArray::fromStdString(item.headersJson->dump()), headers);
        // An empty column means that no JSON may be present. The branch also keeps dataJson from
        // being dereferenced when it holds nothing.
        if (data.isEmpty())
            QVERIFY(!item.dataJson);
        else
            QCOMPARE(QByteArray::fromStdString(item.dataJson->dump()), data);
    }

    // An address and a code are not enough for Kind::Request. With no headers and data the line
    // stays plain text.
    void requestNeedsData()
    {
        const LogItem item = LogItem::fromLine(
            QStringLiteral("2024-05-01 10:00:00.123456 [I] Request <= [GET http://h] code[200]"),
            false);
        QCOMPARE(item.kind, LogItem::Kind::Text);
    }

    void tryParseJson_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("json") << R"({"a": 1})" << QByteArray(R"({"a":1})");
        // Values of a printed map become strings: 1 turns into "1" here, while the real JSON in
        // the row above keeps the number 1.
        QTest::newRow("printed map") << "{a: 1, b: x}" << QByteArray(R"({"a":"1","b":"x"})");
        QTest::newRow("neither") << "not json" << QByteArray();
    }

    void tryParseJson()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        const auto parsed = LogItem::tryParseJson(text);
        if (json.isEmpty())
            QVERIFY(!parsed);
        else
            QCOMPARE(QByteArray::fromStdString(parsed->dump()), json);
    }

    void chips_data()
    {
        QTest::addColumn<QStringList>("included");
        QTest::addColumn<QStringList>("excluded");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("shown");
        // 0: "[A.b] REQUEST sent", 1: "ToolsStorage getBool[x]", 2: "Request <= ... data[1]",
        // 3: "[C.d] other"
        QTest::newRow("none") << QStringList {} << QStringList {} << QString()
                              << QList<int> { 0, 1, 2, 3 };
        // The match ignores case: the label finds REQUEST in item 0 and Request in item 2.
        QTest::newRow("request in any case")
            << QStringList { "request" } << QStringList {} << QString() << QList<int> { 0, 2 };
        // Included labels are alternatives. The first adds items 0 and 2, the second adds item 1,
        // and item 3 matches neither.
        QTest::newRow("two included") << QStringList { "request", "toolsstorage" } << QStringList {}
                                      << QString() << QList<int> { 0, 1, 2 };
        QTest::newRow("excluded") << QStringList {} << QStringList { "toolsstorage" } << QString()
                                  << QList<int> { 0, 2, 3 };
        QTest::newRow("empty label included keeps all")
            << QStringList { "" } << QStringList {} << QString() << QList<int> { 0, 1, 2, 3 };
        QTest::newRow("empty label excluded hides all")
            << QStringList {} << QStringList { "" } << QString() << QList<int> {};
        // The search narrows what the chips let through: the label leaves 0 and 2, and only item 0
        // also contains "sent".
        QTest::newRow("search with chip") << QStringList { "request" } << QStringList {}
                                          << QStringLiteral("sent") << QList<int> { 0 };
    }

    void chips()
    {
        QFETCH(QStringList, included);
        QFETCH(QStringList, excluded);
        QFETCH(QString, search);
        QFETCH(QList<int>, shown);
        const QString stamp = QStringLiteral("2024-05-01 10:00:00.123456 [I] ");
        // The order of these lines fixes the indices used in the shown column, so adding or moving
        // a line means updating the table.
        const QList<LogItem> items
            = LogItem::mapLogs({ stamp + "[A.b] REQUEST sent", stamp + "ToolsStorage getBool[x]",
                                 stamp + "Request <= [GET http://h] code[200] headers[{}] data[1]",
                                 stamp + "[C.d] other" },
                               false);
        const LogFilter filter { included, excluded, search };
        QCOMPARE(filter.shown(items), shown);
    }
};

GS_TEST_MAIN(TestLogItem)
#include "tst_LogItem.moc"
