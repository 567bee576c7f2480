#include "CrashDump.h"
#include "CrashHandler.h"
#include "TestMain.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("crash.dump"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}
} // namespace

// Reading what the crash handler leaves: each address placed in its module, the log's end
// without its cut first line; anything else is no dump.
class TestCrashDump : public QObject
{
    Q_OBJECT

private slots:
    void placesFramesInModules()
    {
        QTemporaryDir dir;
        const QByteArray content
            = "guest-screen crash dump 1\n"
              "reason SIGSEGV\n"
              "frames\n"
              "0x0000555500001234\n"
              "0x00007f0000002010\n"
              "0x0000000000000042\n"
              "maps\n"
              "555500000000-555500010000 r-xp 00001000 08:01 11 /opt/gs/guest-screen\n"
              "7f0000000000-7f0000100000 r-xp 00020000 08:01 12 /usr/lib/lib with blank.so\n"
              "7f0000100000-7f0000200000 rw-p 00000000 00:00 0 \n"
              "log\n"
              "ece of a cut line\n"
              "2024-05-01 10:00:00.123 [I] [Foo.bar] before\n"
              "2024-05-01 10:00:00.124 [I] [Foo.bar] frames\n";
        const std::optional<CrashDump> dump = CrashDump::read(writeFile(dir, content));
        QVERIFY(dump);
        QCOMPARE(dump->reason, QStringLiteral("SIGSEGV"));
        QCOMPARE(dump->frames.size(), 3);
        QCOMPARE(dump->frames.at(0).module, QStringLiteral("/opt/gs/guest-screen"));
        QCOMPARE(dump->frames.at(0).offset, quint64(0x1000 + 0x1234));
        QCOMPARE(dump->frames.at(1).module, QStringLiteral("/usr/lib/lib with blank.so"));
        QCOMPARE(dump->frames.at(1).offset, quint64(0x20000 + 0x2010));
        QVERIFY(dump->frames.at(2).module.isEmpty());
        // A log line that reads like a section name stays a log line.
        QCOMPARE(dump->logLines,
                 (QStringList { QStringLiteral("2024-05-01 10:00:00.123 [I] [Foo.bar] before"),
                                QStringLiteral("2024-05-01 10:00:00.124 [I] [Foo.bar] frames") }));
        QVERIFY(dump->stackText().contains(
            QStringLiteral("#0 0x555500001234 in /opt/gs/guest-screen+0x2234")));
    }

    // lld lays a program out with its code segment a page further from its file offset than
    // the first segment: the module address counts from the first segment, or every frame
    // names the function before it.
    void codeSegmentsCountFromTheModulesBase()
    {
        QTemporaryDir dir;
        const QByteArray content = "guest-screen crash dump 1\n"
                                   "reason SIGSEGV\n"
                                   "frames\n"
                                   "0x0000555500012345\n"
                                   "maps\n"
                                   "555500000000-555500010000 r--p 00000000 08:01 11 /opt/gs/gs\n"
                                   "555500010000-555500020000 r-xp 0000f000 08:01 11 /opt/gs/gs\n"
                                   "log\n";
        const std::optional<CrashDump> dump = CrashDump::read(writeFile(dir, content));
        QVERIFY(dump);
        QCOMPARE(dump->frames.size(), 1);
        QCOMPARE(dump->frames.at(0).module, QStringLiteral("/opt/gs/gs"));
        QCOMPARE(dump->frames.at(0).offset, quint64(0x12345));
    }

    void rejectsWhatIsNoDump_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("another file") << QByteArray("[sentry]\ndsn=x\n");
        QTest::newRow("binary") << QByteArray("\x00\x01\x02guest-screen crash dump", 26);
    }
    void rejectsWhatIsNoDump()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QVERIFY(!CrashDump::read(writeFile(dir, content)));
        QVERIFY(!CrashDump::read(dir.filePath(QStringLiteral("missing"))));
    }

    // The handler's own writing, in this process (it does not die here: the terminate path
    // writes the dump and only then aborts): the stack names this test's function once
    // symbolised, and the log's end is the log file's.
    void handlerWritesAReadableDump()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("guest-screen.log"));
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::WriteOnly));
        for (int i = 0; i < 2000; ++i)
            logFile.write(QStringLiteral("line %1\n").arg(i).toUtf8());
        logFile.close();
        QVERIFY(CrashHandler::install(dir.path(), log));
        CrashHandler::writeDump("terminate: written\nacross lines");
        // Once per process: a second call (the abort after terminate) adds nothing.
        CrashHandler::writeDump("SIGABRT");
        std::optional<CrashDump> dump = CrashDump::read(CrashHandler::dumpPath(dir.path()));
        QVERIFY(dump);
        QCOMPARE(dump->reason, QStringLiteral("terminate: written across lines"));
        QVERIFY(dump->frames.size() >= 3);
        QCOMPARE(dump->logLines.constLast(), QStringLiteral("line 1999"));
        QVERIFY(dump->logLines.size() < 2000);
        QVERIFY(dump->logLines.constFirst().startsWith(QStringLiteral("line ")));
#ifdef Q_OS_LINUX
        QVERIFY(!dump->frames.at(0).module.isEmpty());
        dump->symbolise();
        if (!QStandardPaths::findExecutable(QStringLiteral("addr2line")).isEmpty())
            QVERIFY2(dump->stackText().contains(QStringLiteral("handlerWritesAReadableDump")),
                     qPrintable(dump->stackText()));
#endif
    }
};

GS_TEST_MAIN(TestCrashDump)
#include "tst_CrashDump.moc"
