// The real guest screen, offscreen, paired with the point-of-sale simulator and the test broker.
// Everything is checked from the outside: what the simulator received (requests, shipped log
// lines with their labels) and screenshots the program writes on request.
#include "AppScreenshot.h"
#include "TestFixtures.h"
#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// Both texts are searched for in the screen's log file, and this one in the shipped lines as well.
// They must match the program's own wording, or the waits run out.
const QString kApplied = QStringLiteral("Применяем app context");
const QString kForeign = QStringLiteral("Игнор сообщения от другого терминала");

// Port 0 lets the system pick a free one. The server closes on return, which releases the number
// for the simulator to use.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// An empty screen name leaves the currentIikoScreen key out altogether. The "order" and "payment"
// steps therefore carry the same order and differ only in that key, which is what the two
// screenshots compare.
QJsonObject orderContext(const QString &screen)
{
    QJsonObject primary { { QStringLiteral("name"), QStringLiteral("Борщ") },
                          { QStringLiteral("quantity"), 1 },
                          { QStringLiteral("price"), 390 },
                          { QStringLiteral("cost"), 390 } };
    // A loyalty client: the surname, phone and card number must never be shipped in the clear.
    QJsonObject client { { QStringLiteral("name"), QStringLiteral("Анна") },
                         { QStringLiteral("surname"), QStringLiteral("Ёлкина") },
                         { QStringLiteral("phoneNumber"), QStringLiteral("+79161234567") },
                         { QStringLiteral("cardNumber"), QStringLiteral("4000 0012 3456 9876") } };
    // The id returns as the context_orderId label of the shipped log lines, where the test looks
    // for it.
    QJsonObject order { { QStringLiteral("id"), QStringLiteral("e2e-order-1") },
                        { QStringLiteral("number"), QStringLiteral("17") },
                        { QStringLiteral("orderItems"),
                          QJsonArray { QJsonObject { { QStringLiteral("primary"), primary } } } },
                        { QStringLiteral("client"), client } };
    QJsonObject context { { QStringLiteral("orderOpened"), true },
                          { QStringLiteral("order"), order } };
    if (!screen.isEmpty())
        context.insert(QStringLiteral("currentIikoScreen"), screen);
    return context;
}

// Between orders: the idle view with its greeting pictures, served by the simulator.
QJsonObject idleContext()
{
    // Has no "order" key at all, so applying it after an order must take that order off the
    // screen.
    return { { QStringLiteral("orderOpened"), false },
             { QStringLiteral("greetingText"), QStringLiteral("Добро пожаловать!") },
             { QStringLiteral("greetingPromoImages"),
               QJsonArray { QStringLiteral("/images/greeting_1.png"),
                            QStringLiteral("/images/greeting_2.png") } } };
}

// The label comes back in the simulator's "published" list, and published() uses it to find the
// step again.
QJsonObject step(const QString &label, const QJsonObject &context)
{
    return { { QStringLiteral("label"), label },
             { QStringLiteral("context"), context },
             { QStringLiteral("wait"), 600 } };
}
} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pairsAndSubscribes();
    void appliesContextsInOrderAndIgnoresForeignTerminal();
    void cleanupTestCase();

private:
    QJsonObject get(const QString &path);
    void post(const QString &path);
    // Polls the simulator's state until the condition holds.
    bool waitFor(const std::function<bool(const QJsonObject &)> &done, int timeoutMs = 30000);
    static QJsonArray lokiLines(const QJsonObject &state);
    static int linesContaining(const QJsonObject &state, const QString &text);
    bool published(const QJsonObject &state, const QString &label) const;
    QString screenshot();
    void dumpOnFailure();
    static bool pairingSucceeded(const QJsonObject &state);
    // Lines of the screen's own log (its console output) that contain `text`.
    int screenLogCount(const QString &text) const;
    bool waitForScreenLog(const QString &text, int count, int timeoutMs = 30000);

    // Declared first and so destroyed last: both processes are gone before the folder with their
    // logs and settings is removed.
    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;
    QProcess m_sim;
    QProcess m_screen;
    // Chosen in initTestCase() and part of each address that get() and post() build.
    quint16 m_port = 0;
};

