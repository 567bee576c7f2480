// The message listener against the real broker: a context published the way the plug-in
// publishes it becomes the current one; a connection closed by the broker is followed by
// consuming again with exactly one consumer and one subscribe that fetches the current context.
#include "AmqpConsumer.h"
#include "AmqpRawConnection.h"
#include "AmqpTestBroker.h"
#include "AmqpTestProxy.h"
#include "AmqpTopology.h"
#include "FakeHttpServer.h"
#include "FakeTerminalsService.h"
#include "LinkTestEnvironment.h"
#include "RestTestSupport.h"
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

private:
    ServiceRabbit &rabbit() { return di<ServiceRabbit>(); }
    ServiceConnectionHealth &health() { return di<ServiceConnectionHealth>(); }
    QString exchange() const
    {
        return AmqpTopology::exchangeName(di<ServiceTerminals>().terminalId(),
                                          QStringLiteral("guest-screen-app"));
    }
    static RabbitMQConfig brokerConfig();
    void startListening();
    void publish(const QByteArray &body);
    QByteArray contextMessage(const QString &marker,
                              const QString &terminalId = LinkTestEnvironment::kPluginTerminalId);
    // Queues bound to our exchange, and the consumers on them (rabbitmqctl).
    QStringList boundQueues() const;
    int consumersOn(const QStringList &queues) const;
    int closeOurConnections() const;

    QString m_connectionName;
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<FakeTerminalsService> m_stub;
    std::unique_ptr<LinkTestEnvironment> m_env;
    std::unique_ptr<AmqpRawConnection> m_publisher;
};

void TestServiceRabbitBroker::initTestCase()
{
    AmqpRawConnection probe;
    if (!probe.open(AmqpTestBroker::host(), AmqpTestBroker::port())) {
        if (qEnvironmentVariable("GS_SKIP_BROKER") == QLatin1String("1"))
            QSKIP("no broker (GS_SKIP_BROKER=1)");
        QFAIL(qPrintable(QStringLiteral("no broker at %1:%2: %3")
                             .arg(AmqpTestBroker::host())
                             .arg(AmqpTestBroker::port())
                             .arg(probe.lastError())));
    }
}

void TestServiceRabbitBroker::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->start());
    m_stub = std::make_unique<FakeTerminalsService>(*m_server);
    m_env = std::make_unique<LinkTestEnvironment>(m_stub->baseUrl());
    // Messages are stamped by the wall clock here.
    UtilsClock::setSource({});
    di<ServiceDevice>().init();
    LinkTestEnvironment::initTerminals(di<ServiceTerminals>());
    LinkTestEnvironment::setPayload();

    // A name of our own, so that the broker-side checks find this test's connection only.
    m_connectionName = AmqpTestBroker::uniqueName(QStringLiteral("guest-screen-app-test"));
    const QString name = m_connectionName;
    rabbit().setSettingsAdjuster([name](AmqpConnectionSettings &settings) {
        settings.connectionName = name;
        settings.attemptDelayMs = 200;
        settings.socketTimeoutMs = 2000;
        settings.handshakeTimeoutMs = 3000;
        settings.rpcTimeoutMs = 5000;
    });

    m_publisher = std::make_unique<AmqpRawConnection>();
    QVERIFY2(m_publisher->open(AmqpTestBroker::host(), AmqpTestBroker::port()),
             qPrintable(m_publisher->lastError()));
}

void TestServiceRabbitBroker::cleanup()
{
    m_publisher.reset();
    m_env.reset();
    m_stub.reset();
    m_server.reset();
}

RabbitMQConfig TestServiceRabbitBroker::brokerConfig()
{
    RabbitMQConfig config;
    config.user = QStringLiteral("guest");
    config.password = QStringLiteral("guest");
    config.vhost = QStringLiteral("/");
    config.host = AmqpTestBroker::host();
    config.port = QString::number(AmqpTestBroker::port());
    return config;
}

void TestServiceRabbitBroker::startListening()
{
    const auto outcome = await(rabbit().startListen(brokerConfig()), 30000);
    QVERIFY2(outcome.done, "startListen did not finish");
    QVERIFY(!outcome.error);
    QVERIFY(rabbit().isConnected());
    QCOMPARE(rabbit().consumerSetups(), 1);
}

void TestServiceRabbitBroker::publish(const QByteArray &body)
{
    QVERIFY2(m_publisher->publish(exchange(), exchange(), body),
             qPrintable(m_publisher->lastError()));
}

