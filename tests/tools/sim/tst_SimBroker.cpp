// The simulator against the real RabbitMQ, with the guest screen's own terminal link on the
// other side: ServiceTerminals connects through the simulator's terminals service, ServiceRabbit
// listens where the connect reply sends it (the simulator's relay), and the simulator's
// context and configuration steps arrive through the listener's filters. A broker outage cuts
// the link and the listener comes back by itself.
#include "AmqpTestBroker.h"
#include "AmqpTopology.h"
#include "AuthRestClient.h"
#include "LinkTestEnvironment.h"
#include "RabbitMessage.h"
#include "RestTestSupport.h"
#include "SimOptions.h"
#include "SimPlayer.h"
#include "SimPublisher.h"
#include "SimServer.h"
#include "TestAuthProvider.h"
#include "TestErrorPresenter.h"
#include "TestMain.h"
#include "TestSubscriptionErrorPresenter.h"

#include <QTest>

using RestTestSupport::await;

namespace {

const QString kPassword = QStringLiteral("pw-for-the-sim-123");

// The plug-in terminal of LinkTestEnvironment; long waits, moved on by skipWait().
QByteArray fixtureScenario()
{
    return "{ "
           "\"name\": \"broker-fixture\", "
           "\"terminal\": {\"terminalId\": \"pos-terminal-7\", \"componentName\": "
           "\"iiko-plugin\"}, "
           "\"codes\": [\"1\"], "
           "\"session\": {\"sessionTimeoutMinutes\": 240, \"settingsPin\": \"1111\"}, "
           "\"steps\": [ "
           "{\"label\": \"first\", \"context\": {\"greetingText\": \"first\", \"orderOpened\": "
           "true, "
           "\"order\": {\"id\": \"o-1\", \"number\": \"1\"}}, \"wait\": 3600}, "
           "{\"label\": \"second\", \"patch\": {\"greetingText\": \"second\"}, \"wait\": 3600}, "
           "{\"label\": \"pin\", \"config\": {\"settings_pin\": \"2468\", "
           "\"session_timeout_minutes\": 60}, \"wait\": 3600}, "
           "{\"label\": \"down\", \"outage\": 3600, \"wait\": 3600}, "
           "{\"label\": \"after\", \"patch\": {\"greetingText\": \"after outage\"}, \"wait\": "
           "3600} "
           "]}";
}

SimBrokerAccess brokerAccess()
{
    SimBrokerAccess access;
    access.host = AmqpTestBroker::host();
    access.port = AmqpTestBroker::port();
    return access;
}

} // namespace

class TestSimBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (SimPublisher::publishBlocking(brokerAccess(), QStringLiteral("amq.direct"),
                                          QStringLiteral("nobody-listens"), "{}")
                .startsWith(QLatin1String("cannot reach"))) {
            if (qEnvironmentVariable("GS_SKIP_BROKER") == QLatin1String("1"))
                QSKIP("no broker (GS_SKIP_BROKER=1)");
            QFAIL(qPrintable(QStringLiteral("no broker at %1:%2")
                                 .arg(AmqpTestBroker::host())
                                 .arg(AmqpTestBroker::port())));
        }
    }

    // Publishing where nobody listens is reported, not silently lost.
    void publishToAnAbsentScreenIsReported()
    {
        const QString exchange = AmqpTestBroker::uniqueName(QStringLiteral("sim-absent"));
        const QString error
            = SimPublisher::publishBlocking(brokerAccess(), exchange, exchange, "{}");
        QVERIFY2(error.startsWith(QLatin1String("exchange not found")), qPrintable(error));
        const QString unrouted = SimPublisher::publishBlocking(
            brokerAccess(), QStringLiteral("amq.direct"), exchange, "{}");
        QVERIFY2(unrouted.startsWith(QLatin1String("no queue is bound")), qPrintable(unrouted));
        SimBrokerAccess wrong = brokerAccess();
        wrong.password = QStringLiteral("not-the-password");
        const QString refused = SimPublisher::publishBlocking(wrong, exchange, exchange, "{}");
        QVERIFY2(refused.startsWith(QLatin1String("broker login failed")), qPrintable(refused));
        QVERIFY(!refused.contains(QLatin1String("not-the-password")));
    }

    void screenLinkFollowsTheScenario()
    {
        SimServer::Options options;
        options.port = 0;
        options.authPassword = kPassword;
        options.broker = brokerAccess();
        options.brokerProxyPort = 0;
        options.imagesDir = QDir(SimOptions::defaultImagesDir());
        options.startOnConnect = true;
        options.quiet = true;
        SimScenarioSet set;
        set.scenarios << SimScenario::parse(fixtureScenario(), QStringLiteral("fixture.json"));
        SimServer sim(options, set);
        QString startError;
        QVERIFY2(sim.start(&startError), qPrintable(startError));
        QVERIFY(!sim.player().isStarted());
        QStringList publishErrors;
        int delivered = 0;
        connect(&sim, &SimServer::publishFinished, this,
                [&](bool ok, const QString &, const QString &error) {
                    if (ok)
                        ++delivered;
                    else
                        publishErrors << error;
                });

        // Whatever the link leaves queued on the event loop runs before the loop is gone.
        struct DrainEvents
        {
            ~DrainEvents()
            {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
        } drainEvents;
        LinkTestEnvironment env(QUrl(sim.baseUrl() + QStringLiteral("/terminals")));
        UtilsClock::setSource({}); // messages are stamped by the wall clock
        auto provider = std::make_unique<TestAuthProvider>();
        const QUrl authUrl(sim.baseUrl() + QStringLiteral("/auth"));
        provider->newToken = [authUrl](bool) {
            auto client = std::make_shared<AuthRestClient>(authUrl);
            return client
                ->getToken(kPassword, QStringLiteral("master"), QStringLiteral("guest-screen-app"))
                .map([client](const AuthData &data) { return data; });
        };
        TestAuthProvider *auth = provider.get();
        // The listener goes first on every way out, while the relay it talks through still runs.
        struct StopListening
        {
            ~StopListening()
            {
                if (Registry::instance().isRegistered<ServiceRabbit>())
                    di<ServiceRabbit>().dispose();
            }
        } stopListening;
        Registry::instance().registerSingleton<AuthProvider>(std::move(provider));
        Registry::instance().registerSingleton<ErrorPresenter>(
            std::make_unique<TestErrorPresenter>());
        Registry::instance().registerSingleton<SubscriptionErrorPresenter>(
            std::make_unique<TestSubscriptionErrorPresenter>());
        QVERIFY(await(auth->getNewToken(false)).value);
        di<ServiceDevice>().init();
        LinkTestEnvironment::initTerminals(di<ServiceTerminals>());
        LinkTestEnvironment::setPayload();
        const QString name = AmqpTestBroker::uniqueName(QStringLiteral("sim-test"));
        di<ServiceRabbit>().setSettingsAdjuster([name](AmqpConnectionSettings &settings) {
            settings.connectionName = name;
            settings.attemptDelayMs = 50;
            settings.socketTimeoutMs = 2000;
            settings.handshakeTimeoutMs = 3000;
            settings.rpcTimeoutMs = 5000;
        });
        // Short waits between an opened channel and the set-up, and before a reconnect.
        di<ServiceRabbit>().setChannelSetupDelay(std::chrono::milliseconds(50));
        AmqpServiceTimings timings;
        timings.reconnectDelayMs = 100;
        timings.seriesPauseMs = 500;
        di<ServiceRabbit>().setManagerTimings(timings);

        // Connect: the simulator learns the screen, starts its timeline, and the listener
        // consumes through the relay.
        const auto connected = await(di<ServiceTerminals>().sendConnect(false), 30000);
        QVERIFY2(connected.value, "connect through the simulator failed");
        QCOMPARE(connected.value->rabbitMqConfig.port, QString::number(sim.brokerProxyPort()));
        QVERIFY(sim.player().isStarted());
        QCOMPARE(sim.screens(), QStringList({ di<ServiceTerminals>().terminalId() }));
        QVERIFY(di<ServiceRabbit>().isConnected());
        // The timeline's first context went out while the screen was still setting up: the
        // simulator says so instead of losing it silently.
        QTRY_COMPARE(publishErrors.size() + delivered, 1);
        if (!publishErrors.isEmpty())
            QVERIFY2(publishErrors.first().startsWith(QLatin1String("exchange not found")),
                     qPrintable(publishErrors.first()));
        publishErrors.clear();
        delivered = 0;

        // The first subscribe brings the context published before the screen listened.
        const auto subscribed = await(di<ServiceTerminals>().sendSubscribe(), 10000);
        QVERIFY(subscribed.value && *subscribed.value);
        QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("first"));

        // A context step arrives through the broker and passes every filter.
        sim.player().skipWait();
        QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(), QStringLiteral("second"),
                                  10000);
        QVERIFY2(publishErrors.isEmpty(), qPrintable(publishErrors.join(QLatin1Char('\n'))));
        QCOMPARE(delivered, 1);
        QCOMPARE(di<ServiceConnectionHealth>().ignoredByReason().toText(), QStringLiteral("-"));
        QCOMPARE(di<ServiceAppContext>().context()->order->id, QStringLiteral("o-1"));

        // A configuration step changes the PIN at once.
        sim.player().skipWait();
        QTRY_COMPARE_WITH_TIMEOUT(di<ServiceTerminals>().getSettingsPin(), QStringLiteral("2468"),
                                  10000);

        // The outage cuts the relayed connection; the listener notices.
        sim.player().skipWait();
        QTRY_VERIFY(sim.player().inOutage());
        QTRY_VERIFY_WITH_TIMEOUT(!di<ServiceRabbit>().isConnected(), 15000);
        const int setups = di<ServiceRabbit>().consumerSetups();

        // After it, the listener is back by itself and the next context arrives.
        sim.player().skipWait();
        QTRY_VERIFY(!sim.player().inOutage());
        QTRY_VERIFY_WITH_TIMEOUT(di<ServiceRabbit>().consumerSetups() > setups
                                     && di<ServiceRabbit>().isConnected(),
                                 30000);
        sim.player().skipWait();
        QTRY_COMPARE(sim.player().currentStep()->label, QStringLiteral("after"));
        QTRY_COMPARE_WITH_TIMEOUT(LinkTestEnvironment::currentMarker(),
                                  QStringLiteral("after outage"), 10000);
        QVERIFY2(publishErrors.isEmpty(), qPrintable(publishErrors.join(QLatin1Char('\n'))));

        // The listener's broker connection ran through the relay the whole time.
        const QJsonObject broker = sim.state().value(QStringLiteral("broker")).toObject();
        QVERIFY(broker.value(QStringLiteral("relayConnectionsTotal")).toInt() >= 2);
        QCOMPARE(broker.value(QStringLiteral("relayConnections")).toInt(), 1);
    }
};

GS_TEST_MAIN(TestSimBroker)
#include "tst_SimBroker.moc"