void TestEndToEnd::initTestCase()
{
    // A skip in initTestCase() skips the test functions as well, so none of them has to check for
    // the broker itself.
    if (qEnvironmentVariable("GS_SKIP_BROKER") == QLatin1String("1"))
        QSKIP("no broker (GS_SKIP_BROKER=1)");
    QVERIFY(m_dir.isValid());
    m_port = freePort();
    const quint16 relayPort = freePort();

    // The first step arrives with the subscribe; the four after it are released one at a time
    // through /sim/next and must keep the order and labels of the table in the context test. Only
    // "foreign" names a terminal of its own.
    QJsonObject scenario {
        { QStringLiteral("name"), QStringLiteral("e2e") },
        { QStringLiteral("codes"), QJsonArray { QStringLiteral("123456") } },
        { QStringLiteral("steps"),
          QJsonArray {
              step(QStringLiteral("idle"), idleContext()),
              step(QStringLiteral("order"), orderContext({})),
              step(QStringLiteral("foreign"),
                   { { QStringLiteral("terminalId"), QStringLiteral("other-terminal") },
                     { QStringLiteral("orderOpened"), true },
                     { QStringLiteral("order"),
                       QJsonObject {
                           { QStringLiteral("id"), QStringLiteral("foreign-order") } } } }),
              step(QStringLiteral("payment"), orderContext(QStringLiteral("OrderPayScreen"))),
              step(QStringLiteral("closed"), idleContext()),
          } }
    };
    const QString scenarioPath = m_dir.filePath(QStringLiteral("e2e.json"));
    QFile scenarioFile(scenarioPath);
    QVERIFY(scenarioFile.open(QIODevice::WriteOnly));
    scenarioFile.write(QJsonDocument(scenario).toJson());
    // Closed before the simulator starts, so that the whole scenario is on disk when it is read.
    scenarioFile.close();

    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
    const QString ini = m_dir.filePath(QStringLiteral("guest-screen.ini"));
    QFile iniFile(ini);
    QVERIFY(iniFile.open(QIODevice::WriteOnly));
    // The first arg() fills every %1 with the base address, the second puts the port into the DSN:
    // services, log store and error reports all go to the simulator. The summary comes every 2
    // seconds, not every 1800 as by default, so that the test can wait for it.
    iniFile.write(QStringLiteral("[services]\nauthUrl=%1/auth\npayloadsUrl=%1/payloads\n"
                                 "terminalsUrl=%1/terminals\n[loki]\n"
                                 "url=%1/loki/api/v1/push/mobile\nuser=guest-screen\n"
                                 "[sentry]\ndsn=http://public@127.0.0.1:%2/1\n"
                                 "[health]\nsummarySeconds=2\n")
                      .arg(base)
                      .arg(m_port)
                      .toUtf8());
    iniFile.close();

    // Both output channels go straight into a file, so no pipe has to be emptied while the test is
    // busy, and the text is there to be read after a failure.
    m_sim.setProcessChannelMode(QProcess::MergedChannels);
    m_sim.setStandardOutputFile(m_dir.filePath(QStringLiteral("sim.log")));
    m_sim.start(QStringLiteral(GS_SIM_BIN),
                { QStringLiteral("--port"), QString::number(m_port),
                  QStringLiteral("--broker-relay-port"), QString::number(relayPort),
                  QStringLiteral("--images"), QStringLiteral(GS_SIM_IMAGES),
                  QStringLiteral("--scenario"), scenarioPath, QStringLiteral("--once"),
                  QStringLiteral("--start-on-connect") });
    // Says only that the process exists. Its server may not listen yet, so the next check polls
    // until the first non-empty state arrives; get() gives an empty object until then.
    QVERIFY2(m_sim.waitForStarted(), qPrintable(m_sim.errorString()));
    QVERIFY2(waitFor([](const QJsonObject &state) { return !state.isEmpty(); }, 15000),
             "the simulator does not answer");

    // Starts from the test's own environment, so the screen inherits GUEST_SCREEN_HOME. The
    // screenshots depend on that: both sides derive the socket name from the same folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GUEST_SCREEN_SETTINGS"), ini);
    // Offscreen and software rendering need neither a display nor a graphics card, and the window
    // can still be saved as a picture.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    m_screen.setProcessEnvironment(env);
    m_screen.setProcessChannelMode(QProcess::MergedChannels);
    m_screen.setStandardOutputFile(m_dir.filePath(QStringLiteral("screen.log")));
    m_screen.start(QStringLiteral(GS_SCREEN_BIN),
                   { TestFixtures::launchArgument(
                       TestFixtures::object(QStringLiteral("payload_data_sim.json"))) });
    QVERIFY2(m_screen.waitForStarted(), qPrintable(m_screen.errorString()));

    // Paired: a token, the connect and a subscribe, and the broker consumer set up before
    // the timeline moves on. The test functions start from here, in any order.
    const bool paired = waitFor([](const QJsonObject &state) { return pairingSucceeded(state); });
    // The logs must be written out first, because a failing QVERIFY2 leaves the function at once.
    // The same order is used in the context test.
    if (!paired)
        dumpOnFailure();
    QVERIFY2(paired, "token, connect and subscribe did not all succeed");
    // The three HTTP requests say nothing about the broker connection, so the screen's own log
    // line has to confirm the consumer.
    QVERIFY2(waitForScreenLog(QStringLiteral("onConsumer Channel"), 1),
             "the broker consumer was not set up");
}

