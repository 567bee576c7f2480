/*
 * Starts the built program several times against a fake Sentry service that lives in the test
 * process. One run is told through GUEST_SCREEN_TEST_CRASH to die; the next gets the same home
 * directory and settings without that switch, and has to find what the first left there, log it
 * and send it. The fake server answers on the test's event loop, so waiting for a request is done
 * with the QTRY macros, which keep the loop running. Both tests share the server and clear its
 * recorded requests first, because they count them.
 */
#include "FakeHttpServer.h"
#include "FakeSentryService.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
// A file that cannot be opened reads as empty, so a missing log shows up as a headline found zero
// times.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The event of an envelope: its last line.
QJsonObject envelopeEvent(const QByteArray &body)
{
    // A Sentry envelope is a series of lines, headers first. The line break at the end is trimmed
    // beforehand, or the last element would be empty; an empty body gives an empty object.
    const QList<QByteArray> lines = body.trimmed().split('\n');
    return QJsonDocument::fromJson(lines.value(lines.size() - 1)).object();
}
} // namespace

// The real program dies on purpose (the test builds' switch); the next start logs the crash in
// the diagnostic log and sends its report, with the stack and the last log lines, to Sentry.
class TestAppCrashReport : public QObject
{
    Q_OBJECT

    FakeHttpServer m_server;
    // Created in initTestCase() once m_server is running. It is handed a reference to m_server
    // and, being declared after it, is destroyed before it.
    std::unique_ptr<FakeSentryService> m_sentry;