QByteArray TestServiceRabbitBroker::contextMessage(const QString &marker, const QString &terminalId)
{
    return LinkTestEnvironment::contextMessage(
        di<ServiceTerminals>().terminalId(), LinkTestEnvironment::context(marker, terminalId),
        LinkTestEnvironment::localIso(UtilsClock::nowMicros()));
}

QStringList TestServiceRabbitBroker::boundQueues() const
{
    QStringList queues;
    const QJsonArray rows
        = AmqpTestBroker::list(QStringLiteral("bindings"),
                               { QStringLiteral("source_name"), QStringLiteral("destination_name"),
                                 QStringLiteral("routing_key") });
    for (const QJsonValue &row : rows) {
        const QJsonObject object = row.toObject();
        if (object.value(QStringLiteral("source_name")).toString() == exchange()
            && object.value(QStringLiteral("routing_key")).toString() == exchange())
            queues << object.value(QStringLiteral("destination_name")).toString();
    }
    return queues;
}

int TestServiceRabbitBroker::consumersOn(const QStringList &queues) const
{
    int count = 0;
    const QJsonArray rows
        = AmqpTestBroker::list(QStringLiteral("consumers"), { QStringLiteral("queue_name") });
    for (const QJsonValue &row : rows) {
        if (queues.contains(row.toObject().value(QStringLiteral("queue_name")).toString()))
            ++count;
    }
    return count;
}

int TestServiceRabbitBroker::closeOurConnections() const
{
    // The manager puts a random prefix and "_" before the configured name. The JSON listing
    // finds our connections by that name; close_connection wants the pid in its text form.
    QStringList names;
    const QJsonArray rows
        = AmqpTestBroker::list(QStringLiteral("connections"),
                               { QStringLiteral("name"), QStringLiteral("client_properties") });
    for (const QJsonValue &row : rows) {
        const QJsonObject object = row.toObject();
        for (const QJsonValue &property :
             object.value(QStringLiteral("client_properties")).toArray()) {
            const QJsonArray triple = property.toArray();
            if (triple.size() == 3 && triple.at(0).toString() == QLatin1String("connection_name")
                && triple.at(2).toString().endsWith(QLatin1Char('_') + m_connectionName))
                names << object.value(QStringLiteral("name")).toString();
        }
    }
    QString listing;
    if (names.isEmpty()
        || !AmqpTestBroker::ctl({ QStringLiteral("list_connections"), QStringLiteral("pid"),
                                  QStringLiteral("name"), QStringLiteral("--silent") },
                                &listing))
        return 0;
    int closed = 0;
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0 || !names.contains(line.mid(tab + 1).trimmed()))
            continue;
        if (AmqpTestBroker::ctl({ QStringLiteral("close_connection"), line.left(tab).trimmed(),
                                  QStringLiteral("closed by test") }))
            ++closed;
    }
    return closed;
}

void TestServiceRabbitBroker::publishedContextBecomesCurrent()
{
    startListening();
    // The first set-up fetches nothing: the start flow subscribes by itself.
    QCOMPARE(m_stub->taskRequests().size(), 0);
    QCOMPARE(health().rabbitConnections(), 1);

    publish(contextMessage(QStringLiteral("from another POS"), QStringLiteral("pos-other")));
    publish(contextMessage(QStringLiteral("live")));
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(), QStringLiteral("live"), 10000);
    QCOMPARE(health().rabbitMessages(), 2);
    QCOMPARE(health().contextUpdates(), 1);
    QCOMPARE(health().ignoredByReason().toText(),
             ServiceRabbit::kReasonPayloadTerminal + QStringLiteral(":1"));
    QCOMPARE(di<ServiceAppContext>().context()->order->id, QStringLiteral("order-live"));

    if (AmqpTestBroker::ctlAvailable()) {
        // One private queue bound to our exchange with its name as the key, one consumer.
        const QStringList queues = boundQueues();
        QCOMPARE(queues.size(), 1);
        QCOMPARE(consumersOn(queues), 1);
    }
}

