// A fresh guest screen paired by code, end to end: the real program starts without a launch
// argument in a real X window (Xvfb), opens its connection dialog, gets the simulator's code
// and Enter as real key events (xdotool), asks to confirm the restaurant, gets Enter again, and
// the simulator sees the payload request, the connect and the subscribe in that order.
#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {
// The one code the whole run depends on: the scenario offers it, xdotool types it and the payload
// path checked afterwards must end with it.
const QString kCode = QStringLiteral("735194");

// Binding to port 0 lets the system pick an unused port. The server closes on return, which leaves
// the number free for the process that is given it.
quint16 pairingFreePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}
} // namespace

// The three processes form a chain: the screen draws on Xvfb and talks to the simulator, while the
// test watches both through the simulator's state and the screen's log. initTestCase must have
// started all three before the test slot runs, and cleanupTestCase stops them and keeps the logs.
class TestPairingByCode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typedCodePairsTheScreen();
    void cleanupTestCase();

private:
    // Returns an empty object when the request fails, so callers can treat empty as "not
    // answering".
    QJsonObject state();
    bool waitForState(const std::function<bool(const QJsonObject &)> &done, int timeoutMs = 30000);
    bool waitForLog(const QString &text, int timeoutMs = 30000);
    // Runs xdotool with the screen's display; its standard output.
    QString xdotool(const QStringList &arguments, bool *ok = nullptr);
    // Every window of the screen's process gets the keyboard (no window manager here).
    bool focusScreen();
    // The request paths (without query) the simulator answered with 200, in order.
    static QStringList answered(const QJsonObject &state);
    void dump();

    // Declared before the processes and so destroyed after them: their log files live in this
    // directory.
    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;
    QProcess m_xvfb;
    QProcess m_sim;
    QProcess m_screen;
    // Set once in initTestCase; both the screen and each xdotool call must use it, or the keys
    // would go to another display.
    QString m_display;
    // The simulator's port, shared by the settings file, the simulator's arguments and state().
    quint16 m_port = 0;
};

