// The message listener against the real broker, through a TCP stand-in that can drop the
// connection: a context published the way the plug-in publishes it becomes the current one; a
// lost connection is followed by consuming again with exactly one consumer and one subscribe
// that fetches the current context; a set-up that fails after a reconnect is followed by
// another reconnect; listening started again replaces the old listener.
#include "AmqpConsumer.h"
#include "BrokerLinkFixture.h"
#include "RestTestSupport.h"
#include "ServiceRabbitError.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QTest>

using RestTestSupport::await;

class TestServiceRabbitBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void publishedContextBecomesCurrent();
    void reconnectConsumesAgainAndResyncs();
    void deletedQueueIsConsumedAgainWithResync();
    void brokerDownAtStartResyncsOnceItIsUp();
    void failedSetUpAfterReconnectReconnectsAgain();
    void listeningRestartedReplacesTheOldListener();

private:
    ServiceRabbit &rabbit() { return di<ServiceRabbit>(); }
    ServiceConnectionHealth &health() { return di<ServiceConnectionHealth>(); }
    static QString exchange() { return BrokerLinkFixture::exchange(); }
    static RabbitMQConfig brokerConfig() { return BrokerLinkFixture::brokerConfig(); }
    void startListening();
    void publish(const QByteArray &body);
    QByteArray contextMessage(const QString &marker,
                              const QString &terminalId = LinkTestEnvironment::kPluginTerminalId);
    // A passive declare of the queue from a connection of the test's own: 404 when it is
    // gone, 405 when it is there and exclusive to the screen's connection.
    static int passiveDeclare(const QString &queue);

    std::unique_ptr<BrokerLinkFixture> m_link;
};

void TestServiceRabbitBroker::initTestCase()
{
    const QString unreachable = BrokerLinkFixture::unreachable();
    if (!unreachable.isEmpty()) {
        if (qEnvironmentVariable("GS_SKIP_BROKER") == QLatin1String("1"))
            QSKIP("no broker (GS_SKIP_BROKER=1)");
        QFAIL(qPrintable(unreachable));
    }
}

void TestServiceRabbitBroker::init()
{
    // Through the stand-in, so that a test can drop the connection; short waits throughout.
    m_link = std::make_unique<BrokerLinkFixture>();
}

void TestServiceRabbitBroker::cleanup()
{
    m_link.reset();
}

void TestServiceRabbitBroker::startListening()
{
    const auto outcome = BrokerLinkFixture::startListening();
    QVERIFY2(outcome.done, "startListen did not finish");
    QVERIFY(!outcome.error);
    QVERIFY(rabbit().isConnected());
    QCOMPARE(rabbit().consumerSetups(), 1);
}

void TestServiceRabbitBroker::publish(const QByteArray &body)
{
    QVERIFY2(m_link->publish(body), qPrintable(m_link->publisher().lastError()));
}

QByteArray TestServiceRabbitBroker::contextMessage(const QString &marker, const QString &terminalId)
{
    return BrokerLinkFixture::contextMessage(LinkTestEnvironment::context(marker, terminalId),
                                             UtilsClock::nowMicros());
}

int TestServiceRabbitBroker::passiveDeclare(const QString &queue)
{
    AmqpRawConnection raw;
    if (!raw.open(AmqpTestBroker::host(), AmqpTestBroker::port()))
        return -1;
    return raw.declareQueuePassive(queue);
}

void TestServiceRabbitBroker::publishedContextBecomesCurrent()
{
    startListening();
    // The first set-up fetches nothing: the start flow subscribes by itself.
    QCOMPARE(m_link->terminals().taskRequests().size(), 0);
    QCOMPARE(health().rabbitConnections(), 1);

    publish(contextMessage(QStringLiteral("from another POS"), QStringLiteral("pos-other")));
    publish(contextMessage(QStringLiteral("live")));
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(), QStringLiteral("live"), 10000);
    QCOMPARE(health().rabbitMessages(), 2);
    QCOMPARE(health().contextUpdates(), 1);
    QCOMPARE(health().ignoredByReason().toText(),
             ServiceRabbit::kReasonPayloadTerminal + QStringLiteral(":1"));
    QCOMPARE(di<ServiceAppContext>().context()->order->id, QStringLiteral("order-live"));

    // The context came through a queue bound with the exchange's name as the key; the queue
    // is the screen's own.
    QVERIFY(rabbit().consumer());
    QCOMPARE(passiveDeclare(rabbit().consumer()->queue()), 405);
}

