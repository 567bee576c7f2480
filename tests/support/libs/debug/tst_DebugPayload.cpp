/*
 * Exercises how a debug payload turns JSON or variant values into items of named values, then
 * filters them and writes them out as text. Each test builds its own payload, fills it through put
 * or from a variant map, and reads the items back, so the tests share no state and can run in any
 * order. Small helpers parse JSON text and downcast a value to its simple or list kind. The
 * expected strings pin the exact spacing, counts and line breaks of names and exports.
 */
#include "DebugPayload.h"
#include "DebugValueList.h"
#include "DebugValueSimple.h"
#include "TestMain.h"

#include <QTest>

namespace {
// Gives null when the value is of another kind, so a test can assert the kind itself. The pointer
// is only borrowed from the value's owner and must not outlive it.
const DebugValueSimple *simple(const DebugValuePtr &value)
{
    return dynamic_cast<const DebugValueSimple *>(value.get());
}

const DebugValueList *list(const DebugValuePtr &value)
{
    return dynamic_cast<const DebugValueList *>(value.get());
}

OrderedJson json(const char *text)
{
    return OrderedJson::parse(text);
}
} // namespace

class TestDebugPayload : public QObject
{
    Q_OBJECT

private slots:
    void nullIsOneSimpleValue()
    {
        // A null variant still yields an item with one value, named after its key and showing the
        // word null, so it stays visible instead of leaving the item empty.
        DebugPayload payload(QStringLiteral("S"));
        payload.put(QStringLiteral("config"), QVariant());
        QCOMPARE(payload.getItems().size(), 1);
        const DebugItem &item = payload.getItems().first();
        QCOMPARE(item.values().size(), 1);
        QVERIFY(simple(item.values().first()));
        QCOMPARE(item.values().first()->name(), QStringLiteral("config"));
        QCOMPARE(simple(item.values().first())->value(), QStringLiteral("null"));
    }

    void listChildrenNamedByPosition()
    {
        DebugPayload payload;
        // A top-level list gets no node of its own: its elements become the item's values
        // directly. Elements have no key, so each is named from the item name and a position
        // counted from 1.
        payload.put(QStringLiteral("ids"), json("[3, 4]"));
        const DebugItem &item = payload.getItems().first();
        QCOMPARE(item.name(), QStringLiteral("ids"));
        QCOMPARE(item.values().size(), 2);
        QCOMPARE(item.values().at(0)->name(), QStringLiteral("ids_1"));
        QCOMPARE(simple(item.values().at(0))->value(), QStringLiteral("3"));
        QCOMPARE(item.values().at(1)->name(), QStringLiteral("ids_2"));
        QCOMPARE(simple(item.values().at(1))->value(), QStringLiteral("4"));
    }