void TestPairingByCode::initTestCase()
{
    if (qEnvironmentVariable("GS_SKIP_BROKER") == QLatin1String("1"))
        QSKIP("no broker (GS_SKIP_BROKER=1)");
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("Xvfb and xdotool are needed (scripts/setup.sh installs them)");
    QVERIFY(m_dir.isValid());

    // A display of our own: the first number without an X socket.
    int number = 90 + int(QCoreApplication::applicationPid() % 50);
    // The search starts between 90 and 139 depending on the process id, so parallel runs rarely
    // begin at the same number: pid 1234 gives 90 + 34 = 124. The lock file is checked as well as
    // the socket, since either one marks a number as taken.
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
           || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
        ++number;
    m_display = QStringLiteral(":%1").arg(number);
    m_xvfb.setProcessChannelMode(QProcess::MergedChannels);
    m_xvfb.setStandardOutputFile(m_dir.filePath(QStringLiteral("xvfb.log")));
    m_xvfb.start(xvfb,
                 { m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp") });
    QVERIFY2(m_xvfb.waitForStarted(), qPrintable(m_xvfb.errorString()));
    // waitForStarted only tells that the process was launched. The socket file shows that the
    // display exists, which the screen needs when it starts.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)),
                             10000);

    // Chosen before the settings file is written, because the screen's URLs and the simulator's
    // argument must carry the same port.
    m_port = pairingFreePort();
    const QJsonObject scenario {
        { QStringLiteral("name"), QStringLiteral("pairing") },
        { QStringLiteral("codes"), QJsonArray { kCode } },
        { QStringLiteral("steps"),
          QJsonArray { QJsonObject { { QStringLiteral("label"), QStringLiteral("idle") },
                                     { QStringLiteral("context"),
                                       QJsonObject { { QStringLiteral("orderOpened"), false } } },
                                     { QStringLiteral("wait"), 600 } } } }
    };
    const QString scenarioPath = m_dir.filePath(QStringLiteral("pairing.json"));
    QFile scenarioFile(scenarioPath);
    QVERIFY(scenarioFile.open(QIODevice::WriteOnly));
    scenarioFile.write(QJsonDocument(scenario).toJson());
    scenarioFile.close();

    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
    const QString ini = m_dir.filePath(QStringLiteral("guest-screen.ini"));
    QFile iniFile(ini);
    QVERIFY(iniFile.open(QIODevice::WriteOnly));
    // The first arg() fills every %1 with the base URL and the second fills %2 with the bare port,
    // so authUrl becomes the base plus "/auth". All the services the screen is configured with
    // lead to the simulator.
    iniFile.write(QStringLiteral("[services]\nauthUrl=%1/auth\npayloadsUrl=%1/payloads\n"
                                 "terminalsUrl=%1/terminals\n[loki]\n"
                                 "url=%1/loki/api/v1/push/mobile\nuser=guest-screen\n"
                                 "[sentry]\ndsn=http://public@127.0.0.1:%2/1\n")
                      .arg(base)
                      .arg(m_port)
                      .toUtf8());
    iniFile.close();

    m_sim.setProcessChannelMode(QProcess::MergedChannels);
    m_sim.setStandardOutputFile(m_dir.filePath(QStringLiteral("sim.log")));
    m_sim.start(QStringLiteral(GS_SIM_BIN),
                { QStringLiteral("--port"), QString::number(m_port),
                  QStringLiteral("--broker-relay-port"), QString::number(pairingFreePort()),
                  QStringLiteral("--images"), QStringLiteral(GS_SIM_IMAGES),
                  QStringLiteral("--scenario"), scenarioPath, QStringLiteral("--once"),
                  QStringLiteral("--start-on-connect") });
    QVERIFY2(m_sim.waitForStarted(), qPrintable(m_sim.errorString()));
    // A started process may not be listening yet; the first non-empty state proves that it
    // answers, so the screen does not start against a closed port.
    QVERIFY2(waitForState([](const QJsonObject &s) { return !s.isEmpty(); }, 15000),
             "the simulator does not answer");

    // The test's own fresh HOME: no payload stored by an earlier run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These entries override the inherited environment. The xcb platform gives the screen a real X
    // window that xdotool can find, even if the caller's environment selects another platform, and
    // the software backend draws without a GPU.
    env.insert(QStringLiteral("GUEST_SCREEN_SETTINGS"), ini);
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    m_screen.setProcessEnvironment(env);
    m_screen.setProcessChannelMode(QProcess::MergedChannels);
    // waitForLog reads this file, and the merged channels put both standard output and standard
    // error into it. Both settings must be made before start().
    m_screen.setStandardOutputFile(m_dir.filePath(QStringLiteral("screen.log")));
    m_screen.start(QStringLiteral(GS_SCREEN_BIN), {});
    QVERIFY2(m_screen.waitForStarted(), qPrintable(m_screen.errorString()));
}

void TestPairingByCode::typedCodePairsTheScreen()
{
    // Without a payload the home screen opens the connection dialog, and asks nothing yet.
    const bool opened = waitForLog(QStringLiteral("Открыт диалог [connect]"));
    // A failed QVERIFY2 returns from the function at once, so the logs have to be dumped before
    // it.
    if (!opened)
        dump();
    QVERIFY2(opened, "the connection dialog did not open");
    QCOMPARE(answered(state()).filter(QStringLiteral("/connect")).size(), 0);

    // xdotool types into whichever window has the focus, so the screen must get it before the
    // first key.
    QVERIFY(focusScreen());
    bool ok = false;
    xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), kCode },
            &ok);
    QVERIFY(ok);
    xdotool({ QStringLiteral("key"), QStringLiteral("Return") }, &ok);
    QVERIFY(ok);

    // The code's payload names the restaurant to confirm; Enter presses "yes".
    const bool confirming = waitForLog(QStringLiteral("Подтверждение подключения ресторан["));
    if (!confirming)
        dump();
    QVERIFY2(confirming, "no confirmation after the typed code");
    QVERIFY(answered(state()).contains(QStringLiteral("/payloads/api/v1/payload/") + kCode));
    // The alert takes the keyboard after its fade-in.
    QTest::qWait(400);
    // focusScreen searches again, so a window created since the code was typed gets the focus too.
    QVERIFY(focusScreen());
    xdotool({ QStringLiteral("key"), QStringLiteral("Return") }, &ok);
    QVERIFY(ok);

    // indexOf gives the first match or -1. Paths ending in payload/735194, connect and tasks at
    // indexes 0, 1 and 2 pass; a missing connect is -1 and fails "connect > payload". That is why
    // only the payload needs its own check against 0.
    const bool paired = waitForState([](const QJsonObject &s) {
        const QStringList paths = answered(s);
        const qsizetype payload = paths.indexOf(QRegularExpression(".*/api/v1/payload/.*"));
        const qsizetype connect = paths.indexOf(QRegularExpression(".*/connect$"));
        const qsizetype tasks = paths.indexOf(QRegularExpression(".*/tasks$"));
        return payload >= 0 && connect > payload && tasks > connect
            && s.value(QStringLiteral("screens")).toArray().size() == 1;
    });
    if (!paired)
        dump();
    QVERIFY2(paired, "payload, connect and subscribe did not all succeed in order");
    // The dialogs gave way to the status of the pairing.
    QVERIFY(waitForLog(QStringLiteral("Открыт диалог [status]")));
}