void TestEndToEnd::pairsAndSubscribes()
{
    const QJsonObject state = get(QStringLiteral("/sim/state"));
    // In this order: a token, then the connect, then a subscribe.
    QStringList seen;
    // Walks the requests in the order the simulator lists them. Refused ones are left out, so an
    // attempt that failed before pairing does not disturb the sequence.
    for (const QJsonValue &request : state.value(QStringLiteral("requests")).toArray()) {
        const QJsonObject r = request.toObject();
        if (r.value(QStringLiteral("status")).toInt() != 200)
            continue;
        // Cuts off the query, so "/auth/token?a=1" is compared as "/auth/token".
        const QString path
            = r.value(QStringLiteral("path")).toString().section(QLatin1Char('?'), 0, 0);
        if (path.endsWith(QLatin1String("/token")))
            seen << QStringLiteral("token");
        else if (path.endsWith(QLatin1String("/connect")))
            seen << QStringLiteral("connect");
        else if (path.endsWith(QLatin1String("/tasks")))
            seen << QStringLiteral("tasks");
    }
    // Keeps the first of each kind: token, connect, tasks, tasks, token becomes token, connect,
    // tasks. Later renewals and repeated polls therefore do not matter.
    seen.removeDuplicates();
    QCOMPARE(seen.mid(0, 3),
             (QStringList { QStringLiteral("token"), QStringLiteral("connect"),
                            QStringLiteral("tasks") }));
    // Exactly one screen, which also makes reading the first entry below valid.
    QCOMPARE(state.value(QStringLiteral("screens")).toArray().size(), 1);

    // The screen's log reaches the log store labelled with its own id (the next push).
    QVERIFY(waitFor([](const QJsonObject &s) { return !lokiLines(s).isEmpty(); }, 20000));
    const QString screenId = state.value(QStringLiteral("screens")).toArray().at(0).toString();
    // Reads the state again, since the one above may be older than the first log push. The wait
    // has made sure that there is a last line to take.
    const QJsonObject labels
        = lokiLines(get(QStringLiteral("/sim/state"))).last().toObject().value("labels").toObject();
    QCOMPARE(labels.value(QStringLiteral("guest_id")).toString(), screenId);
}

