// The real program as a service manager and a second start see it: a stop signal ends it in
// order (the final health summary reaches the log store, exit code 0); a second start with
// the same data folder hands its launch argument to the running screen and ends at once.
#include "FakeHttpServer.h"
#include "FakeLokiService.h"
#include "TestFixtures.h"
#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {
const QString kFirstFrame = QStringLiteral("Первый кадр");
const QString kSummary = QStringLiteral("Сводка состояния подключения");
} // namespace

class TestAppProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopSignalEndsInOrder_data();
    void stopSignalEndsInOrder();
    void stopWithTheLogStoreHungStillEnds();
    void secondStartHandsOverAndEnds();

private:
    // Starts the program with the stub services' settings; its console goes to `log`.
    void start(QProcess &process, const QString &log, const QStringList &arguments = {});
    static QString readLog(const QString &log);
    static bool waitForLog(const QString &log, const QString &text, int timeoutMs = 30000);
    void stopAndWait(QProcess &process);

    FakeHttpServer m_server;
    std::unique_ptr<FakeLokiService> m_loki;
    QTemporaryDir m_dir;
    QString m_ini;
};

void TestAppProcess::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.start());
    m_loki = std::make_unique<FakeLokiService>(m_server);
    m_ini = m_dir.filePath(QStringLiteral("guest-screen.ini"));
    QFile ini(m_ini);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    const QString base = m_server.url().toString();
    // The broker is not in play: nothing is paired, the connection dialog is what shows.
    ini.write(QStringLiteral("[services]\nauthUrl=%1/auth\npayloadsUrl=%1/payloads\n"
                             "terminalsUrl=%1/terminals\n[loki]\nurl=%2\nuser=guest-screen\n")
                  .arg(base, m_loki->pushUrl().toString())
                  .toUtf8());
}

void TestAppProcess::start(QProcess &process, const QString &log, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GUEST_SCREEN_SETTINGS"), m_ini);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(log);
    process.start(QStringLiteral(GS_SCREEN_BIN), arguments);
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
}

QString TestAppProcess::readLog(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool TestAppProcess::waitForLog(const QString &log, const QString &text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!readLog(log).contains(text)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Polls the file the program writes; the stub server answers meanwhile.
        QTest::qWait(50);
    }
    return true;
}

void TestAppProcess::stopAndWait(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(5000);
}

void TestAppProcess::stopSignalEndsInOrder_data()
{
#ifdef Q_OS_UNIX
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
#endif
}

void TestAppProcess::stopSignalEndsInOrder()
{
#ifdef Q_OS_UNIX
    QFETCH(int, signalNumber);
    const QString log = m_dir.filePath(QStringLiteral("stop-%1.log").arg(signalNumber));
    QProcess screen;
    start(screen, log);
    const bool shown = waitForLog(log, kFirstFrame);
    if (!shown)
        stopAndWait(screen);
    QVERIFY2(shown, qPrintable(readLog(log).right(3000)));
    const int pushesBefore = m_loki->pushes().size();

    QSignalSpy finished(&screen, &QProcess::finished);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(::kill(pid_t(screen.processId()), signalNumber), 0);
    // Not waitForFinished: the stub server in this process must answer the last push.
    const bool ended = finished.wait(20000);
    if (!ended)
        stopAndWait(screen);
    QVERIFY2(ended, qPrintable(readLog(log).right(3000)));
    qInfo("ended %lld ms after the signal", (long long)timer.elapsed());
    QCOMPARE(screen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(screen.exitCode(), 0);
    QVERIFY(readLog(log).contains(QStringLiteral("Остановка [signal %1]").arg(signalNumber)));
    // The final summary is written while the services go away and still reaches the store.
    QVERIFY(m_loki->pushes().size() > pushesBefore);
    const QStringList lines = m_loki->pushedLines();
    QVERIFY2(lines.join(QLatin1Char('\n')).contains(kSummary),
             qPrintable(readLog(log).right(3000)));
#else
    QSKIP("Unix signals");
#endif
}

void TestAppProcess::stopWithTheLogStoreHungStillEnds()
{
#ifdef Q_OS_UNIX
    const QString log = m_dir.filePath(QStringLiteral("hung.log"));
    QProcess screen;
    start(screen, log);
    const bool shown = waitForLog(log, kFirstFrame);
    if (!shown)
        stopAndWait(screen);
    QVERIFY2(shown, qPrintable(readLog(log).right(3000)));
    // Loki takes the request and never answers in time: the flush gives up at its bound.
    m_server.setDelay(60000);
    QSignalSpy finished(&screen, &QProcess::finished);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(::kill(pid_t(screen.processId()), SIGTERM), 0);
    const bool ended = finished.wait(20000);
    m_server.setDelay(0);
    if (!ended)
        stopAndWait(screen);
    QVERIFY2(ended, qPrintable(readLog(log).right(3000)));
    qInfo("ended %lld ms after the signal with Loki hung", (long long)timer.elapsed());
    QCOMPARE(screen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(screen.exitCode(), 0);
#else
    QSKIP("Unix signals");
#endif
}

void TestAppProcess::secondStartHandsOverAndEnds()
{
    const QString firstLog = m_dir.filePath(QStringLiteral("first.log"));
    const QString secondLog = m_dir.filePath(QStringLiteral("second.log"));
    QProcess first;
    start(first, firstLog);
    const bool shown = waitForLog(firstLog, kFirstFrame);
    if (!shown)
        stopAndWait(first);
    QVERIFY2(shown, qPrintable(readLog(firstLog).right(3000)));

    // The same data folder (this test's GUEST_SCREEN_HOME), with a payload.
    QProcess second;
    QElapsedTimer timer;
    timer.start();
    start(second, secondLog,
          { TestFixtures::launchArgument(
              TestFixtures::object(QStringLiteral("payload_data.json"))) });
    QSignalSpy finished(&second, &QProcess::finished);
    const bool ended = finished.wait(15000);
    if (!ended)
        stopAndWait(second);
    QVERIFY2(ended, qPrintable(readLog(secondLog)));
    qInfo("the second start ended after %lld ms", (long long)timer.elapsed());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // It never came up as a screen of its own.
    QVERIFY(!readLog(secondLog).contains(kFirstFrame));

    const bool applied
        = waitForLog(firstLog, QStringLiteral("Второй запуск: аргумент запуска применён"));
    QVERIFY2(applied, qPrintable(readLog(firstLog).right(3000)));
    QCOMPARE(first.state(), QProcess::Running);
    // No stray picture of the guest's order.
    const QDir documents(
        QDir(qEnvironmentVariable("GUEST_SCREEN_HOME")).filePath(QStringLiteral("Documents")));
    QCOMPARE(documents.entryList({ QStringLiteral("*.png") }, QDir::Files), QStringList());

#ifdef Q_OS_UNIX
    QSignalSpy firstFinished(&first, &QProcess::finished);
    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(firstFinished.wait(20000));
    QCOMPARE(first.exitCode(), 0);
#endif
    stopAndWait(first);
}

GS_TEST_MAIN(TestAppProcess)
#include "tst_AppProcess.moc"