void TestPairingByCode::cleanupTestCase()
{
    // The screen goes first and the display last, so no process loses the server it still uses.
    // Processes that never started, as after a skip, are passed over.
    for (QProcess *process : { &m_screen, &m_sim, &m_xvfb }) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    const QString artifacts = QDir::current().filePath(QStringLiteral("artifacts/e2e-pairing"));
    QDir().mkpath(artifacts);
    for (const QString &log : { QStringLiteral("sim.log"), QStringLiteral("screen.log") }) {
        // QFile::copy does not overwrite an existing file, so the log of an earlier run has to go
        // first.
        QFile::remove(QDir(artifacts).filePath(log));
        QFile::copy(m_dir.filePath(log), QDir(artifacts).filePath(log));
    }
}

QJsonObject TestPairingByCode::state()
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/sim/state").arg(m_port)));
    // Bounds the event loop below: a stalled transfer is aborted, and finished then ends the loop
    // with an error set.
    request.setTransferTimeout(5000);
    QNetworkReply *reply = m_network.get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Deletion waits for a later return to the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return {};
    return QJsonDocument::fromJson(reply->readAll()).object();
}

bool TestPairingByCode::waitForState(const std::function<bool(const QJsonObject &)> &done,
                                     int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (done(state()))
            return true;
        // A stopped simulator cannot reach the wanted state, so the wait ends early instead of
        // using up the timeout.
        if (m_sim.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(250);
    }
    return false;
}

bool TestPairingByCode::waitForLog(const QString &text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // The file is reopened and read from its start on each pass, so text logged before the
        // call also counts. Decoding as UTF-8 is needed to match the Cyrillic messages.
        QFile file(m_dir.filePath(QStringLiteral("screen.log")));
        if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text))
            return true;
        if (m_screen.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(200);
    }
    return false;
}

QString TestPairingByCode::xdotool(const QStringList &arguments, bool *ok)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xdotool"), arguments);
    const bool finished = process.waitForFinished(20000);
    // Success needs all three: finished within 20 seconds, no crash and exit code 0. A program
    // that could not start counts as not finished.
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool TestPairingByCode::focusScreen()
{
    QStringList windows;
    QElapsedTimer timer;
    timer.start();
    // The window may appear some time after the process starts, so an empty search is repeated for
    // up to 15 seconds.
    while (windows.isEmpty() && timer.elapsed() < 15000) {
        windows = xdotool({ QStringLiteral("search"), QStringLiteral("--pid"),
                            QString::number(m_screen.processId()) })
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (windows.isEmpty())
            QTest::qWait(200);
    }
    bool focused = false;
    for (const QString &window : windows) {
        bool ok = false;
        xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window.trimmed() }, &ok);
        // One focused window is enough; another that refuses the focus does not fail the call.
        focused = focused || ok;
    }
    return focused;
}

QStringList TestPairingByCode::answered(const QJsonObject &state)
{
    QStringList paths;
    for (const QJsonValue &request : state.value(QStringLiteral("requests")).toArray()) {
        const QJsonObject r = request.toObject();
        // A missing status reads as 0, so such an entry is left out like any other that is not
        // 200.
        if (r.value(QStringLiteral("status")).toInt() == 200)
            paths << r.value(QStringLiteral("path")).toString().section(QLatin1Char('?'), 0, 0);
    }
    return paths;
}

// Uses qWarning so that the log tails appear in the test output; a log that cannot be opened is
// passed over.
void TestPairingByCode::dump()
{
    for (const QString &log : { QStringLiteral("sim.log"), QStringLiteral("screen.log") }) {
        QFile file(m_dir.filePath(log));
        if (file.open(QIODevice::ReadOnly))
            qWarning("---- %s (last 6000 bytes)\n%s", qPrintable(log),
                     file.readAll().right(6000).constData());
    }
}

// The class is declared in a .cpp file, so its moc output has to be included here for Q_OBJECT to
// link.
GS_TEST_MAIN(TestPairingByCode)
#include "tst_PairingByCode.moc"
