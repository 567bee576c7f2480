// The fault suite: the terminal link against the real broker, with outages played by a
// loopback proxy between the program and the broker (the shared broker itself is never
// stopped), and the terminals stub standing in for the terminals service. Each scenario
// publishes order contexts the way the plug-in does, plays its fault, and measures how long
// the screen takes to show the newest context again and whether any context it had to show
// never arrived. One table row per scenario; the table goes to artifacts/faults.md.
#include "BrokerLinkFixture.h"
#include "EventAppContextChanged.h"
#include "FaultRecovery.h"
#include "FaultTable.h"
#include "TestMain.h"
#include "ToolsEventBus.h"

#include <QDir>
#include <QSet>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kShowWaitMs = 30000;
constexpr qint64 kHour = 3600LL * 1000 * 1000;

bool fullRun()
{
    return qEnvironmentVariable("GS_FAULTS_FULL") == QLatin1String("1");
}

qint64 realNowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

FaultTable &table()
{
    static FaultTable t;
    return t;
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void forcedConnectionClose();
    void brokerRestart();
    void brokerFrozen();
    void loginRefusedThenAllowed();
    void brokerDownAtStart();
    void burstOfContexts();
    void clockJumps_data();
    void clockJumps();

private:
    ServiceRabbit &rabbit() { return di<ServiceRabbit>(); }
    ServiceConnectionHealth &health() { return di<ServiceConnectionHealth>(); }
    static QString exchange() { return BrokerLinkFixture::exchange(); }
    bool startListening();
    // Publishes the next context of the order (stamped by the terminal's own clock, which
    // is the real one); it also becomes what a subscribe answers. Returns its marker.
    QString publish(const QString &order);
    // The same without sending: the body to publish, with the bookkeeping done.
    QString prepare(const QString &order, QByteArray *body);
    bool publishBody(const QByteArray &body);
    bool waitShown(const QString &marker, int timeoutMs = kShowWaitMs);
    // Ends the scenario: counts, lost contexts, the row.
    void finish(FaultTable::Row row);

    std::unique_ptr<BrokerLinkFixture> m_link;
    std::shared_ptr<EventBusSubscriber> m_subscription;
    QString m_password;
    int m_sequence = 0;
    int m_published = 0;
    bool m_linkUp = true;
    QSet<QString> m_applied;
    int m_appliedCount = 0;
    QSet<QString> m_publishedWhileUp;
    // The newest context of each order published while the link was up: the screen must
    // have shown each of them.
    QHash<QString, QString> m_newestOfOrder;
};

void TestFaults::initTestCase()
{
    const QString unreachable = BrokerLinkFixture::unreachable();
    if (!unreachable.isEmpty()) {
        if (qEnvironmentVariable("GS_SKIP_BROKER") == QLatin1String("1"))
            QSKIP("no broker (GS_SKIP_BROKER=1)");
        QFAIL(qPrintable(unreachable));
    }
}

void TestFaults::init()
{
    m_password = QStringLiteral("guest");
    BrokerLinkFixture::Options options;
    options.connectionPrefix = QStringLiteral("guest-screen-app-faults");
    options.connectionAttempts = 2;
    options.attemptDelayMs = 100;
    options.socketTimeoutMs = 1500;
    options.handshakeTimeoutMs = 1500;
    options.rpcTimeoutMs = 3000;
    // A frozen broker is noticed after two silent periods.
    options.heartbeatSeconds = 1;
    options.reconnectDelayMs = 200;
    options.seriesPauseMs = 1000;
    options.channelSetupDelay = std::chrono::milliseconds(100);
    options.adjust = [this](AmqpConnectionSettings &settings) {
        settings.password = m_password;
    };
    m_link = std::make_unique<BrokerLinkFixture>(options);

    m_sequence = 0;
    m_published = 0;
    m_linkUp = true;
    m_applied.clear();
    m_appliedCount = 0;
    m_publishedWhileUp.clear();
    m_newestOfOrder.clear();
    m_subscription = di<ToolsEventBus>().subscribe<EventAppContextChanged>(
        [this](const EventAppContextChanged &) {
            m_applied.insert(LinkTestEnvironment::currentMarker());
            ++m_appliedCount;
        });
}

