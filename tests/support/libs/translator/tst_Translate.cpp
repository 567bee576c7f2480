/*
 * Checks how a tab-separated translation file becomes rows and how Translate looks texts up in the
 * result. The parsing tests hand raw bytes to TranslatorService::parse() and compare its rows,
 * flattened by describe(), and its error text. The later tests write a fixture into a temporary
 * folder, point an object at that path and, for Translate, call init() before expecting any text.
 * The log checks read the console output service from the registry, so the container is set up
 * before each test and reset after it.
 */
#include "LimitedConsoleOutput.h"
#include "Registry.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "Translate.h"
#include "TranslatorService.h"

#include <QFile>
#include <QTemporaryDir>

using Rows = QList<TranslatorService::Row>;

namespace {
// "key=ru|en;key2=..." as rows, for compact expectations.
QString describe(const Rows &rows)
{
    QStringList parts;
    for (const TranslatorService::Row &row : rows) {
        QStringList cells;
        // The expected strings list languages in key order, not column order: a header of RU then
        // En still gives "en:...|ru:...".
        for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it)
            cells << it.key() + QLatin1Char(':') + it.value();
        parts << row.key + QLatin1Char('=') + cells.join(QLatin1Char('|'));
    }
    return parts.join(QLatin1Char(';'));
}

bool logHas(const QString &text)
{
    // Lines are joined within one event, so the text may span lines of that event but not two
    // separate events.
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash()) {
        if (event.lines.join(QLatin1Char('\n')).contains(text))
            return true;
    }
    return false;
}
} // namespace

class TestTranslate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The path is the same on each call, so a second call in one test replaces the first file. The
    // file closes when the function returns, which flushes the bytes before the caller reads them.
    QString writeFile(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("translate.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the fixture");
        file.write(bytes);
        return path;
    }

