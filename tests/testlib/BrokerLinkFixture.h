#pragma once

#include "AmqpRawConnection.h"
#include "AmqpTestBroker.h"
#include "AmqpTestProxy.h"
#include "AmqpTopology.h"
#include "FakeHttpServer.h"
#include "FakeTerminalsService.h"
#include "LinkTestEnvironment.h"
#include "RestTestSupport.h"

#include <QTest>
#include <chrono>
#include <functional>
#include <memory>

// The terminal link against the real broker, for one test case: the link services registered
// afresh (LinkTestEnvironment) with the terminals stub behind ServiceTerminals, the real clock
// (the terminal stamps its messages with it), the session initialised and the plug-in payload
// held; the listener goes to the broker through a loopback proxy (so that a test can cut the
// link) with short waits; and a publisher connection of the test's own sends the way the
// plug-in does. Needs the test folders of the link (LinkTestEnvironment) and of the AMQP
// client (the raw connection, the test broker and the proxy) and gs_fakes.
class BrokerLinkFixture
{
public:
    // The listener's waits, shortened; `adjust` changes the settings further, last.
    struct Options
    {
        QString connectionPrefix = QStringLiteral("guest-screen-app-test");
        int connectionAttempts = 0; // 0: the program's
        int attemptDelayMs = 50;
        int socketTimeoutMs = 2000;
        int handshakeTimeoutMs = 3000;
        int rpcTimeoutMs = 5000;
        int heartbeatSeconds = 0; // 0: the program's
        int reconnectDelayMs = 100;
        int seriesPauseMs = 300;
        std::chrono::milliseconds channelSetupDelay = std::chrono::milliseconds(50);
        std::function<void(AmqpConnectionSettings &)> adjust;
    };

    // An empty text when the broker answers; else why not, for QSKIP or QFAIL.
    static QString unreachable() { return AmqpTestBroker::unreachable(); }

    // The access a connect reply would carry for the test broker.
    static RabbitMQConfig brokerConfig() { return AmqpTestBroker::rabbitConfig(); }

    BrokerLinkFixture()
        : BrokerLinkFixture(Options())
    {
    }
    explicit BrokerLinkFixture(Options options)
    {
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->start());
        m_terminals = std::make_unique<FakeTerminalsService>(*m_server);
        m_env = std::make_unique<LinkTestEnvironment>(m_terminals->baseUrl());
        UtilsClock::setSource({});
        di<ServiceDevice>().init();
        LinkTestEnvironment::initTerminals(di<ServiceTerminals>());
        LinkTestEnvironment::setPayload();

        m_proxy = std::make_unique<AmqpTestProxy>(AmqpTestBroker::host(), AmqpTestBroker::port());
        m_connectionName = AmqpTestBroker::uniqueName(options.connectionPrefix);
        const QString name = m_connectionName;
        const int port = m_proxy->port();
        ServiceRabbit &rabbit = di<ServiceRabbit>();
        rabbit.setSettingsAdjuster([name, port, options](AmqpConnectionSettings &settings) {
            settings.connectionName = name;
            settings.port = port;
            if (options.connectionAttempts > 0)
                settings.connectionAttempts = options.connectionAttempts;
            settings.attemptDelayMs = options.attemptDelayMs;
            settings.socketTimeoutMs = options.socketTimeoutMs;
            settings.handshakeTimeoutMs = options.handshakeTimeoutMs;
            settings.rpcTimeoutMs = options.rpcTimeoutMs;
            if (options.heartbeatSeconds > 0)
                settings.heartbeatSeconds = options.heartbeatSeconds;
            if (options.adjust)
                options.adjust(settings);
        });
        rabbit.setChannelSetupDelay(options.channelSetupDelay);
        AmqpServiceTimings timings;
        timings.reconnectDelayMs = options.reconnectDelayMs;
        timings.seriesPauseMs = options.seriesPauseMs;
        rabbit.setManagerTimings(timings);

        m_publisher = std::make_unique<AmqpRawConnection>();
        QVERIFY2(m_publisher->open(AmqpTestBroker::host(), AmqpTestBroker::port()),
                 qPrintable(m_publisher->lastError()));
    }

    ~BrokerLinkFixture()
    {
        m_publisher.reset();
        m_env.reset();
        m_proxy.reset();
        m_terminals.reset();
        m_server.reset();
    }

    BrokerLinkFixture(const BrokerLinkFixture &) = delete;
    BrokerLinkFixture &operator=(const BrokerLinkFixture &) = delete;

    LinkTestEnvironment &env() { return *m_env; }
    FakeTerminalsService &terminals() { return *m_terminals; }
    AmqpTestProxy &proxy() { return *m_proxy; }
    AmqpRawConnection &publisher() { return *m_publisher; }
    const QString &connectionName() const { return m_connectionName; }

    // This guest screen's exchange (also the routing key).
    static QString exchange()
    {
        return AmqpTopology::exchangeName(di<ServiceTerminals>().terminalId(),
                                          ServiceRabbit::kComponentKey);
    }
    // startListen with the session's own hand-over, awaited.
    static RestTestSupport::Outcome<bool> startListening(int timeoutMs = 30000)
    {
        return RestTestSupport::await(
            di<ServiceRabbit>().startListen(brokerConfig(), di<ServiceTerminals>().rabbitSession()),
            timeoutMs);
    }
    // A fresh publisher connection (a refused publish closes the channel of the old one).
    bool reopenPublisher()
    {
        m_publisher = std::make_unique<AmqpRawConnection>();
        return m_publisher->open(AmqpTestBroker::host(), AmqpTestBroker::port());
    }
    // Publishes to this screen's exchange from the publisher connection.
    bool publish(const QByteArray &body)
    {
        return m_publisher->publish(exchange(), exchange(), body);
    }
    // The envelope the plug-in publishes for this context, addressed to this screen.
    static QByteArray contextMessage(const QJsonObject &context, qint64 createdAtMicros)
    {
        return LinkTestEnvironment::contextMessage(di<ServiceTerminals>().terminalId(), context,
                                                   LinkTestEnvironment::localIso(createdAtMicros));
    }

private:
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<FakeTerminalsService> m_terminals;
    std::unique_ptr<LinkTestEnvironment> m_env;
    std::unique_ptr<AmqpTestProxy> m_proxy;
    std::unique_ptr<AmqpRawConnection> m_publisher;
    QString m_connectionName;
};
