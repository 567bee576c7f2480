// One screen per data folder: the lock, a lock of a process that is gone, the hand-over of a
// second start's argument and what the running screen accepts on its socket.
#include "AppPaths.h"
#include "AppSingleInstance.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <memory>

namespace {
QByteArray header(quint32 length)
{
    QByteArray bytes = QByteArrayLiteral("GSA1");
    char raw[4];
    qToBigEndian(length, raw);
    bytes.append(raw, 4);
    return bytes;
}

// The second start's side runs on a thread of its own: it blocks until the receipt comes.
bool handOverFromAnotherThread(const QStringList &arguments)
{
    bool handed = false;
    std::unique_ptr<QThread> thread(
        QThread::create([&handed, arguments] { handed = AppSingleInstance::handOver(arguments); }));
    thread->start();
    while (!thread->isFinished())
        QTest::qWait(20);
    return handed;
}
} // namespace

class TestAppSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv(AppPaths::kEnvVariable, m_home->path().toLocal8Bit());
    }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("argument");
        const QString payload = QStringLiteral("{\"a\":\"ё\"}");
        QTest::newRow("a payload") << AppSingleInstance::frame(payload) << true << true << payload;
        QTest::newRow("no argument") << AppSingleInstance::frame({}) << true << true << QString();
        QTest::newRow("header only so far") << header(10) << false << false << QString();
        QTest::newRow("half a header") << QByteArray("GSA") << false << false << QString();
        QTest::newRow("half the body") << header(10) + "12345" << false << false << QString();
        QTest::newRow("more than a frame")
            << AppSingleInstance::frame(payload) + "--debug" << true << false << QString();
        QTest::newRow("not our frame")
            << QByteArray("GET / HTTP/1.1\r\n") << true << false << QString();
        // Refused from the header alone: nothing that long is ever read.
        QTest::newRow("longer than allowed")
            << header(quint32(AppSingleInstance::kMaxArgumentBytes + 1)) << true << false
            << QString();
        QTest::newRow("length near 4 GiB") << header(0xFFFFFFF0u) << true << false << QString();
    }

    void frames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        QFETCH(bool, accepted);
        QFETCH(QString, argument);
        bool done = false;
        const std::optional<QString> read = AppSingleInstance::readFrame(bytes, &done);
        QCOMPARE(done, complete);
        QCOMPARE(read.has_value(), accepted);
        if (accepted)
            QCOMPARE(*read, argument);
    }

    void secondStartFindsTheLockTaken()
    {
        AppSingleInstance first;
        QVERIFY(first.acquire());
        QVERIFY(first.isListening());
        AppSingleInstance second;
        QVERIFY(!second.acquire());
        QVERIFY(!second.isListening());
        // Another data folder is another screen.
        QTemporaryDir other;
        qputenv(AppPaths::kEnvVariable, other.path().toLocal8Bit());
        AppSingleInstance elsewhere;
        QVERIFY(elsewhere.acquire());
        QVERIFY(elsewhere.isListening());
    }

    void lockOfAProcessThatIsGoneIsTakenOver()
    {
        // What a crashed or killed run leaves: a lock naming a process that does not exist.
        const QString folder = AppPaths::dataFolder();
        QVERIFY(QDir().mkpath(folder));
        QFile lock(QDir(folder).filePath(QString::fromLatin1(AppSingleInstance::kLockFileName)));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("2147480000\nguest-screen\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        AppSingleInstance screen;
        QVERIFY(screen.acquire());
        QVERIFY(screen.isListening());
    }

    void argumentIsHandedToTheRunningScreen_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("received");
        QTest::newRow("a payload") << QStringList { "{\"x\":1}" } << "{\"x\":1}";
        QTest::newRow("no argument") << QStringList {} << "";
        // Only the first argument is a payload; nothing else goes over.
        QTest::newRow("further arguments") << QStringList { "{\"x\":1}", "--reset" } << "{\"x\":1}";
    }

    void argumentIsHandedToTheRunningScreen()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, received);
        AppSingleInstance first;
        QVERIFY(first.acquire());
        QSignalSpy spy(&first, &AppSingleInstance::argumentReceived);
        QVERIFY(handOverFromAnotherThread(arguments));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), received);
    }

    void oversizedHandOverIsRefused()
    {
        AppSingleInstance first;
        QVERIFY(first.acquire());
        QSignalSpy spy(&first, &AppSingleInstance::argumentReceived);
        const QString huge(int(AppSingleInstance::kMaxArgumentBytes) + 10, QLatin1Char('x'));
        QVERIFY(!handOverFromAnotherThread({ huge }));
        QCOMPARE(spy.count(), 0);
        // The screen still takes a proper one afterwards.
        QVERIFY(handOverFromAnotherThread({ QStringLiteral("{}") }));
        QCOMPARE(spy.count(), 1);
    }

    void nobodyToHandOverTo()
    {
        // No running screen: the second start gives up within its bound instead of hanging.
        QVERIFY(!AppSingleInstance::handOver({ QStringLiteral("{}") }));
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

GS_TEST_MAIN(TestAppSingleInstance)
#include "tst_AppSingleInstance.moc"
