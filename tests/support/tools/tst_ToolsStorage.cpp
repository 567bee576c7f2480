/*
 * Runs the key-value store against real files in a temporary folder and reads the results back,
 * often through a second store opened on the same path. Qt Test calls init() before every test and
 * cleanup() after it, so each run gets its own file name and a freshly set up registry. A store
 * finds its file through the static path override, which has to be in place before the store's own
 * init(). Log checks read the messages collected by the console output held in that registry.
 */
#include "LimitedConsoleOutput.h"
#include "LoggerSetup.h"
#include "Registry.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "ToolsStorage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Lists the texts of the collected log events in the order getCash() returns them. It needs the
// registry that init() sets up.
QStringList messages()
{
    QStringList list;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        list << event.origin->message;
    return list;
}
} // namespace

class TestToolsStorage : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The folder lives as long as the test object, so the counter is what keeps one test or
        // data row from seeing the file of another.
        m_path = m_dir.filePath(QStringLiteral("store-%1.json").arg(++m_counter));
        ToolsStorage::setFilePathOverride(m_path);
        setupSupportDI({});
    }

    // Qt Test calls this after a failed test too, so the registry, the extra log outputs and the
    // path override do not leak into the next one.
    void cleanup()
    {
        Registry::instance().reset();
        LoggerSetup::resetAdditionalOutputs();
        ToolsStorage::setFilePathOverride({});
    }

    void absentKeysGiveDefaults()
    {
        ToolsStorage storage;
        storage.init();
        QCOMPARE(storage.getString(QStringLiteral("ServiceAuth.keyStorageAuthData")), QString());
        // The two getters differ for an absent key: getString() gives an empty string, while the
        // nullable one tells absent from stored.
        QVERIFY(!storage.getStringNullable(QStringLiteral("ServiceAuth.keyStorageAuthData")));
        QCOMPARE(storage.getBool(QStringLiteral("ServiceDebug.keySlowRequests")), false);
    }

    void valuesSurviveARestart()
    {
        {
            ToolsStorage storage;
            storage.init();
            storage.putString(QStringLiteral("ServiceTerminals.keyTerminalId"),
                              QStringLiteral("id-1"));
            // Quotes, a backslash and a non-ASCII letter must survive the escaping on writing and
            // the parsing on reading.
            storage.putString(QStringLiteral("ServicePayloads.keyPayload"),
                              QStringLiteral("{\"a\": \"б\\n\"}"));
            storage.putString(QStringLiteral("empty"), QString());
            storage.putBool(QStringLiteral("ServiceDebug.keyCachedLogsInFile"), true);
            storage.putBool(QStringLiteral("off"), false);
            storage.putString(QStringLiteral("gone"), QStringLiteral("x"));
            storage.remove(QStringLiteral("gone"));
        } // written on destruction at the latest
        ToolsStorage storage;
        storage.init();
        QCOMPARE(storage.getString(QStringLiteral("ServiceTerminals.keyTerminalId")),
                 QStringLiteral("id-1"));
        QCOMPARE(storage.getString(QStringLiteral("ServicePayloads.keyPayload")),
                 QStringLiteral("{\"a\": \"б\\n\"}"));
        // An empty string is a stored value, not an absent one.
        QCOMPARE(storage.getStringNullable(QStringLiteral("empty")),
                 std::optional<QString>(QString()));
        QCOMPARE(storage.getBool(QStringLiteral("ServiceDebug.keyCachedLogsInFile")), true);
        // False is also the default for an absent key, so this line shows only that the stored
        // false was not read back as true.
        QCOMPARE(storage.getBool(QStringLiteral("off")), false);
        QVERIFY(!storage.getStringNullable(QStringLiteral("gone")));
    }

    void writesReachTheDiskWithoutAnExplicitFlush()
    {
        ToolsStorage storage;
        storage.init();
        storage.putString(QStringLiteral("k"), QStringLiteral("v"));
        // The write is deferred, so the check keeps the event loop running until the file appears
        // or the wait times out.
        QTRY_VERIFY(QFile::exists(m_path));
        ToolsStorage other;
        other.init();
        QCOMPARE(other.getString(QStringLiteral("k")), QStringLiteral("v"));
        // Masks the permissions down to the group and other read bits and expects none of them:
        // the file must not be readable by other users.
        QCOMPARE(QFile(m_path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    void failedSaveStaysPendingAndIsRetried()
    {
        // The folder cannot be made for now: a file is in the way.
        const QString blocker = m_dir.filePath(QStringLiteral("blocked-%1").arg(m_counter));
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // This path treats the plain file as a folder, so neither the folder nor the storage file
        // can be created while the blocker exists.
        const QString path = QDir(blocker).filePath(QStringLiteral("storage.json"));
        ToolsStorage::setFilePathOverride(path);
        ToolsStorage storage;
        storage.init();
        storage.putString(QStringLiteral("k"), QStringLiteral("v"));
        storage.flush();
        // A failed flush() does not throw and does not drop the change; the dirty flag keeps it
        // waiting for the retry.
        QVERIFY(storage.isDirty());
        QVERIFY(!QFile::exists(path));

        // The obstacle goes: the pending change reaches the disk without another write.
        QVERIFY(QFile::remove(blocker));
        // Waits up to three retry periods with the event loop running, since the retry comes from
        // the store itself and not from a call made here.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), ToolsStorage::kRetryMs * 3);
        QVERIFY(!storage.isDirty());
        ToolsStorage other;
        other.init();
        QCOMPARE(other.getString(QStringLiteral("k")), QStringLiteral("v"));
    }

    void typesAreNotMixedUp()
    {
        ToolsStorage storage;
        storage.init();
        storage.putBool(QStringLiteral("flag"), true);
        storage.putString(QStringLiteral("text"), QStringLiteral("true"));
        // A value is returned only by the getter of its own type: the boolean is absent as a
        // string, and the text "true" is not read as a boolean.
        QVERIFY(!storage.getStringNullable(QStringLiteral("flag")));
        QCOMPARE(storage.getBool(QStringLiteral("text")), false);
    }

    void everyCallLogsItsKeyNeverItsValue()
    {
        ToolsStorage storage;
        storage.init();
        storage.putString(QStringLiteral("A.key"), QStringLiteral("secret-value"));
        storage.getString(QStringLiteral("A.key"));
        storage.getStringNullable(QStringLiteral("A.key"));
        storage.remove(QStringLiteral("A.key"));
        storage.putBool(QStringLiteral("B.flag"), true);
        storage.getBool(QStringLiteral("B.flag"));
        storage.getBool(QStringLiteral("B.flag"), false); // quiet
        // The whole list is compared, so it also proves that init() without a file logs nothing,
        // that the stored text appears nowhere and that the last getBool() is silent. Both string
        // getters log under the same name.
        QCOMPARE(messages(),
                 QStringList({ "ToolsStorage putString[A.key]", "ToolsStorage getString[A.key]",
                               "ToolsStorage getString[A.key]", "ToolsStorage remove[A.key]",
                               "ToolsStorage putBool[B.flag]", "ToolsStorage getBool[B.flag]" }));
    }

    void corruptFileIsSetAsideAndStoreStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The closing brace is missing, so parsing fails although the start looks like a valid
        // store.
        QTest::newRow("not json") << QByteArray("{\"k\": \"v\"");
        // This is valid JSON, but a store needs an object at the top level.
        QTest::newRow("a list") << QByteArray("[1, 2]");
        // The length is given explicitly because the first byte is zero and would otherwise end
        // the string at once.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12);
    }

    void corruptFileIsSetAsideAndStoreStartsEmpty()
    {
        QFETCH(QByteArray, content);
        {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        ToolsStorage storage;
        storage.init();
        QVERIFY(storage.isReady());
        QCOMPARE(storage.getString(QStringLiteral("k")), QString());
        // The unreadable content is kept beside the store under an added suffix, so starting empty
        // does not destroy it.
        QVERIFY(QFile::exists(m_path + QStringLiteral(".corrupt")));
        // The getString() above logs as well, so the first message is the one that init() wrote
        // about the file.
        QVERIFY(messages().first().startsWith(QStringLiteral("ToolsStorage init[")));
        // The store works normally afterwards.
        storage.putString(QStringLiteral("k"), QStringLiteral("fresh"));
        storage.flush();
        // A second store has to read the file, which proves that the new value was written over
        // the old path and not just held in memory.
        ToolsStorage again;
        again.init();
        QCOMPARE(again.getString(QStringLiteral("k")), QStringLiteral("fresh"));
    }

    void useBeforeInitIsAnError()
    {
        ToolsStorage storage;
        // Reading and writing both throw before init(), so a forgotten call shows up at once and
        // does not pass for an empty store.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, storage.getString(QStringLiteral("k")));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, storage.putBool(QStringLiteral("k"), true));
    }

    void secondInitKeepsState()
    {
        ToolsStorage storage;
        storage.init();
        storage.putString(QStringLiteral("k"), QStringLiteral("v"));
        // The value may not have been written to disk yet, so a second init() that reloaded the
        // file could lose it.
        storage.init();
        QCOMPARE(storage.getString(QStringLiteral("k")), QStringLiteral("v"));
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_counter = 0;
};

GS_TEST_MAIN(TestToolsStorage)
#include "tst_ToolsStorage.moc"