void TestServiceRabbitBroker::reconnectConsumesAgainAndResyncs()
{
    if (!AmqpTestBroker::ctlAvailable())
        QSKIP("rabbitmqctl not available");
    startListening();
    m_stub->setTaskResult(LinkTestEnvironment::context(QStringLiteral("resync")));
    const QStringList queuesBefore = boundQueues();
    QCOMPARE(queuesBefore.size(), 1);

    QCOMPARE(closeOurConnections(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_env->countContaining(QStringLiteral("Отключено от AMQP сервера.")) > 0, 15000);
    QVERIFY(m_env->countContaining(QStringLiteral("An error occurred: ")) > 0);

    // Reconnected after 1.5 s, set up again 2 s later, then one subscribe for the context.
    QTRY_COMPARE_WITH_TIMEOUT(rabbit().consumerSetups(), 2, 20000);
    QVERIFY(rabbit().isConnected());
    QTRY_COMPARE_WITH_TIMEOUT(m_stub->taskRequests().size(), 1, 10000);
    QTRY_COMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("resync"));
    QVERIFY(m_env->hasLine(QStringLiteral("sendSubscribe[переподключение] старт "
                                          "terminalIdПлагина[pos-terminal-7] "
                                          "componentПлагина[iiko-plugin] terminalIdЛокальный[")
                           + di<ServiceTerminals>().terminalId() + QLatin1Char(']')));
    QCOMPARE(health().subscribeSuccessBySource().toText(), QStringLiteral("переподключение:1"));

    // Exactly one consumer, on a new queue.
    QStringList queues;
    QTRY_VERIFY_WITH_TIMEOUT((queues = boundQueues()).size() == 1, 10000);
    QVERIFY(queues != queuesBefore);
    QCOMPARE(consumersOn(queues), 1);

    // A new context arrives once.
    const int updates = health().contextUpdates();
    publish(contextMessage(QStringLiteral("after reconnect")));
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(),
                              QStringLiteral("after reconnect"), 10000);
    QTest::qWait(300);
    QCOMPARE(health().contextUpdates(), updates + 1);
    QCOMPARE(m_stub->taskRequests().size(), 1);
}

void TestServiceRabbitBroker::deletedQueueIsConsumedAgainWithResync()
{
    if (!AmqpTestBroker::ctlAvailable())
        QSKIP("rabbitmqctl not available");
    startListening();
    m_stub->setTaskResult(LinkTestEnvironment::context(QStringLiteral("resync")));
    const QStringList queuesBefore = boundQueues();
    QCOMPARE(queuesBefore.size(), 1);

    // Someone deletes the queue on the broker: the consumer is cancelled, not the connection.
    QVERIFY(AmqpTestBroker::ctl({ QStringLiteral("delete_queue"), queuesBefore.first() }));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_env->countContaining(QStringLiteral("Rabbit consumer потерян, переподключение")) == 1,
        15000);
    QTRY_COMPARE_WITH_TIMEOUT(rabbit().consumerSetups(), 2, 20000);
    QVERIFY(rabbit().isConnected());
    QTRY_COMPARE_WITH_TIMEOUT(m_stub->taskRequests().size(), 1, 10000);
    QTRY_COMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("resync"));

    QStringList queues;
    QTRY_VERIFY_WITH_TIMEOUT((queues = boundQueues()).size() == 1, 10000);
    QVERIFY(queues != queuesBefore);
    QCOMPARE(consumersOn(queues), 1);
    publish(contextMessage(QStringLiteral("after the queue came back")));
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(),
                              QStringLiteral("after the queue came back"), 10000);
}

void TestServiceRabbitBroker::brokerDownAtStartResyncsOnceItIsUp()
{
    AmqpTestProxy proxy(AmqpTestBroker::host(), AmqpTestBroker::port());
    proxy.setMode(AmqpTestProxy::Mode::HangUp);
    const QString name = m_connectionName;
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
    m_stub->setTaskResult(LinkTestEnvironment::context(QStringLiteral("missed while down")));

    // The broker is down at start: the start fails, the manager keeps trying.
    const auto outcome = await(rabbit().startListen(brokerConfig()), 30000);
    QVERIFY(outcome.done);
    QVERIFY(outcome.error);
    QCOMPARE(rabbit().consumerSetups(), 0);

    // It comes up: the first set-up is also the one that fetches what was missed.
    proxy.setMode(AmqpTestProxy::Mode::Forward);
    QTRY_COMPARE_WITH_TIMEOUT(rabbit().consumerSetups(), 1, 20000);
    QVERIFY(rabbit().isConnected());
    QTRY_COMPARE_WITH_TIMEOUT(m_stub->taskRequests().size(), 1, 10000);
    QTRY_COMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("missed while down"));
    QCOMPARE(health().subscribeSuccessBySource().toText(), QStringLiteral("переподключение:1"));
    // And keeps the session alive from then on.
    QTRY_VERIFY(di<ServiceTerminals>().isSubscriptionTimerActive());

    publish(contextMessage(QStringLiteral("live after the outage")));
    QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(),
                              QStringLiteral("live after the outage"), 10000);
}

GS_TEST_MAIN(TestServiceRabbitBroker)
#include "tst_ServiceRabbitBroker.moc"