void TestServiceRabbitBroker::reconnectConsumesAgainAndResyncs()
{
    startListening();
    m_link->terminals().setTaskResult(LinkTestEnvironment::context(QStringLiteral("resync")));
    const QString queueBefore = rabbit().consumer()->queue();

    m_link->proxy().dropAll();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_link->env().countContaining(QStringLiteral("Отключено от AMQP сервера.")) > 0, 15000);
    QVERIFY(m_link->env().countContaining(QStringLiteral("An error occurred: ")) > 0);

    // Reconnected, set up again, then one subscribe for the context.
    QTRY_COMPARE_WITH_TIMEOUT(rabbit().consumerSetups(), 2, 20000);
    QVERIFY(rabbit().isConnected());
    QTRY_COMPARE_WITH_TIMEOUT(m_link->terminals().taskRequests().size(), 1, 10000);
    QTRY_COMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("resync"));
    QVERIFY(
        m_link->env().hasLine(QStringLiteral("sendSubscribe[переподключение] старт "
                                             "terminalIdПлагина[pos-terminal-7] "
                                             "componentПлагина[iiko-plugin] terminalIdЛокальный[")
                              + di<ServiceTerminals>().terminalId() + QLatin1Char(']')));
    QCOMPARE(health().subscribeSuccessBySource().toText(), QStringLiteral("переподключение:1"));

    // One consumer, on a new queue; the old queue went with its connection.
    const QString queue = rabbit().consumer()->queue();
    QVERIFY(queue != queueBefore);
    QTRY_COMPARE(passiveDeclare(queueBefore), 404);
    QCOMPARE(passiveDeclare(queue), 405);

    // A new context arrives once: the one published behind it is the sentinel that nothing
    // else came in between.
    const int updates = health().contextUpdates();
    publish(contextMessage(QStringLiteral("after reconnect")));
    publish(contextMessage(QStringLiteral("sentinel")));
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(), QStringLiteral("sentinel"),
                              10000);
    QCOMPARE(health().contextUpdates(), updates + 2);
    QCOMPARE(m_link->terminals().taskRequests().size(), 1);
}

void TestServiceRabbitBroker::deletedQueueIsConsumedAgainWithResync()
{
    // Only the broker's own tool can delete a queue that is exclusive to the screen.
    if (!AmqpTestBroker::ctlAvailable())
        QSKIP("rabbitmqctl not available");
    startListening();
    m_link->terminals().setTaskResult(LinkTestEnvironment::context(QStringLiteral("resync")));
    const QString queueBefore = rabbit().consumer()->queue();
    QCOMPARE(passiveDeclare(queueBefore), 405);

    // Someone deletes the queue on the broker: the consumer is cancelled, not the connection.
    QVERIFY(AmqpTestBroker::ctl({ QStringLiteral("delete_queue"), queueBefore }));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_link->env().countContaining(QStringLiteral("Rabbit consumer потерян, переподключение"))
            == 1,
        15000);
    QTRY_COMPARE_WITH_TIMEOUT(rabbit().consumerSetups(), 2, 20000);
    QVERIFY(rabbit().isConnected());
    QTRY_COMPARE_WITH_TIMEOUT(m_link->terminals().taskRequests().size(), 1, 10000);
    QTRY_COMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("resync"));

    // A new queue of the screen's own, and the old one is gone.
    const QString queue = rabbit().consumer()->queue();
    QVERIFY(queue != queueBefore);
    QCOMPARE(passiveDeclare(queue), 405);
    QCOMPARE(passiveDeclare(queueBefore), 404);
    publish(contextMessage(QStringLiteral("after the queue came back")));
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(),
                              QStringLiteral("after the queue came back"), 10000);
}

void TestServiceRabbitBroker::brokerDownAtStartResyncsOnceItIsUp()
{
    AmqpTestProxy proxy(AmqpTestBroker::host(), AmqpTestBroker::port());
    proxy.setMode(AmqpTestProxy::Mode::HangUp);
    const QString name = m_link->connectionName();
    const int port = proxy.port();
    rabbit().setSettingsAdjuster([name, port](AmqpConnectionSettings &settings) {
        settings.connectionName = name;
        settings.port = port;
        settings.connectionAttempts = 1;
        settings.attemptDelayMs = 50;
        settings.socketTimeoutMs = 2000;
        settings.handshakeTimeoutMs = 2000;
        settings.rpcTimeoutMs = 3000;
    });
    AmqpServiceTimings timings;
    timings.reconnectDelayMs = 100;
    timings.seriesPauseMs = 300;
    rabbit().setManagerTimings(timings);
    rabbit().setChannelSetupDelay(std::chrono::milliseconds(50));
    m_link->terminals().setTaskResult(
        LinkTestEnvironment::context(QStringLiteral("missed while down")));

    // The broker is down at start: the start fails, the manager keeps trying.
    const auto outcome = await(
        rabbit().startListen(brokerConfig(), di<ServiceTerminals>().rabbitSession()), 30000);
    QVERIFY(outcome.done);
    QVERIFY(outcome.error);
    QCOMPARE(rabbit().consumerSetups(), 0);

    // It comes up: the first set-up is also the one that fetches what was missed.
    proxy.setMode(AmqpTestProxy::Mode::Forward);
    QTRY_COMPARE_WITH_TIMEOUT(rabbit().consumerSetups(), 1, 20000);
    QVERIFY(rabbit().isConnected());
    QTRY_COMPARE_WITH_TIMEOUT(m_link->terminals().taskRequests().size(), 1, 10000);
    QTRY_COMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("missed while down"));
    QCOMPARE(health().subscribeSuccessBySource().toText(), QStringLiteral("переподключение:1"));
    // And keeps the session alive from then on.
    QTRY_VERIFY(di<ServiceTerminals>().isSubscriptionTimerActive());

    publish(contextMessage(QStringLiteral("live after the outage")));
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(),
                              QStringLiteral("live after the outage"), 10000);
}