private slots:
    void init() { setupSupportDI({}); }
    void cleanup() { Registry::instance().reset(); }

    void parsesRows_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("rows");

        // Language names are trimmed and lowercased: "RU" and " En " come out as "ru" and "en".
        QTest::newRow("header and rows")
            << QByteArray(
                   "Ключ\tRU\t En \nalertAccept\tПонятно\tGot it\norderTitle\tЗаказ\tOrder\n")
            << "alertAccept=en:Got it|ru:Понятно;orderTitle=en:Order|ru:Заказ";
        // The fixture holds a backslash and the letter n, two characters, which parsing turns into
        // one real line break.
        QTest::newRow("escaped line breaks in cells")
            << QByteArray("Ключ\tru\nk\tодин\\nдва\n") << "k=ru:один\nдва";
        QTest::newRow("windows line ends")
            << QByteArray("Ключ\tru\r\nk\tтекст\r\nm\tещё\r\n") << "k=ru:текст;m=ru:ещё";
        // After the split at the line feed the cell ends in two carriage returns; one is dropped
        // as part of the line end and the other stays as text.
        QTest::newRow("only one trailing carriage return goes")
            << QByteArray("Ключ\tru\nk\tтекст\r\r\n") << "k=ru:текст\r";
        // Spaces inside the key go as well as those around it, so "  order Title " becomes
        // "orderTitle".
        QTest::newRow("spaces removed from the key")
            << QByteArray("Ключ\tru\n  order Title \tЗаказ\n") << "orderTitle=ru:Заказ";
        // The row stops before the "en" column, yet "en" is still present in the row with an empty
        // value.
        QTest::newRow("missing cells are empty")
            << QByteArray("Ключ\tru\ten\nk\tтолько\n") << "k=en:|ru:только";
        QTest::newRow("extra cells ignored") << QByteArray("Ключ\tru\nk\tа\tb\tc\n") << "k=ru:а";
        // A key of one space is empty once spaces are removed. Such a row is dropped silently,
        // since parsesRows() also demands an empty error.
        QTest::newRow("empty key skipped") << QByteArray("Ключ\tru\n \tничей\nk\tv\n") << "k=ru:v";
        QTest::newRow("byte-order mark before the header")
            << QByteArray("\xEF\xBB\xBFКлюч\tru\nk\tv\n") << "k=ru:v";
        // No header is found here either, but an empty file counts as no rows, not as an error.
        QTest::newRow("empty file") << QByteArray() << "";
    }
    void parsesRows()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, rows);
        const TranslatorService::Result result = TranslatorService::parse(file);
        QCOMPARE(describe(result.rows), rows);
        QCOMPARE(result.error, QString());
    }

    void reportsBrokenLinesAndReadsTheRest_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("error");

        // Until the header is met, a non-empty line is an error, quoted whole in brackets and
        // ended by a line break.
        QTest::newRow("row before the header")
            << QByteArray("early\tрано\nКлюч\tru\nk\tv\n") << "k=ru:v"
            << "Неверный формат [early\tрано]\n";
        // 0xC3 opens a two-byte sequence but 0x28 is a plain "(", so the decoded line shows a
        // replacement character followed by "(". The next line must still be read.
        QTest::newRow("broken UTF-8 in one line")
            << QByteArray("Ключ\tru\nbad\t\xC3\x28\nk\tv\n") << "k=ru:v"
            << QStringLiteral("Неверный формат [bad\t\uFFFD(]\n");
        QTest::newRow("two bad lines, empty lines never reported")
            << QByteArray("a\t1\n\n\nb\t2\nКлюч\tru\nk\tv\n") << "k=ru:v"
            << "Неверный формат [a\t1]\nНеверный формат [b\t2]\n";
    }
    void reportsBrokenLinesAndReadsTheRest()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, rows);
        QFETCH(QString, error);
        const TranslatorService::Result result = TranslatorService::parse(file);
        QCOMPARE(describe(result.rows), rows);
        QCOMPARE(result.error, error);
    }

    void readTranslateThrowsForAMissingFile()
    {
        // Construction sits outside the throwing check: a missing file must matter at
        // readTranslate(), not before.
        const TranslatorService reader(m_dir.filePath(QStringLiteral("absent.txt")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, reader.readTranslate());
    }

    void defaultFileIsTheShippedAsset()
    {
        qputenv("GS_ASSETS_DIR", m_dir.path().toUtf8());
        const QString path = TranslatorService().filePath();
        // The variable is cleared before the comparison because a failed QCOMPARE leaves the
        // function at once and would leak the setting into later tests.
        qunsetenv("GS_ASSETS_DIR");
        QCOMPARE(path, m_dir.filePath(QStringLiteral("translate.txt")));
    }

    void initFillsTheTableFromTheRuColumn()
    {
        // "ru" is the third column here, so it has to be found by its header name and not by
        // position.
        Translate translate(writeFile("Ключ\ten\tru\n"
                                      "orderTitle\tOrder\tВаш заказ\n"
                                      "alertAccept\tOk\t\n"
                                      "onlyEnglish\tHi\n"));
        QCOMPARE(translate.languageCode(), QStringLiteral("ru"));
        // The constructor does not load the table; lookups give no value until init() has run.
        QVERIFY(!(translate.getTranslate(QStringLiteral("orderTitle"))).has_value());
        translate.init();
        QCOMPARE(translate.getTranslate(QStringLiteral("orderTitle")),
                 std::optional<QString>(QStringLiteral("Ваш заказ")));
        // An empty cell leaves the built-in default in force.
        QVERIFY(!(translate.getTranslate(QStringLiteral("alertAccept"))).has_value());
        QVERIFY(!(translate.getTranslate(QStringLiteral("onlyEnglish"))).has_value());
        QVERIFY(!(translate.getTranslate(QStringLiteral("unknown"))).has_value());
        // Of three rows one has Russian text. The empty cell and the missing cell add no entry.
        QCOMPARE(translate.table().size(), 1);
    }

    void initLogsBrokenLinesAndKeepsTheGoodOnes()
    {
        Translate translate(writeFile("stray\tline\nКлюч\tru\nk\tтекст\n"));
        translate.init();
        QCOMPARE(translate.getTranslate(QStringLiteral("k")),
                 std::optional<QString>(QStringLiteral("текст")));
        // lastError() keeps the closing line break, while the log is searched for the text without
        // it.
        QCOMPARE(translate.lastError(), QStringLiteral("Неверный формат [stray\tline]\n"));
        QVERIFY(logHas(QStringLiteral("Неверный формат [stray\tline]")));
    }

    void initWithoutAFileLeavesTheTableEmpty()
    {
        Translate translate(m_dir.filePath(QStringLiteral("nothing-here.txt")));
        // readTranslate() throws for a missing file, but init() must absorb that: an exception
        // escaping here would fail the test.
        translate.init();
        QVERIFY(translate.table().isEmpty());
        QVERIFY(logHas(QStringLiteral("Файл переводов не прочитан")));
    }

    void initAgainReplacesTheTable()
    {
        const QString path = writeFile("Ключ\tru\na\t1\n");
        Translate translate(path);
        translate.init();
        // The same path gets new content, and the same object reads it again. "a" must vanish, so
        // init() replaces the table and does not merge into it.
        writeFile("Ключ\tru\nb\t2\n");
        translate.init();
        QVERIFY(!(translate.getTranslate(QStringLiteral("a"))).has_value());
        QCOMPARE(translate.getTranslate(QStringLiteral("b")),
                 std::optional<QString>(QStringLiteral("2")));
    }
};

GS_TEST_MAIN(TestTranslate)
#include "tst_Translate.moc"
