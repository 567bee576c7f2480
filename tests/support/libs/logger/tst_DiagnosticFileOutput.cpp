#include "AppPaths.h"
#include "DiagnosticFileOutput.h"
#include "Log.h"
#include "LoggerSetup.h"
#include "LoggerTools.h"
#include "Registry.h"
#include "SupportDI.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
OutputEvent lineEvent(const QString &text)
{
    OutputEvent event;
    event.lines = QStringList { text };
    return event;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}
} // namespace

// The log that is always written: bounded by bytes over its rotated files, and carrying the
// same masked lines as the other outputs.
class TestDiagnosticFileOutput : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        LoggerTools::hideLogsWithThisText().clear();
        LoggerSetup::resetAdditionalOutputs();
        Registry::instance().reset();
    }

    // Lines of several sizes, many times what the files may hold: the folder never holds
    // more than maxFiles files of at most maxBytes each, every file ends on a whole line, and
    // the newest lines are the ones kept, in order.
    void rotationBound_data()
    {
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<int>("lineChars");
        QTest::newRow("5 files, short lines") << 5 << 40;
        QTest::newRow("3 files, lines near the file size") << 3 << 3000;
        QTest::newRow("one file") << 1 << 100;
        QTest::newRow("lines longer than a file") << 2 << 9000;
    }
    void rotationBound()
    {
        QFETCH(int, maxFiles);
        QFETCH(int, lineChars);
        QTemporaryDir dir;
        constexpr qint64 kMaxBytes = 4096;
        DiagnosticFileOutput output(dir.path(), kMaxBytes, maxFiles);
        const int lines = 400;
        for (int i = 0; i < lines; ++i) {
            const QString number = QStringLiteral("line %1 ").arg(i, 4, 10, QLatin1Char('0'));
            output.output(lineEvent(number + QString(lineChars, QLatin1Char('x'))));
            QVERIFY2(folderBytes(dir.path()) <= maxFiles * kMaxBytes,
                     qPrintable(QStringLiteral("after line %1").arg(i)));
        }
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), maxFiles);
        for (int i = 0; i < maxFiles; ++i) {
            const QByteArray content = readAll(output.filePath(i));
            QVERIFY2(!content.isEmpty(), qPrintable(output.filePath(i)));
            QVERIFY(content.size() <= kMaxBytes);
            QVERIFY(content.endsWith('\n'));
        }
        // The newest line is the last one of the current file.
        const QStringList last = DiagnosticFileOutput::lastLines(dir.path(), 3);
        QVERIFY(!last.isEmpty());
        QVERIFY2(last.constLast().startsWith(QStringLiteral("line 0399 ")),
                 qPrintable(last.constLast().left(20)));
    }

    // A program that starts again appends to the file it left, and rotates it once full.
    void appendsAcrossStarts()
    {
        QTemporaryDir dir;
        {
            DiagnosticFileOutput first(dir.path(), 1024, 3);
            first.output(lineEvent(QStringLiteral("from the first run")));
        }
        DiagnosticFileOutput second(dir.path(), 1024, 3);
        second.output(lineEvent(QStringLiteral("from the second run")));
        QCOMPARE(DiagnosticFileOutput::lastLines(dir.path(), 10),
                 (QStringList { QStringLiteral("from the first run"),
                                QStringLiteral("from the second run") }));
        // 20 lines of 61 bytes: past 1024 bytes once, so rotated once.
        for (int i = 0; i < 20; ++i)
            second.output(lineEvent(QString(60, QLatin1Char('y'))));
        QVERIFY(QFileInfo::exists(second.filePath(1)));
        QVERIFY(!QFileInfo::exists(second.filePath(2)));
        QVERIFY(readAll(second.filePath(1)).startsWith("from the first run\n"));
    }

    // Joined to the logger as the application joins it: each logged line arrives printed
    // ("time [L] [Caller] text"), and a message that must be hidden arrives hidden, exactly
    // as the memory buffer and the shipping get it.
    void masksAsTheOtherOutputs()
    {
        const QString folder = AppPaths::logsFolder();
        LoggerTools::hideLogsWithThisText() << QStringLiteral("access_token");
        auto output = std::make_shared<DiagnosticFileOutput>(folder);
        setupSupportDI({ output });
        logI(QStringLiteral("plain line"));
        logI(QStringLiteral("reply {\"Access_Token\":\"s3cr3t-value\"}"));
        logE(QStringLiteral("failed"), QStringLiteral("disk full"));
        const QByteArray content = readAll(output->filePath());
        QVERIFY2(!content.contains("s3cr3t-value"), content.constData());
        const QStringList lines = DiagnosticFileOutput::lastLines(folder, 10);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).contains(
            QStringLiteral(" [I] [TestDiagnosticFileOutput.masksAsTheOtherOutputs] plain line")));
        QVERIFY(lines.at(1).endsWith(
            QStringLiteral("HIDED BY LoggerTools.collapseLogsWithThisText key[access_token]")));
        QVERIFY(lines.at(2).endsWith(QStringLiteral("failed  ERROR: disk full")));
        // Switching the optional file keeps the diagnostic log joined.
        bool switched = false;
        LoggerSetup::updateLogger(true, [&switched] { switched = true; });
        QTRY_VERIFY(switched);
        logI(QStringLiteral("after the switch"));
        QVERIFY(DiagnosticFileOutput::lastLines(folder, 1).constFirst().endsWith(
            QStringLiteral("after the switch")));
    }

    // An unwritable folder costs the lines, never the caller.
    void unwritableFolder()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("file"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        DiagnosticFileOutput output(blocker + QStringLiteral("/logs"));
        output.output(lineEvent(QStringLiteral("lost")));
        QVERIFY(!QFileInfo::exists(output.filePath()));
        QVERIFY(DiagnosticFileOutput::lastLines(blocker + QStringLiteral("/logs"), 5).isEmpty());
    }
};

GS_TEST_MAIN(TestDiagnosticFileOutput)
#include "tst_DiagnosticFileOutput.moc"