void TestEndToEnd::appliesContextsInOrderAndIgnoresForeignTerminal()
{
    // Both numbers are running totals, not amounts per step. "foreign" expects its own line once
    // while the applied total stays at 1; "payment" then raises it to 2.
    struct Expect
    {
        QString label;
        QString line;
        int count;
        int applied; // contexts applied so far
    };
    const QList<Expect> steps { { QStringLiteral("order"), kApplied, 1, 1 },
                                { QStringLiteral("foreign"), kForeign, 1, 1 },
                                { QStringLiteral("payment"), kApplied, 2, 2 },
                                { QStringLiteral("closed"), kApplied, 3, 3 } };
    QString orderShot;
    QString paymentShot;
    QString idleShot;
    // The first context came with the subscribe; counts below are relative to what the
    // screen had logged before the timeline moved on. The screen's own log is read, so no
    // step waits for the next log push.
    const int appliedBefore = screenLogCount(kApplied);
    // Each of the two messages needs its own starting count, as a step waits for one or the other.
    const int foreignBefore = screenLogCount(kForeign);
    for (const Expect &expect : steps) {
        post(QStringLiteral("/sim/next"));
        // Waits for delivery first, so that a failure tells whether the message was lost on the
        // way or reached the screen and was not handled.
        const bool delivered
            = waitFor([this, &expect](const QJsonObject &s) { return published(s, expect.label); });
        if (!delivered)
            dumpOnFailure();
        QVERIFY2(delivered, qPrintable(expect.label + QStringLiteral(" was not delivered")));
        // If one context had been applied before, "order" waits for 2 lines in the log, "payment"
        // for 3 and "closed" for 4.
        const int base = expect.line == kApplied ? appliedBefore : foreignBefore;
        const bool handled = waitForScreenLog(expect.line, base + expect.count);
        if (!handled)
            dumpOnFailure();
        QVERIFY2(handled, qPrintable(expect.label + QStringLiteral(" was not handled")));
        // Only the contexts of our terminal were applied, one per step.
        QCOMPARE(screenLogCount(kApplied), appliedBefore + expect.applied);
        if (expect.label == QLatin1String("order")) {
            // The picture has to be taken before the next post, which replaces what is on screen.
            orderShot = screenshot();
            // Log pushes are labelled with the order on screen when they go out: let one go
            // out while this order is shown.
            QVERIFY(waitFor(
                [](const QJsonObject &s) {
                    for (const QJsonValue &line : lokiLines(s))
                        if (line.toObject()
                                .value(QStringLiteral("labels"))
                                .toObject()
                                .value(QStringLiteral("context_orderId"))
                                .toString()
                            == QLatin1String("e2e-order-1"))
                            return true;
                    return false;
                },
                20000));
        }
        if (expect.label == QLatin1String("payment"))
            paymentShot = screenshot();
        if (expect.label == QLatin1String("closed"))
            idleShot = screenshot();
    }

    // The shipped lines are labelled with the order on screen, never the foreign terminal's.
    QVERIFY(waitFor([appliedBefore](const QJsonObject &s) {
        // Order, payment and closed add three applied contexts to those from before; the foreign
        // one adds none.
        return linesContaining(s, kApplied) >= appliedBefore + 3;
    }));
    const QJsonArray lines = lokiLines(get(QStringLiteral("/sim/state")));
    QStringList orderIds;
    for (const QJsonValue &line : lines) {
        const QString id = line.toObject()
                               .value(QStringLiteral("labels"))
                               .toObject()
                               .value(QStringLiteral("context_orderId"))
                               .toString();
        // Stores an id only when it differs from the one before, so the list is a short history of
        // the labels and not one entry per line.
        if (!id.isEmpty() && (orderIds.isEmpty() || orderIds.last() != id))
            orderIds << id;
    }
    QVERIFY(orderIds.contains(QStringLiteral("e2e-order-1")));
    // Means something only together with the line above: labels with an order id did arrive, and
    // the foreign one is not among them.
    QVERIFY(!orderIds.contains(QStringLiteral("foreign-order")));

    // The link health window is 2 s here: its latency line, counted from each context's
    // creation to the frame that showed it, reaches Loki.
    QTRY_VERIFY_WITH_TIMEOUT(linesContaining(get(QStringLiteral("/sim/state")),
                                             QStringLiteral("Задержка брокер-экран сообщения["))
                                 > 0,
                             20000);

    // The client reached the log, masked: no shipped line holds the surname, phone or card.
    // Lines are shipped in batches: wait for the one that carries the client.
    QTRY_VERIFY_WITH_TIMEOUT(linesContaining(get(QStringLiteral("/sim/state")),
                                             QStringLiteral("\"phoneNumber\":\"***4567\""))
                                 > 0,
                             20000);
    // Taken after the masked phone number has arrived, so the zero counts below cannot come from a
    // client that was not shipped yet.
    const QJsonObject shipped = get(QStringLiteral("/sim/state"));
    // Looks for parts as well as whole values, so a half-masked number is found too. The last four
    // digits of the phone may show: "***4567" is the expected form.
    for (const QString &personal :
         { QStringLiteral("Ёлкина"), QStringLiteral("9161234567"), QStringLiteral("916123"),
           QStringLiteral("0012 3456"), QStringLiteral("4000 0012") })
        QCOMPARE(linesContaining(shipped, personal), 0);

    // Pictures of the whole window: the same order with and without the payment overlay,
    // and the idle view with its greeting pictures.
    QVERIFY(!orderShot.isEmpty());
    // An empty path means that the screen did not answer the request; a null image below means
    // that the file could not be loaded.
    QVERIFY(!paymentShot.isEmpty());
    QVERIFY(!idleShot.isEmpty());
    const QImage order(orderShot);
    const QImage payment(paymentShot);
    const QImage idle(idleShot);
    QVERIFY(!order.isNull() && !payment.isNull() && !idle.isNull());
    // Equal sizes come first, so that the comparisons below can differ only in what is drawn.
    QCOMPARE(payment.size(), order.size());
    QCOMPARE(idle.size(), order.size());
    qInfo("screenshots: %s %s %s", qPrintable(orderShot), qPrintable(paymentShot),
          qPrintable(idleShot));
    // All three pairs are compared: a screen that stopped drawing would give at least two equal
    // pictures.
    QVERIFY(idle != order);
    QVERIFY(idle != payment);
    QVERIFY(payment != order);
}