void TestFaults::cleanup()
{
    if (m_subscription)
        m_subscription->unsubscribe();
    m_subscription.reset();
    m_link.reset();
}

void TestFaults::cleanupTestCase()
{
    const QString title
        = fullRun() ? QStringLiteral("Fault suite (full)") : QStringLiteral("Fault suite (short)");
    const QString markdown = table().markdown(title);
    qInfo().noquote() << "\n" + markdown;
    QString path = qEnvironmentVariable("GS_FAULTS_REPORT");
    if (path.isEmpty()) {
        const QString dir = qEnvironmentVariable(
            "GS_FAULTS_REPORT_DIR", QDir::current().filePath(QStringLiteral("artifacts")));
        path = QDir(dir).filePath(QStringLiteral("faults.md"));
    }
    QVERIFY2(table().write(path, title), qPrintable(path));
}

bool TestFaults::startListening()
{
    const auto outcome = BrokerLinkFixture::startListening();
    return outcome.done && !outcome.error;
}

QString TestFaults::publish(const QString &order)
{
    QByteArray body;
    const QString marker = prepare(order, &body);
    if (!publishBody(body))
        qWarning("publish failed: %s", qPrintable(m_link->publisher().lastError()));
    return marker;
}

QString TestFaults::prepare(const QString &order, QByteArray *body)
{
    const QString marker = order + QLatin1Char('#') + QString::number(++m_sequence);
    QJsonObject context = LinkTestEnvironment::context(marker);
    QJsonObject orderJson = context.value(QStringLiteral("order")).toObject();
    orderJson.insert(QStringLiteral("id"), QStringLiteral("order-") + order);
    context.insert(QStringLiteral("order"), orderJson);
    *body = BrokerLinkFixture::contextMessage(context, realNowMicros());
    m_link->terminals().setTaskResult(context);
    ++m_published;
    // While the link is down only the newest context overall can come back (the resync);
    // the scenario waits for that one itself.
    if (m_linkUp) {
        m_publishedWhileUp.insert(marker);
        m_newestOfOrder.insert(order, marker);
    }
    return marker;
}

bool TestFaults::publishBody(const QByteArray &body)
{
    // Like the plug-in: the exchange is declared first (with the screen's properties), so a
    // publish while the screen is away is dropped by the broker rather than refused; a
    // refused one closes the channel, and the publisher then connects again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_link->publisher().declareExchange(exchange(), QStringLiteral("direct"), true, true)
                == 0
            && m_link->publish(body))
            return true;
        if (!m_link->reopenPublisher())
            return false;
    }
    return false;
}

bool TestFaults::waitShown(const QString &marker, int timeoutMs)
{
    return QTest::qWaitFor([&] { return LinkTestEnvironment::currentMarker() == marker; },
                           timeoutMs);
}

void TestFaults::finish(FaultTable::Row row)
{
    const int superseded = health().ignoredByReason().value(ServiceRabbit::kReasonSuperseded);
    int lost = 0;
    for (const QString &marker : std::as_const(m_newestOfOrder)) {
        if (!m_applied.contains(marker))
            ++lost;
    }
    // Published while the link was up: each one applied, or dropped for a newer one.
    int missingWhileUp = 0;
    for (const QString &marker : std::as_const(m_publishedWhileUp)) {
        if (!m_applied.contains(marker))
            ++missingWhileUp;
    }
    lost += qMax(0, missingWhileUp - superseded);
    row.published = m_published;
    row.applied = int(m_applied.size());
    row.superseded = superseded;
    row.lost = lost;
    table().add(row);
    qInfo().noquote() << FaultTable::line(row);
    QVERIFY2(row.recovered, qPrintable(row.scenario + QStringLiteral(": no recovery")));
    QCOMPARE(row.lost, 0);
}

// ---- scenarios ----