    // Qt Test pairs this with countedNames by the _data suffix and runs that test once per row. A
    // nested container carries its direct child count in its name, after two spaces: braces for a
    // map, brackets for a list.
    void countedNames_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("children");
        QTest::newRow("map in a map") << QByteArray(R"({"order": {"id": 1}})")
                                      << QStringLiteral("order  { 1 }") << QStringList { "id: 1" };
        QTest::newRow("list in a map")
            << QByteArray(R"({"lines": ["a", "b"]})") << QStringLiteral("lines  [ 2 ]")
            << QStringList { "lines_1: a", "lines_2: b" };
        // The keys are deliberately out of alphabetical order, so a sorting container would put a
        // before z and fail this row.
        QTest::newRow("map keeps key order")
            << QByteArray(R"({"m": {"z": true, "a": null}})") << QStringLiteral("m  { 2 }")
            << QStringList { "z: true", "a: null" };
    }

    void countedNames()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, name);
        QFETCH(QStringList, children);
        DebugPayload payload;
        payload.put(QStringLiteral("context"), OrderedJson::parse(value.toStdString()));
        const DebugItem &item = payload.getItems().first();
        // The outer map is flattened into the item, so its single key gives one value, the counted
        // node, and no node named context appears.
        QCOMPARE(item.values().size(), 1);
        const DebugValueList *node = list(item.values().first());
        QVERIFY(node);
        QCOMPARE(node->name(), name);
        QStringList texts;
        // An empty filter keeps everything, so each leaf comes back as its name, a colon and its
        // value.
        for (const DebugValuePtr &child : node->values())
            texts << child->toFilteredText(QString());
        QCOMPARE(texts, children);
    }

    // Putting b=1, a=2, b=3 must leave b=3 followed by a=2: a repeated key overwrites the value
    // but keeps its first position.
    void putKeepsOrderAndReplacesInPlace()
    {
        DebugPayload payload;
        payload.put(QStringLiteral("b"), json("1"));
        payload.put(QStringLiteral("a"), json("2"));
        payload.put(QStringLiteral("b"), json("3"));
        QCOMPARE(payload.getItems().size(), 2);
        QCOMPARE(payload.getItems().at(0).name(), QStringLiteral("b"));
        QCOMPARE(simple(payload.getItems().at(0).values().first())->value(), QStringLiteral("3"));
        QCOMPARE(payload.getItems().at(1).name(), QStringLiteral("a"));
    }

    void filtering_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("matching");
        // Items: terminalId (simple "T-1"), context (map with order {id}), note (simple).
        QTest::newRow("empty keeps all")
            << QString() << QStringList { "terminalId", "context", "note" };
        QTest::newRow("value, any case") << QStringLiteral("t-1") << QStringList { "terminalId" };
        // Lowercased to id, this matches terminalId by its name and context through the id key two
        // levels down, while note contains it nowhere.
        QTest::newRow("nested key")
            << QStringLiteral("ID") << QStringList { "terminalId", "context" };
        QTest::newRow("item name keeps all its values")
            << QStringLiteral("note") << QStringList { "note" };
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList {};
    }

    void filtering()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, matching);
        DebugPayload payload(QStringLiteral("State"));
        payload.put(QStringLiteral("terminalId"), json(R"("T-1")"));
        payload.put(QStringLiteral("context"), json(R"({"order": {"id": 1}, "x": 2})"));
        payload.put(QStringLiteral("note"), json(R"("free")"));
        QStringList found;
        // An item counts as found when at least one value survives. The filter is lowercased
        // before the call, which lets the upper-case ID row match.
        for (const DebugItem &item : payload.getItems())
            if (!item.getFilteredValues(filter.toLower()).isEmpty())
                found << item.name();
        QCOMPARE(found, matching);
    }

    void exportOfMatchingPart()
    {
        DebugPayload payload(QStringLiteral("ScreenHomeState"));
        payload.put(QStringLiteral("context"), json(R"({"order": {"id": 1}})"));
        payload.put(QStringLiteral("other"), json(R"("x")"));
        // Each exported item starts with a newline and the payload title. The item name context is
        // not written, and other drops out completely, title included, because nothing in it
        // contains id.
        QCOMPARE(payload.toFilteredText(QStringLiteral("id")),
                 QStringLiteral("\nScreenHomeState:\norder  { 1 }:\nid: 1"));
        // A non-matching sibling inside a list exports as an empty line.
        payload.put(QStringLiteral("context"), json(R"({"order": {"id": 1, "sum": 5}})"));
        // The header still says 2 although only id matches, because the count covers all children
        // and not just the filtered ones.
        QCOMPARE(payload.toFilteredText(QStringLiteral("id")),
                 QStringLiteral("\nScreenHomeState:\norder  { 2 }:\nid: 1\n"));
        // Without a filter both items appear, each under its own copy of the title. The replaced
        // context still comes first.
        QCOMPARE(payload.toFilteredText(QString()),
                 QStringLiteral("\nScreenHomeState:\norder  { 2 }:\nid: 1\nsum: 5"
                                "\nScreenHomeState:\nother: x"));
    }

    void fromViewEntries()
    {
        // Entries cover plain text, a null value and JSON held as text.
        const QVariantList entries {
            QVariantMap { { "key", "terminalId" }, { "value", "T-1" } },
            QVariantMap { { "key", "config" }, { "value", QVariant() } },
            QVariantMap { { "key", "context" }, { "value", R"({"b": 1, "a": [1]})" } },
        };
        const DebugPayload payload
            = DebugPayload::fromVariant({ { "title", "ScreenHomeState" }, { "entries", entries } });
        QCOMPARE(payload.title(), QStringLiteral("ScreenHomeState"));
        QCOMPARE(payload.getItems().size(), 3);
        QCOMPARE(simple(payload.getItems().at(1).values().first())->value(),
                 QStringLiteral("null"));
        // The text was parsed as JSON, not kept as one string: its two keys became two values in
        // written order, and the nested list got the counted name.
        const QList<DebugValuePtr> &context = payload.getItems().at(2).values();
        QCOMPARE(context.size(), 2);
        QCOMPARE(context.at(0)->name(), QStringLiteral("b"));
        QCOMPARE(context.at(1)->name(), QStringLiteral("a  [ 1 ]"));
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a source file, not
// a header.
GS_TEST_MAIN(TestDebugPayload)
#include "tst_DebugPayload.moc"