void TestEndToEnd::cleanupTestCase()
{
    if (QTest::currentTestFailed())
        dumpOnFailure();
    // The screen is stopped first, while the simulator it talks to is still there.
    for (QProcess *process : { &m_screen, &m_sim }) {
        // Covers a process that was not started, as after a skip, and one that has already ended.
        if (process->state() == QProcess::NotRunning)
            continue;
        // Asks the process to end and gives it 10 seconds to do so; only then is it killed.
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // Shipped logs and screenshots are kept beside the test for a person to look at.
    const QString artifacts = QDir::current().filePath(QStringLiteral("artifacts/e2e"));
    QDir().mkpath(artifacts);
    // The screen inherits the test's home (GUEST_SCREEN_HOME) and writes its pictures there.
    QDir documents(
        QDir(qEnvironmentVariable("GUEST_SCREEN_HOME")).filePath(QStringLiteral("Documents")));
    for (const QString &name : documents.entryList({ QStringLiteral("*.png") }, QDir::Files)) {
        // QFile::copy does not overwrite, so the picture of an earlier run has to go first, or it
        // would be kept in place of the new one.
        QFile::remove(QDir(artifacts).filePath(name));
        QFile::copy(documents.filePath(name), QDir(artifacts).filePath(name));
    }
    // Copied once both processes have ended, so the logs are complete, and before the temporary
    // folder is removed with the test object.
    for (const QString &log : { QStringLiteral("sim.log"), QStringLiteral("screen.log") }) {
        QFile::remove(QDir(artifacts).filePath(log));
        QFile::copy(m_dir.filePath(log), QDir(artifacts).filePath(log));
    }
}

// Makes the request look synchronous by running a local event loop until the reply has finished.
// An error and an answer that is not a JSON object both give an empty object, which callers read
// as "nothing there yet".
QJsonObject TestEndToEnd::get(const QString &path)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
    // Ends a stalled request after 5 seconds. The reply then finishes with an error and the loop
    // below quits; without the limit it could wait for ever.
    request.setTransferTimeout(5000);
    QNetworkReply *reply = m_network.get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Only schedules the deletion for a later turn of the event loop, so the reply can still be
    // read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return {};
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// Sends an empty body and returns no result. A request that failed shows up afterwards, when the
// step is not reported as delivered.
void TestEndToEnd::post(const QString &path)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
    request.setTransferTimeout(5000);
    QNetworkReply *reply = m_network.post(request, QByteArray());
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
}

// Asks for the state about ten times a second and gives up on the time limit or when the simulator
// has ended. The limit is checked between requests, so a slow last one can exceed it by up to 5
// seconds.
bool TestEndToEnd::waitFor(const std::function<bool(const QJsonObject &)> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (done(get(QStringLiteral("/sim/state"))))
            return true;
        // Checked after the condition, so a state fetched just before the simulator ended still
        // counts.
        if (m_sim.state() == QProcess::NotRunning)
            return false;
        // Keeps handling events during the pause, which a plain sleep would not do.
        QTest::qWait(100);
    }
    return false;
}