void TestFaults::forcedConnectionClose()
{
    QVERIFY(startListening());
    QVERIFY(waitShown(publish(QStringLiteral("a"))));
    const int rounds = fullRun() ? 20 : 5;
    qint64 worst = 0;
    qint64 total = 0;
    bool recovered = true;
    for (int i = 0; i < rounds && recovered; ++i) {
        m_linkUp = false;
        FaultRecovery round;
        m_link->proxy().dropAll();
        const QString during = publish(QStringLiteral("a"));
        recovered = waitShown(during);
        const qint64 took = round.stop();
        worst = qMax(worst, took);
        total += took;
        m_linkUp = true;
        // Live again: the next one arrives through the broker.
        recovered = recovered && waitShown(publish(QStringLiteral("a")));
    }
    FaultTable::Row row;
    row.scenario = QStringLiteral("forced connection close x%1").arg(rounds);
    row.recoveryMs = recovered ? worst : -1;
    row.recovered = recovered;
    row.note = QStringLiteral("worst of %1, mean %2 ms").arg(rounds).arg(total / rounds);
    finish(row);
}

void TestFaults::brokerRestart()
{
    QVERIFY(startListening());
    QVERIFY(waitShown(publish(QStringLiteral("a"))));
    // Down: every connection is dropped and new ones are refused for a while.
    m_linkUp = false;
    m_link->proxy().setMode(AmqpTestProxy::Mode::HangUp);
    m_link->proxy().dropAll();
    publish(QStringLiteral("a"));
    const QString newest = publish(QStringLiteral("b"));
    QTest::qWait(3000); // the outage itself
    m_link->proxy().setMode(AmqpTestProxy::Mode::Forward);
    FaultRecovery recovery;
    const bool shown = waitShown(newest);
    recovery.stop();
    m_linkUp = true;
    const bool live = shown && waitShown(publish(QStringLiteral("b")));
    FaultTable::Row row;
    row.scenario = QStringLiteral("broker restart");
    recovery.record(row, live);
    row.note = QStringLiteral("3 s down; from the broker back");
    finish(row);
}

void TestFaults::brokerFrozen()
{
    QVERIFY(startListening());
    QVERIFY(waitShown(publish(QStringLiteral("a"))));
    // The broker stops answering without closing anything: only heartbeats tell.
    m_linkUp = false;
    m_link->proxy().setMode(AmqpTestProxy::Mode::Silent);
    m_link->proxy().freezeOpenConnections();
    FaultRecovery recovery;
    const QString newest = publish(QStringLiteral("a"));
    QTest::qWait(4000); // the freeze itself
    m_link->proxy().setMode(AmqpTestProxy::Mode::Forward);
    const bool shown = waitShown(newest);
    recovery.stop();
    m_linkUp = true;
    const bool live = shown && waitShown(publish(QStringLiteral("a")));
    FaultTable::Row row;
    row.scenario = QStringLiteral("broker frozen (heartbeat)");
    recovery.record(row, live);
    row.note = QStringLiteral("4 s frozen; from the freeze, heartbeat 1 s");
    row.note += QStringLiteral(", heartbeat failures %1")
                    .arg(m_link->env().countContaining(QStringLiteral("heartbeat")));
    finish(row);
}

void TestFaults::loginRefusedThenAllowed()
{
    m_password = QStringLiteral("wrong-password");
    m_linkUp = false;
    const QString newest = publish(QStringLiteral("a"));
    QVERIFY(!startListening());
    m_password = QStringLiteral("guest");
    // The connection sequence retries with the session's (now valid) access.
    FaultRecovery recovery;
    const bool started = startListening();
    // The start flow subscribes after a good start; here the stub answers what it would.
    di<ServiceTerminals>().sendSubscribe().then([](const std::optional<TaskResponse> &) {},
                                                [](std::exception_ptr) {});
    const bool shown = started && waitShown(newest);
    recovery.stop();
    m_linkUp = true;
    const bool live = shown && waitShown(publish(QStringLiteral("a")));
    FaultTable::Row row;
    row.scenario = QStringLiteral("login refused then allowed");
    recovery.record(row, live);
    row.note = QStringLiteral("from the retry with valid access");
    finish(row);
}