void TestServiceRabbitBroker::failedSetUpAfterReconnectReconnectsAgain()
{
    startListening();
    const int connections = health().rabbitConnections();

    // While the screen cannot reach the broker, an exchange of its name but another type takes
    // the place of its own (gone with its queue): the set-up after the reconnect fails.
    m_link->proxy().setMode(AmqpTestProxy::Mode::HangUp);
    m_link->proxy().dropAll();
    AmqpRawConnection blocker;
    QTRY_VERIFY_WITH_TIMEOUT(
        blocker.open(AmqpTestBroker::host(), AmqpTestBroker::port())
            && blocker.declareExchange(exchange(), QStringLiteral("fanout"), false, false) == 0,
        10000);
    m_link->proxy().setMode(AmqpTestProxy::Mode::Forward);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_link->env().countContaining(QStringLiteral("consumer set-up failed: ")) > 0, 15000);
    QCOMPARE(rabbit().consumerSetups(), 1);

    // The failed set-up counts as a broker error: the manager reconnects, and once the way is
    // clear the consumer is set up again and the current context fetched (the resync).
    m_link->terminals().setTaskResult(LinkTestEnvironment::context(QStringLiteral("resynced")));
    QVERIFY(blocker.deleteExchange(exchange()));
    QTRY_COMPARE_WITH_TIMEOUT(rabbit().consumerSetups(), 2, 20000);
    QVERIFY(health().rabbitConnections() >= connections + 2);
    QVERIFY(rabbit().isConnected());
    // The resync's answer comes first; a context published before it arrived would be
    // replaced by it.
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(), QStringLiteral("resynced"),
                              10000);
    publish(contextMessage(QStringLiteral("after the second reconnect")));
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(),
                              QStringLiteral("after the second reconnect"), 10000);
}

void TestServiceRabbitBroker::listeningRestartedReplacesTheOldListener()
{
    startListening();
    // The old session's last order is stamped a minute ahead (within the future limit).
    publish(LinkTestEnvironment::contextMessage(
        di<ServiceTerminals>().terminalId(), LinkTestEnvironment::context(QStringLiteral("old")),
        LinkTestEnvironment::localIso(UtilsClock::nowMicros() + 60'000'000)));
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(), QStringLiteral("old"), 10000);
    QVERIFY(rabbit().prevCreatedAt());
    const QString oldQueue = rabbit().consumer()->queue();

    // Re-pairing while a retry is pending: the start replaced before its set-up fails, the
    // newest one listens.
    const auto replaced
        = rabbit().startListen(brokerConfig(), di<ServiceTerminals>().rabbitSession());
    const auto current
        = rabbit().startListen(brokerConfig(), di<ServiceTerminals>().rabbitSession());
    const auto replacedOutcome = await(replaced, 20000);
    QVERIFY(replacedOutcome.done);
    const auto error = RestTestSupport::errorAs<ServiceRabbitError>(replacedOutcome);
    QVERIFY(error);
    QCOMPARE(error->text(), QStringLiteral("Rabbit startListen заменен новым запуском"));
    const auto currentOutcome = await(current, 20000);
    QVERIFY(currentOutcome.done);
    QVERIFY(!currentOutcome.error);
    QCOMPARE(rabbit().consumerSetups(), 1);

    // The old listener stopped: its queue went with its connection.
    QVERIFY(rabbit().consumer()->queue() != oldQueue);
    QTRY_COMPARE(passiveDeclare(oldQueue), 404);
    QCOMPARE(passiveDeclare(rabbit().consumer()->queue()), 405);

    // The new session starts its age rule afresh: its order, stamped now, is not stale.
    QVERIFY(!rabbit().prevCreatedAt());
    publish(contextMessage(QStringLiteral("new session")));
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(), QStringLiteral("new session"),
                              10000);
    QCOMPARE(health().ignoredByReason().value(ServiceRabbit::kReasonStale), 0);
}

GS_TEST_MAIN(TestServiceRabbitBroker)
#include "tst_ServiceRabbitBroker.moc"