// A missing "loki" or "lines" entry gives an empty array, so callers need no check of their own.
QJsonArray TestEndToEnd::lokiLines(const QJsonObject &state)
{
    return state.value(QStringLiteral("loki")).toObject().value(QStringLiteral("lines")).toArray();
}

// Counts lines, not occurrences: a line that holds the text twice adds one. screenLogCount()
// counts occurrences instead.
int TestEndToEnd::linesContaining(const QJsonObject &state, const QString &text)
{
    int count = 0;
    for (const QJsonValue &line : lokiLines(state)) {
        if (line.toObject().value(QStringLiteral("line")).toString().contains(text))
            ++count;
    }
    return count;
}

// Label and result must be in the same entry; a step that was sent but not delivered does not
// count.
bool TestEndToEnd::published(const QJsonObject &state, const QString &label) const
{
    for (const QJsonValue &entry : state.value(QStringLiteral("published")).toArray()) {
        const QJsonObject e = entry.toObject();
        if (e.value(QStringLiteral("label")).toString() == label
            && e.value(QStringLiteral("result")).toString() == QLatin1String("delivered"))
            return true;
    }
    return false;
}

// Connecting is the whole request, as nothing is written to the socket. The answer is one line
// with the path of the picture, or an empty string if the connection fails or nothing arrives.
QString TestEndToEnd::screenshot()
{
    // The program derives the name from the data folder it shares with this test (the test's
    // GUEST_SCREEN_HOME) and the user: another screen on the machine has another one.
    QLocalSocket socket;
    socket.connectToServer(AppScreenshot::serverName());
    if (!socket.waitForConnected(5000))
        return {};
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // The line may come in pieces, so reading goes on until its line end. It stops after about 10
    // seconds, or sooner if the other side closes the connection.
    while (!answer.contains('\n') && timer.elapsed() < 10000) {
        if (socket.waitForReadyRead(500))
            answer += socket.readAll();
        else if (socket.state() != QLocalSocket::ConnectedState)
            break;
    }
    return QString::fromUtf8(answer).trimmed();
}

// Shows only the end of each log, where the cause of a failure usually stands. A log that does not
// exist yet, such as the screen's before it was started, is passed over.
void TestEndToEnd::dumpOnFailure()
{
    for (const QString &log : { QStringLiteral("sim.log"), QStringLiteral("screen.log") }) {
        QFile file(m_dir.filePath(log));
        if (file.open(QIODevice::ReadOnly))
            qWarning("---- %s (last 6000 bytes)\n%s", qPrintable(log),
                     file.readAll().right(6000).constData());
    }
}

// Asks only whether each of the three requests has succeeded at some time; the order is left to
// pairsAndSubscribes(). A flag once set stays set, so a later refusal does not undo it.
bool TestEndToEnd::pairingSucceeded(const QJsonObject &state)
{
    bool token = false;
    bool connect = false;
    bool tasks = false;
    for (const QJsonValue &request : state.value(QStringLiteral("requests")).toArray()) {
        const QJsonObject r = request.toObject();
        if (r.value(QStringLiteral("status")).toInt() != 200)
            continue;
        const QString path
            = r.value(QStringLiteral("path")).toString().section(QLatin1Char('?'), 0, 0);
        token = token || path.endsWith(QLatin1String("/token"));
        connect = connect || path.endsWith(QLatin1String("/connect"));
        tasks = tasks || path.endsWith(QLatin1String("/tasks"));
    }
    return token && connect && tasks;
}

// Reads the whole file again on each call, because the screen keeps adding to it. A file that
// cannot be opened counts as no occurrences.
int TestEndToEnd::screenLogCount(const QString &text) const
{
    QFile file(m_dir.filePath(QStringLiteral("screen.log")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(file.readAll()).count(text));
}

bool TestEndToEnd::waitForScreenLog(const QString &text, int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The count is looked at before the time and the process, so text that is already in the log
    // succeeds even if the screen has ended since.
    while (screenLogCount(text) < count) {
        // A screen that has ended writes nothing more, so there is no point in using up the rest
        // of the time.
        if (timer.elapsed() > timeoutMs || m_screen.state() == QProcess::NotRunning)
            return false;
        // Polls a file the screen writes: there is no signal to wait on.
        QTest::qWait(50);
    }
    return true;
}

GS_TEST_MAIN(TestEndToEnd)
#include "tst_EndToEnd.moc"