void TestFaults::brokerDownAtStart()
{
    m_link->proxy().setMode(AmqpTestProxy::Mode::HangUp);
    m_linkUp = false;
    QVERIFY(!startListening());
    const QString newest = publish(QStringLiteral("a"));
    QTest::qWait(2000); // still down
    m_link->proxy().setMode(AmqpTestProxy::Mode::Forward);
    FaultRecovery recovery;
    const bool shown = waitShown(newest);
    recovery.stop();
    m_linkUp = true;
    const bool live = shown && waitShown(publish(QStringLiteral("a")));
    FaultTable::Row row;
    row.scenario = QStringLiteral("broker down at start then up");
    recovery.record(row, live);
    row.note = QStringLiteral("from the broker up; no tap");
    finish(row);
}

void TestFaults::burstOfContexts()
{
    QVERIFY(startListening());
    QVERIFY(waitShown(publish(QStringLiteral("a"))));
    const int count = fullRun() ? 10000 : 2000;
    const QStringList orders { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
    QString newest;
    QList<QByteArray> bodies;
    for (int i = 0; i < count; ++i) {
        QByteArray body;
        newest = prepare(orders.at(i % orders.size()), &body);
        bodies.append(body);
    }
    // The plug-in publishes from its own connection as fast as it can; the screen's thread
    // (which also runs the proxy) keeps working and lags behind.
    std::atomic<bool> publishedAll { false };
    std::atomic<int> failures { 0 };
    const QString name = exchange();
    std::thread plugin([&] {
        AmqpRawConnection raw;
        if (!raw.open(AmqpTestBroker::host(), AmqpTestBroker::port())) {
            failures = count;
        } else {
            for (const QByteArray &body : std::as_const(bodies))
                failures += raw.publish(name, name, body) ? 0 : 1;
        }
        publishedAll = true;
    });
    const bool published = QTest::qWaitFor([&] { return publishedAll.load(); }, 120000);
    plugin.join();
    QVERIFY(published);
    QCOMPARE(failures.load(), 0);
    FaultRecovery recovery;
    const bool shown = waitShown(newest, 120000);
    recovery.stop();
    // Every order's newest context was on screen.
    bool all = shown;
    for (const QString &marker : std::as_const(m_newestOfOrder))
        all = all && m_applied.contains(marker);
    FaultTable::Row row;
    row.scenario = QStringLiteral("burst of %1 contexts").arg(count);
    recovery.record(row, all);
    row.note = QStringLiteral("3 orders, from another thread; from the last publish to the "
                              "newest shown");
    finish(row);
}

void TestFaults::clockJumps_data()
{
    QTest::addColumn<qint64>("jump");
    QTest::newRow("+2 h") << 2 * kHour;
    QTest::newRow("-2 h") << -2 * kHour;
}

void TestFaults::clockJumps()
{
    QFETCH(qint64, jump);
    QVERIFY(startListening());
    QVERIFY(waitShown(publish(QStringLiteral("a"))));
    // This screen's wall clock jumps; the terminal's does not.
    UtilsClock::setSource([jump] { return realNowMicros() + jump; });
    FaultRecovery recovery;
    QString newest;
    bool shown = false;
    // The terminal goes on sending as the order changes, a context a second.
    for (int i = 0; i < 6 && !shown; ++i) {
        newest = publish(QStringLiteral("a"));
        shown = waitShown(newest, 1000);
    }
    recovery.stop();
    shown = shown && waitShown(publish(QStringLiteral("a")));
    UtilsClock::setSource({});
    // Contexts dropped until a steady skew was found are superseded by the shown ones.
    m_publishedWhileUp.clear();
    FaultTable::Row row;
    row.scenario = QStringLiteral("clock jump %1 h")
                       .arg(jump > 0 ? QStringLiteral("+2") : QStringLiteral("-2"));
    recovery.record(row, shown);
    row.note = QStringLiteral("skew found %1 ms; dropped as future %2")
                   .arg(rabbit().clockSkewMicros() / 1000)
                   .arg(health().ignoredByReason().value(ServiceRabbit::kReasonFuture));
    finish(row);
}

GS_TEST_MAIN(TestFaults)
#include "tst_Faults.moc"