    QProcessEnvironment environment(const QString &home, const QString &ini) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GUEST_SCREEN_HOME"), home);
        env.insert(QStringLiteral("GUEST_SCREEN_SETTINGS"), ini);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // A switch inherited from the tester's shell would also kill the runs that must survive;
        // the crashing run inserts it again after this call.
        env.remove(QStringLiteral("GUEST_SCREEN_TEST_CRASH"));
        return env;
    }

    // Asks the program to quit and forces it after ten seconds. The wait after kill() makes sure
    // it is gone before its home directory is removed.
    static void stop(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    static QString writeSettings(const QTemporaryDir &home, const QString &dsn)
    {
        const QString ini = home.filePath(QStringLiteral("guest-screen.ini"));
        QFile file(ini);
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("[sentry]\ndsn=%1\n").arg(dsn).toUtf8());
        return ini;
    }

    // Counts the crash reports that reached the server, whatever it answered: one refused with 503
    // counts as well. Other events lack the "previous_run" tag and are left out.
    int crashReportsSent() const
    {
        int count = 0;
        for (const FakeRequest &request : m_sentry->envelopes())
            count += request.body.contains("previous_run") ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase()
    {
#ifndef GS_TEST_HOOKS_BUILT
        // Skipping in initTestCase() skips all tests of the class, so the server need not be
        // started.
        QSKIP("the program was built without its test switches (GS_TEST_HOOKS=OFF)");
#endif
        QVERIFY(m_server.start());
        m_sentry = std::make_unique<FakeSentryService>(m_server);
    }

    void reportSentByTheNextStart_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("type");
        QTest::newRow("null pointer write") << QStringLiteral("segv") << QStringLiteral("SIGSEGV");
        QTest::newRow("abort") << QStringLiteral("abort") << QStringLiteral("SIGABRT");
        QTest::newRow("floating point signal") << QStringLiteral("fpe") << QStringLiteral("SIGFPE");
        QTest::newRow("bus error signal") << QStringLiteral("bus") << QStringLiteral("SIGBUS");
        QTest::newRow("illegal instruction signal")
            << QStringLiteral("ill") << QStringLiteral("SIGILL");
        // The type stays "terminate" and does not become SIGABRT, although std::terminate() by
        // default ends in abort().
        QTest::newRow("exception reaching terminate")
            << QStringLiteral("terminate") << QStringLiteral("terminate");
    }
    void reportSentByTheNextStart()
    {
        QFETCH(QString, how);
        QFETCH(QString, type);
        m_server.clearRequests();
        // A home for each row: a dump or report from the row before would be taken for this one's.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString ini = writeSettings(home, m_sentry->dsn());
        const QString reports = QDir(home.path()).filePath(QStringLiteral("reports"));
        const QString dump = QDir(reports).filePath(QStringLiteral("crash.dump"));
        const QString log = QDir(home.path()).filePath(QStringLiteral("logs/guest-screen.log"));

        QProcess crashing;
        QProcessEnvironment env = environment(home.path(), ini);
        env.insert(QStringLiteral("GUEST_SCREEN_TEST_CRASH"), how);
        crashing.setProcessEnvironment(env);
        crashing.setProcessChannelMode(QProcess::MergedChannels);
        crashing.start(QStringLiteral(GS_SCREEN_BIN), {});
        QVERIFY(crashing.waitForFinished(60000));
        // The process has to die by the signal; a handler that wrote the dump and then exited with
        // a code would fail here.
        QCOMPARE(crashing.exitStatus(), QProcess::CrashExit);
        QVERIFY2(QFileInfo::exists(dump), crashing.readAll().right(2000).constData());
        // It died before its error reporting started: nothing was sent yet.
        QCOMPARE(m_sentry->eventCount(), 0);

        QProcess next;
        next.setProcessEnvironment(environment(home.path(), ini));
        next.setProcessChannelMode(QProcess::MergedChannels);
        next.start(QStringLiteral(GS_SCREEN_BIN), {});
        QVERIFY(next.waitForStarted());
        // At least one, not exactly one: the healthy start may send events of its own, which is
        // why the crash report is picked out by its tag below.
        QTRY_VERIFY_WITH_TIMEOUT(m_sentry->eventCount() >= 1, 60000);
        // The report is deleted once the stub has accepted it, the dump at once.
        QTRY_VERIFY_WITH_TIMEOUT(
            QDir(reports).entryList({ QStringLiteral("crash-*.json") }, QDir::Files).isEmpty(),
            10000);
        QVERIFY(!QFileInfo::exists(dump));
        // Stopped before its log is read, so nothing is being written to the file any more.
        stop(next);

        QJsonObject event;
        for (const FakeRequest &request : m_sentry->envelopes()) {
            const QJsonObject candidate = envelopeEvent(request.body);
            if (candidate.value(QStringLiteral("tags")).toObject().value(QStringLiteral("crash"))
                == QStringLiteral("previous_run"))
                event = candidate;
        }
        QVERIFY2(!event.isEmpty(), "no crash report among the events sent");
        QCOMPARE(event.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
        const QJsonObject exception = event.value(QStringLiteral("exception"))
                                          .toObject()
                                          .value(QStringLiteral("values"))
                                          .toArray()
                                          .at(0)
                                          .toObject();
        QCOMPARE(exception.value(QStringLiteral("type")).toString(), type);
        const QJsonArray frames = exception.value(QStringLiteral("stacktrace"))
                                      .toObject()
                                      .value(QStringLiteral("frames"))
                                      .toArray();
        // Only a lower bound, since the depth of the stack varies with the build and the system's
        // libraries.
        QVERIFY(frames.size() >= 3);
        // With binutils installed the frames are named: the switch's function is on the stack.
        if (!QStandardPaths::findExecutable(QStringLiteral("addr2line")).isEmpty()) {
            bool named = false;
            for (const QJsonValue &frame : frames)
                named = named
                    || frame.toObject()
                           .value(QStringLiteral("function"))
                           .toString()
                           .contains(QStringLiteral("AppTestHooks::crashIfAsked"));
            QVERIFY2(named, QJsonDocument(frames).toJson().left(3000).constData());
        }
        // The last log lines before the crash: the switch's own line was the last one.
        const QString lastLines = event.value(QStringLiteral("extra"))
                                      .toObject()
                                      .value(QStringLiteral("last_log_lines"))
                                      .toString();
        // The switch logs its mode in brackets, such as "[segv]", so the line is known to belong
        // to this row's crash. Finding it also shows that the log's tail survived the process.
        QVERIFY2(lastLines.contains(QStringLiteral("Тестовый сбой [") + how + QLatin1Char(']')),
                 qPrintable(lastLines.right(500)));

        // The diagnostic log holds the crash readably, once.
        const QString logText = QString::fromUtf8(readFile(log));
        // The bracket is left open after the type, so whatever follows it in the log line does not
        // matter.
        const QString headline
            = QStringLiteral("[FATAL] Предыдущий запуск завершился аварийно [") + type;
        QCOMPARE(logText.count(headline), 1);
        QVERIFY(logText.contains(QStringLiteral("Последние строки журнала перед сбоем:")));
        // One report per crash: the second start sent no other.
        QCOMPARE(crashReportsSent(), 1);
    }

    // A report the server refuses stays on disk and goes with the start after.
    void refusedReportSentAgain()
    {
        m_server.clearRequests();
        QTemporaryDir home;
        const QString ini = writeSettings(home, m_sentry->dsn());
        const QString reports = QDir(home.path()).filePath(QStringLiteral("reports"));
        // Reads the directory anew at each call, so the same lambda serves before and after the
        // report is accepted.
        const auto kept = [&reports] {
            return QDir(reports).entryList({ QStringLiteral("crash-*.json") }, QDir::Files);
        };
        QProcess crashing;
        QProcessEnvironment env = environment(home.path(), ini);
        env.insert(QStringLiteral("GUEST_SCREEN_TEST_CRASH"), QStringLiteral("abort"));
        crashing.setProcessEnvironment(env);
        crashing.start(QStringLiteral(GS_SCREEN_BIN), {});
        QVERIFY(crashing.waitForFinished(60000));
        QCOMPARE(crashing.exitStatus(), QProcess::CrashExit);

        // Queued after the crashing run, so the refusal meets the first report sent. It serves one
        // request; the third start gets the service's ordinary answer again.
        m_server.enqueue("POST", QStringLiteral("/api/1/envelope/"),
                         FakeReply::json(QByteArray("{\"detail\":\"unavailable\"}"), 503));
        QProcess refused;
        refused.setProcessEnvironment(environment(home.path(), ini));
        refused.start(QStringLiteral(GS_SCREEN_BIN), {});
        QTRY_COMPARE_WITH_TIMEOUT(crashReportsSent(), 1, 60000);
        // The answer has come back by the time another event could: give it a moment.
        QTest::qWait(500);
        stop(refused);
        // The program has been stopped by now, so the file has survived both the refusal and the
        // shutdown.
        QCOMPARE(kept().size(), 1);

        QProcess accepted;
        accepted.setProcessEnvironment(environment(home.path(), ini));
        accepted.start(QStringLiteral(GS_SCREEN_BIN), {});
        // Two in total: the requests are not cleared between the starts, so the refused report is
        // still counted.
        QTRY_COMPARE_WITH_TIMEOUT(crashReportsSent(), 2, 60000);
        // The file goes only after the answer has arrived, a little later than the request is
        // counted, hence the polling.
        QTRY_VERIFY_WITH_TIMEOUT(kept().isEmpty(), 10000);
        stop(accepted);
    }
};

GS_TEST_MAIN(TestAppCrashReport)
#include "tst_AppCrashReport.moc"
