// The connection manager: its process-wide state, the reconnect series with its budget and
// pause, and recovery against a real RabbitMQ (GS_AMQP_HOST/GS_AMQP_PORT, default
// 127.0.0.1:5672).
#include "AmqpChannel.h"
#include "AmqpClient.h"
#include "AmqpConsumer.h"
#include "AmqpLogCapture.h"
#include "AmqpRawConnection.h"
#include "AmqpService.h"
#include "AmqpTestBroker.h"
#include "AmqpTestProxy.h"
#include "AmqpTopology.h"
#include "AmqpWorker.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <QtTest>
#include <optional>

namespace {

// Upper limit for a wait, not a delay: the QTRY macros go on as soon as their condition holds.
constexpr int kWaitMs = 15000;
const QString kComponent = QStringLiteral("guest-screen-app");

// What the three callbacks saw; like the message listener, it sets up the guest screen's
// consumer on the manager's channel after every connect.
struct Listener
{
    int connected = 0;
    int disconnected = 0;
    QList<AmqpError> errors;
    // Holding the consumers keeps a closed one alive, so a test can still ask the first for its
    // queue name and isActive() after a reconnect.
    QList<std::shared_ptr<AmqpConsumer>> consumers;
    QList<QByteArray> bodies;
    // Stays empty unless AmqpTopology::setUp reports a failure.
    std::optional<AmqpError> setUpError;
};

// Installs the three callbacks and returns the only strong reference to what they record. With an
// empty exchange they just count connects, disconnects and errors; with a name, each connect also
// sets up a consumer, so consumers.size() tells how many times set-up has completed.
std::shared_ptr<Listener> installListener(const QString &exchange = QString())
{
    auto listener = std::make_shared<Listener>();
    // The callbacks live in process-wide state and can outlast the test function that owns the
    // listener. With a weak pointer a late call finds nothing and returns instead of writing to a
    // finished test.
    const std::weak_ptr<Listener> weak = listener;
    AmqpService::setOnConnected([weak, exchange] {
        const auto l = weak.lock();
        if (!l)
            return;
        ++l->connected;
        if (exchange.isEmpty())
            return;
        // Runs inside the connected callback, when channel() already returns the new connection's
        // channel. Consumers belong to a channel, so this has to be repeated after each reconnect.
        AmqpTopology::setUp(
            AmqpService::channel(), exchange, {},
            [weak](const std::shared_ptr<AmqpConsumer> &consumer) {
                const auto m = weak.lock();
                if (!m)
                    return;
                m->consumers.append(consumer);
                // The consumer is sender and context at once, so the connection ends with it and
                // the lambda needs no disconnect.
                QObject::connect(consumer.get(), &AmqpConsumer::messageReceived, consumer.get(),
                                 [weak](const AmqpMessage &message) {
                                     if (const auto n = weak.lock())
                                         n->bodies.append(message.body);
                                 });
            },
            [weak](const AmqpError &error) {
                if (const auto m = weak.lock())
                    m->setUpError = error;
            });
    });
    AmqpService::setOnDisconnected([weak] {
        if (const auto l = weak.lock())
            ++l->disconnected;
    });
    AmqpService::setOnError([weak](const AmqpError &error) {
        if (const auto l = weak.lock())
            l->errors.append(error);
    });
    return listener;
}

QString newExchangeName()
{
    return AmqpTestBroker::newExchangeName(kComponent);
}

// The expected log line for a connect request. attempt and budget are the values at the moment of
// the request: 0 and 5 for the first, 1 and 4 after one failure. Callers mostly compare whole
// lines, so the text has to match to the character.
QString requestedLine(int clientHash, int attempt, int budget)
{
    return QStringLiteral(" [*] AMQP запрошено подключение client[%1] reconnectAttempt[%2] "
                          "оставшийсяБюджет[%3]")
        .arg(clientHash)
        .arg(attempt)
        .arg(budget);
}

// The expected line for a scheduled reconnect, with the values after the failure was charged: the
// first failure out of a budget of 5 gives attempt 1, budget 4.
QString attemptLine(int attempt, int budget)
{
    return QStringLiteral(" [*] Попытка переподключения[%1] оставшийсяБюджет[%2]")
        .arg(attempt)
        .arg(budget);
}

// The wording is fixed: the same line is expected when a test shortens seriesPauseMs to 1500.
const QString kSeriesUsedUp = QStringLiteral(" [*] Серия попыток AMQP исчерпана; повтор через "
                                             "1 минуту");
const QString kAlreadyReconnecting = QStringLiteral(" [*] Переподключение уже выполняется, "
                                                    "пропускаем");

// The manager's lines about connecting and reconnecting, in order.
QStringList seriesLines()
{
    // Keeps connect requests, reconnect attempts and the end of a series, and leaves out errors
    // and other AMQP lines, so that a test can compare the course of a series as one list.
    QStringList lines;
    for (const QString &line : AmqpLogCapture::amqpLines()) {
        if (line.startsWith(QStringLiteral(" [*] AMQP запрошено"))
            || line.startsWith(QStringLiteral(" [*] Попытка")) || line == kSeriesUsedUp)
            lines.append(line);
    }
    return lines;
}

// The exchange name serves as the routing key too. A failed QVERIFY2 leaves this helper only: the
// test is marked as failed, but the caller runs on.
void publish(const QString &exchange, const QByteArray &body)
{
    const QString error = AmqpTestBroker::publish(exchange, exchange, body);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// A passive declare of the queue from a connection of the test's own: 404 when it is gone,
// 405 when it is there and exclusive to another connection.
int passiveDeclare(const QString &queue)
{
    // Each call opens a connection of its own, so the answer does not come from the manager's
    // side. -1 means no connection could be opened and cannot be mistaken for a reply code.
    AmqpRawConnection raw;
    if (!raw.open(AmqpTestBroker::host(), AmqpTestBroker::port()))
        return -1;
    return raw.declareQueuePassive(queue);
}

// Only the two waits are changed; the jitter keeps its default of 0, so the waits are exact. 60000
// is used where a wait must not run out during a test.
AmqpServiceTimings fastTimings(int reconnectDelayMs, int seriesPauseMs)
{
    AmqpServiceTimings timings;
    timings.reconnectDelayMs = reconnectDelayMs;
    timings.seriesPauseMs = seriesPauseMs;
    return timings;
}

} // namespace

// The tests construct AmqpService as a local object but read its state through static functions,
// because client, channel, attempt count and budget are shared by the process. Hence the reset
// after each test, and the tests in which a second manager takes over from the first.
class TestAmqpService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void randomConnectionName();
    void reconnectWait();
    void portFromText_data();
    void portFromText();
    void createStartsOverWithANewNamedClient();
    void connectOpensTheChannel();
    void errorKinds_data();
    void errorKinds();
    void secondErrorWhileReconnectingIsSkipped();
    void refusedConnectionsRunTheBudgetSeries_data();
    void refusedConnectionsRunTheBudgetSeries();
    void successAfterThreeFailuresRestoresTheBudget();
    void delayedReconnectActsOnTheCurrentClient();
    void brokerClosingTheConnectionLeavesOneConsumer();
    void brokerOutageAndReturn();
};

void TestAmqpService::initTestCase()
{
    // The capture has to be in place before the first test, as most of them check log lines. When
    // the broker cannot be reached, failing here makes QtTest skip all test functions instead of
    // letting each run into its timeouts.
    AmqpLogCapture::install();
    const QString unreachable = AmqpTestBroker::unreachable();
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable));
}

void TestAmqpService::init()
{
    // Tests count lines and compare whole series, so lines of the previous test must not remain.
    AmqpLogCapture::clear();
}

void TestAmqpService::cleanup()
{
    // Runs after the test's local managers are destroyed, also when the test failed. Workers end
    // asynchronously; waiting until none is left keeps one test's worker from reporting into the
    // next.
    AmqpService::resetState();
    QTRY_COMPARE_WITH_TIMEOUT(AmqpWorker::liveCount(), 0, kWaitMs);
}

void TestAmqpService::randomConnectionName()
{
    const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{8}_guest-screen-app$"));
    QSet<QString> names;
    for (int i = 0; i < 50; ++i) {
        const QString name = AmqpService::randomConnectionName(kComponent);
        QVERIFY2(form.match(name).hasMatch(), qPrintable(name));
        names.insert(name);
    }
    // Eight characters out of 62 allow about 2 x 10^14 prefixes, so a repeat among 50 names points
    // to a broken generator rather than to chance.
    QCOMPARE(names.size(), 50);
}

void TestAmqpService::reconnectWait()
{
    // The program's wait is fixed: every screen dropped by one broker restart retries in step.
    const AmqpServiceTimings program;
    // Default-constructed timings are what the program runs with; this pins both the delay of 1500
    // ms and the missing jitter.
    QCOMPARE(program.reconnectJitterMs, 0);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(AmqpService::reconnectWaitMs(program), 1500);
    // With a jitter the waits spread over [delay, delay + jitter].
    AmqpServiceTimings spread;
    spread.reconnectDelayMs = 1500;
    spread.reconnectJitterMs = 1000;
    QSet<int> waits;
    for (int i = 0; i < 200; ++i) {
        const int wait = AmqpService::reconnectWaitMs(spread);
        QVERIFY2(wait >= 1500 && wait <= 2500, qPrintable(QString::number(wait)));
        waits.insert(wait);
    }
    // 1001 values are possible, and 200 even draws would hit about 180 of them. More than 50 is
    // thus far from chance failure, yet still catches a jitter that is ignored or nearly constant.
    QVERIFY2(waits.size() > 50, qPrintable(QString::number(waits.size())));
}

void TestAmqpService::portFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("whole number") << "5673" << 5673;
    // 15672 differs from the default, so falling back to 5672 cannot pass for having trimmed the
    // blanks.
    QTest::newRow("blanks around") << " 15672 " << 15672;
    QTest::newRow("empty") << "" << 5672;
    QTest::newRow("not a number") << "amqp" << 5672;
    QTest::newRow("number and text") << "56a" << 5672;
    QTest::newRow("fraction") << "5672.5" << 5672;
    // Zero, a negative number and 70000 are whole numbers but not usable ports (1 to 65535), so
    // they take the default just like text that does not parse.
    QTest::newRow("zero") << "0" << 5672;
    QTest::newRow("negative") << "-5" << 5672;
    QTest::newRow("beyond the port range") << "70000" << 5672;
}

void TestAmqpService::portFromText()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QCOMPARE(AmqpConnectionSettings::portFromText(text), port);
}

void TestAmqpService::createStartsOverWithANewNamedClient()
{
    AmqpConnectionSettings settings = AmqpTestBroker::settings(kComponent);
    settings.port = AmqpTestBroker::deadPort();
    // connect() is not called in this test. The injected error alone moves the state, and the 60 s
    // wait keeps the reconnect from coming in between.
    AmqpService first(settings, fastTimings(60000, 60000));
    const auto firstClient = AmqpService::client();
    QVERIFY(firstClient);
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{8}_guest-screen-app$"))
                .match(firstClient->settings().connectionName)
                .hasMatch());
    // Charges the first manager with one failure, so that there is something to start over from:
    // reconnecting, attempt 1, budget 5 - 1 = 4.
    first._handleError(AmqpError::make(AmqpError::Kind::Connection, QStringLiteral("x"), 320));
    QCOMPARE(AmqpService::isReconnecting(), true);
    QCOMPARE(AmqpService::reconnectAttempt(), 1);
    QCOMPARE(AmqpService::remainingBudget(), 4);

    // Constructing a manager resets the shared state at once, although the first one still exists
    // and has a reconnect pending.
    AmqpService second(settings, fastTimings(60000, 60000));
    QCOMPARE(AmqpService::isReconnecting(), false);
    QCOMPARE(AmqpService::reconnectAttempt(), 0);
    QCOMPARE(AmqpService::remainingBudget(), AmqpService::kBudget);
    // firstClient keeps the old client alive, so the new one cannot have been given the same
    // address and the comparison means something.
    QVERIFY(AmqpService::client() != firstClient);
    // A channel exists only after a successful connect.
    QVERIFY(!AmqpService::channel());
    QVERIFY(AmqpService::client()->settings().connectionName
            != firstClient->settings().connectionName);
    QVERIFY(
        AmqpService::client()->settings().connectionName.endsWith(QLatin1String("_") + kComponent));
}

void TestAmqpService::connectOpensTheChannel()
{
    // Installed before the manager is constructed: the constructor leaves the callbacks in place,
    // and no early event can be missed.
    const auto listener = installListener();
    AmqpService service(AmqpTestBroker::settings(kComponent), fastTimings(50, 500));
    int finished = 0;
    service.connect([&finished] { ++finished; });
    QTRY_COMPARE_WITH_TIMEOUT(listener->connected, 1, kWaitMs);
    // Checked without a further wait: the completion passed to connect() must have run, exactly
    // once, by the time the connected callback has been seen.
    QCOMPARE(finished, 1);
    const auto channel = AmqpService::channel();
    QVERIFY(channel);
    QVERIFY(channel->isOpen());
    QVERIFY(channel->client() == AmqpService::client().get());
    QVERIFY(listener->errors.isEmpty());

    const QStringList lines = AmqpLogCapture::amqpLines();
    // A first connect is logged as attempt 0 with the full budget of 5.
    QVERIFY2(lines.contains(requestedLine(AmqpService::client()->identityHash(), 0, 5)),
             qPrintable(lines.join('\n')));
    // The ANSI sequence for green is part of the logged text and so of the comparison; the hash
    // ties the line to this very channel.
    QVERIFY2(lines.contains(QStringLiteral("\x1b[32m AMQP client Connected channel[%1]")
                                .arg(channel->identityHash())),
             qPrintable(lines.join('\n')));
}

// Six kinds start a reconnect. The last two are reported and logged, but cost no budget and leave
// the connection alone.
void TestAmqpService::errorKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("reconnects");
    QTest::newRow("connection failed") << int(AmqpError::Kind::ConnectionFailed) << true;
    QTest::newRow("connection closed") << int(AmqpError::Kind::Connection) << true;
    QTest::newRow("channel closed") << int(AmqpError::Kind::Channel) << true;
    QTest::newRow("exchange not found") << int(AmqpError::Kind::ExchangeNotFound) << true;
    QTest::newRow("queue not found") << int(AmqpError::Kind::QueueNotFound) << true;
    QTest::newRow("fatal") << int(AmqpError::Kind::Fatal) << true;
    QTest::newRow("heartbeat failed") << int(AmqpError::Kind::HeartbeatFailed) << false;
    QTest::newRow("other") << int(AmqpError::Kind::Other) << false;
}

void TestAmqpService::errorKinds()
{
    QFETCH(int, kind);
    QFETCH(bool, reconnects);
    const auto listener = installListener();
    AmqpConnectionSettings settings = AmqpTestBroker::settings(kComponent);
    settings.port = AmqpTestBroker::deadPort();
    // The reconnect itself never comes within the test.
    AmqpService service(settings, fastTimings(60000, 60000));

    const AmqpError error = AmqpError::make(AmqpError::Kind(kind), QStringLiteral("injected"));
    // Injects the error directly, so no broker takes part. Listener, log and state are checked
    // right after, which requires _handleError to do all that before it returns; only the closing
    // of the client is waited for.
    service._handleError(error);
    QCOMPARE(listener->errors.size(), 1);
    QCOMPARE(int(listener->errors.first().kind), kind);
    QCOMPARE(listener->errors.first().message, QStringLiteral("injected"));
    // The line shows the state from before the error took effect: false and 5, even for kinds that
    // leave the manager reconnecting with a budget of 4.
    QVERIFY(AmqpLogCapture::amqpLines().contains(
        QStringLiteral(" [*] Исключение AMQP %1 идетПереподключение[false] оставшийсяБюджет[5]")
            .arg(error.toString())));
    QCOMPARE(AmqpService::isReconnecting(), reconnects);
    QCOMPARE(AmqpService::reconnectAttempt(), reconnects ? 1 : 0);
    QCOMPARE(AmqpService::remainingBudget(), reconnects ? 4 : 5);
    QCOMPARE(AmqpLogCapture::countContaining(attemptLine(1, 4)), reconnects ? 1 : 0);
    if (reconnects) {
        // The client is closed before the wait, and the listener told.
        QTRY_COMPARE_WITH_TIMEOUT(listener->disconnected, 1, kWaitMs);
    } else {
        QCOMPARE(listener->disconnected, 0);
    }
}

// One lost connection can raise several errors. Each reaches the listener and the log, but only
// the first may start a reconnect; otherwise the budget would drain several times for a single
// loss.
void TestAmqpService::secondErrorWhileReconnectingIsSkipped()
{
    const auto listener = installListener();
    AmqpConnectionSettings settings = AmqpTestBroker::settings(kComponent);
    settings.port = AmqpTestBroker::deadPort();
    AmqpService service(settings, fastTimings(60000, 60000));

    const AmqpError error
        = AmqpError::make(AmqpError::Kind::Connection, QStringLiteral("forced"), 320);
    service._handleError(error);
    service._handleError(error);
    QCOMPARE(listener->errors.size(), 2);
    QCOMPARE(AmqpLogCapture::countContaining(kAlreadyReconnecting), 1);
    QCOMPARE(AmqpService::reconnectAttempt(), 1);
    QCOMPARE(AmqpService::remainingBudget(), 4);
    // The second error finds the first one's state: already reconnecting, with 4 left.
    QVERIFY(AmqpLogCapture::amqpLines().contains(
        QStringLiteral(" [*] Исключение AMQP %1 идетПереподключение[true] оставшийсяБюджет[4]")
            .arg(error.toString())));
}

void TestAmqpService::refusedConnectionsRunTheBudgetSeries_data()
{
    QTest::addColumn<bool>("wrongPassword");
    QTest::addColumn<int>("kind");
    QTest::newRow("wrong password") << true << int(AmqpError::Kind::Fatal);
    QTest::newRow("nothing listens") << false << int(AmqpError::Kind::ConnectionFailed);
}

// Runs a whole series of failing connects: four reconnects, the pause, and the start of the next
// series. Both rows must give the same course, as a refused login is retried just like a port
// where nothing listens.
void TestAmqpService::refusedConnectionsRunTheBudgetSeries()
{
    QFETCH(bool, wrongPassword);
    QFETCH(int, kind);
    const auto listener = installListener();
    // Random, so that finding it in the log at the end could not be a coincidence.
    const QString password = QStringLiteral("secret-") + QUuid::createUuid().toString();
    AmqpConnectionSettings settings = AmqpTestBroker::settings(kComponent);
    // These attempts belong to a single connect request. The budget counts requests, so two
    // attempts in each do not change the expected series.
    settings.connectionAttempts = 2;
    settings.attemptDelayMs = 20;
    if (wrongPassword)
        settings.password = password;
    else
        settings.port = AmqpTestBroker::deadPort();
    // 30 ms makes the series quick; the pause of 1500 ms leaves time for the checks below before
    // the next series resets the budget.
    AmqpService service(settings, fastTimings(30, 1500));
    const int client = AmqpService::client()->identityHash();
    service.connect();

    // Four reconnects, then the pause; errors during the pause are skipped.
    QTRY_VERIFY_WITH_TIMEOUT(seriesLines().contains(kSeriesUsedUp), kWaitMs);
    QCOMPARE(AmqpService::isReconnecting(), true);
    QCOMPARE(AmqpService::remainingBudget(), 0);
    // Failures one to four each close the client for a reconnect. The fifth takes the last of the
    // budget and goes into the pause, with no further disconnect reported so far.
    QCOMPARE(listener->disconnected, 4);
    service._handleError(AmqpError::make(AmqpError::Kind::Fatal, QStringLiteral("late")));
    QCOMPARE(AmqpLogCapture::countContaining(kAlreadyReconnecting), 1);
    // The late error was not charged: the count is still that of the fifth failure.
    QCOMPARE(AmqpService::reconnectAttempt(), 5);

    // After the pause a fresh series starts, the attempt count going on.
    QTRY_VERIFY_WITH_TIMEOUT(seriesLines().contains(attemptLine(6, 4)), kWaitMs);
    // The same client hash runs through the list, as reconnects reuse the client. The pause
    // restores the budget to 5 but not the attempt count, so the next request shows 5 and 5 and
    // its failure 6 and 4. Only a successful connect sets the count back to 0.
    const QStringList expected {
        requestedLine(client, 0, 5),
        attemptLine(1, 4),
        requestedLine(client, 1, 4),
        attemptLine(2, 3),
        requestedLine(client, 2, 3),
        attemptLine(3, 2),
        requestedLine(client, 3, 2),
        attemptLine(4, 1),
        requestedLine(client, 4, 1),
        attemptLine(5, 0),
        kSeriesUsedUp,
        requestedLine(client, 5, 5),
        attemptLine(6, 4),
    };
    // The manager keeps retrying every 30 ms, so more lines may have been added; only the
    // beginning is compared.
    QCOMPARE(seriesLines().mid(0, expected.size()), expected);
    QCOMPARE(listener->connected, 0);
    // Six failed connects, numbered 0 to 5, plus the injected late error make seven; further
    // retries may add to that.
    QVERIFY(listener->errors.size() >= 7);
    QCOMPARE(int(listener->errors.first().kind), kind);
    if (wrongPassword)
        QCOMPARE(listener->errors.first().replyCode, 403);
    // Searches everything captured, not just the AMQP lines, since the password could turn up in
    // any message.
    for (const QString &line : AmqpLogCapture::allLines())
        QVERIFY2(!line.contains(password), qPrintable(line));
}

void TestAmqpService::successAfterThreeFailuresRestoresTheBudget()
{
    const auto listener = installListener();
    AmqpTestProxy proxy(AmqpTestBroker::host(), AmqpTestBroker::port());
    // The first three connections are hung up and the fourth is forwarded. Three failures leave 2
    // of the budget, so the series pause is not reached.
    proxy.hangUpNext(3);
    AmqpConnectionSettings settings = AmqpTestBroker::settings(kComponent);
    settings.port = proxy.port();
    // One attempt per connect makes each hang-up count as one failure. With more, a single connect
    // would use up several hang-ups and fewer than three errors would arrive.
    settings.connectionAttempts = 1;
    AmqpService service(settings, fastTimings(30, 60000));
    const int client = AmqpService::client()->identityHash();
    service.connect();

    QTRY_COMPARE_WITH_TIMEOUT(listener->connected, 1, kWaitMs);
    // The last request went out with attempt 3 and budget 2; success puts both back, so a later
    // loss starts with a full series.
    QCOMPARE(AmqpService::remainingBudget(), 5);
    QCOMPARE(AmqpService::reconnectAttempt(), 0);
    QCOMPARE(AmqpService::isReconnecting(), false);
    QCOMPARE(listener->errors.size(), 3);
    QCOMPARE(listener->disconnected, 3);
    const QStringList expected {
        requestedLine(client, 0, 5), attemptLine(1, 4),           requestedLine(client, 1, 4),
        attemptLine(2, 3),           requestedLine(client, 2, 3), attemptLine(3, 2),
        requestedLine(client, 3, 2),
    };
    // The whole list is compared here, because nothing may follow a successful connect.
    QCOMPARE(seriesLines(), expected);
}

// The reconnect wait started by one manager ends after another has taken over. The delayed step
// must look up the current client when it fires: had it kept the old one, it would go on dialling
// the dead port.
void TestAmqpService::delayedReconnectActsOnTheCurrentClient()
{
    const auto listener = installListener();
    AmqpConnectionSettings deadSettings = AmqpTestBroker::settings(kComponent);
    deadSettings.port = AmqpTestBroker::deadPort();
    AmqpService first(deadSettings, fastTimings(500, 60000));
    const int firstClient = AmqpService::client()->identityHash();
    first._handleError(AmqpError::make(AmqpError::Kind::Fatal, QStringLiteral("lost")));
    // The old client is closed and the 500 ms wait has begun when a new manager takes over.
    QTRY_COMPARE_WITH_TIMEOUT(listener->disconnected, 1, kWaitMs);
    // connect() is not called on this manager, so the connection awaited below can come only from
    // the first manager's wait running out.
    AmqpService second(AmqpTestBroker::settings(kComponent), fastTimings(500, 60000));
    const int secondClient = AmqpService::client()->identityHash();

    QTRY_COMPARE_WITH_TIMEOUT(listener->connected, 1, kWaitMs);
    QCOMPARE(AmqpService::channel()->client(), AmqpService::client().get());
    // Attempt 0 and budget 5 are the second manager's state; the failure charged to the first did
    // not carry over.
    QCOMPARE(AmqpLogCapture::countContaining(requestedLine(secondClient, 0, 5)), 1);
    // The text stops after the hash and so matches a request with any attempt or budget.
    QCOMPARE(AmqpLogCapture::countContaining(
                 QStringLiteral(" [*] AMQP запрошено подключение client[%1]").arg(firstClient)),
             0);
}

void TestAmqpService::brokerClosingTheConnectionLeavesOneConsumer()
{
    AmqpTestProxy proxy(AmqpTestBroker::host(), AmqpTestBroker::port());
    const QString exchange = newExchangeName();
    const auto listener = installListener(exchange);
    AmqpConnectionSettings settings = AmqpTestBroker::settings(kComponent);
    settings.port = proxy.port();
    AmqpService service(settings, fastTimings(100, 60000));
    service.connect();
    // The consumer is reported once set-up is complete. Publishing sooner could lose the message,
    // as no queue would be there to take it.
    QTRY_COMPARE_WITH_TIMEOUT(listener->consumers.size(), 1, kWaitMs);
    publish(exchange, "one");
    QTRY_COMPARE_WITH_TIMEOUT(listener->bodies.size(), 1, kWaitMs);
    const QString firstQueue = listener->consumers.first()->queue();

    // 320 is AMQP's connection-forced code. The close reaches the client as a protocol-level
    // close, not as a dropped socket, which is why the error below has kind Connection and that
    // code.
    proxy.closeAsBroker(320, "CONNECTION_FORCED - closed by test");
    QTRY_COMPARE_WITH_TIMEOUT(listener->consumers.size(), 2, kWaitMs);
    QCOMPARE(listener->connected, 2);
    QCOMPARE(listener->disconnected, 1);
    QVERIFY(!listener->setUpError);
    QCOMPARE(listener->errors.size(), 1);
    QCOMPARE(listener->errors.first().kind, AmqpError::Kind::Connection);
    QCOMPARE(listener->errors.first().replyCode, 320);
    QVERIFY(!listener->consumers.first()->isActive());
    QVERIFY(listener->consumers.last()->isActive());

    publish(exchange, "two");
    QTRY_COMPARE_WITH_TIMEOUT(listener->bodies.size(), 2, kWaitMs);
    QCOMPARE(listener->bodies, (QList<QByteArray> { "one", "two" }));

    // From the broker's side: one connection; the first queue went with the closed one, the
    // new queue is the manager's own.
    QTRY_COMPARE(proxy.openConnections(), 1);
    // Polled, because the broker removes the exclusive queue some time after the connection has
    // closed.
    QTRY_COMPARE(passiveDeclare(firstQueue), 404);
    QCOMPARE(passiveDeclare(listener->consumers.last()->queue()), 405);
    // Checked last, after several broker round trips: a leftover second consumer would have had
    // time to deliver "two" again.
    QCOMPARE(listener->bodies.size(), 2);
}

void TestAmqpService::brokerOutageAndReturn()
{
    AmqpTestProxy proxy(AmqpTestBroker::host(), AmqpTestBroker::port());
    const QString exchange = newExchangeName();
    const auto listener = installListener(exchange);
    AmqpConnectionSettings settings = AmqpTestBroker::settings(kComponent);
    settings.port = proxy.port();
    settings.connectionAttempts = 3;
    // The outage may use up a whole series. A pause of 300 ms, instead of 60 s, lets the manager
    // come back within the test's waits.
    AmqpService service(settings, fastTimings(100, 300));
    service.connect();
    QTRY_COMPARE_WITH_TIMEOUT(listener->consumers.size(), 1, kWaitMs);

    // The broker goes away: the open connection is lost and new ones are refused for a while.
    proxy.setMode(AmqpTestProxy::Mode::HangUp);
    proxy.dropAll();
    QTRY_VERIFY_WITH_TIMEOUT(!listener->errors.isEmpty(), kWaitMs);
    // The exact kind depends on how the loss is noticed, so only its level is checked.
    QVERIFY(listener->errors.first().isConnectionLevel());
    QTRY_VERIFY_WITH_TIMEOUT(proxy.accepted() >= 3, kWaitMs);
    proxy.setMode(AmqpTestProxy::Mode::Forward);

    QTRY_COMPARE_WITH_TIMEOUT(listener->consumers.size(), 2, kWaitMs);
    QVERIFY(listener->consumers.last()->isActive());
    // Receiving this shows that the second consumer is really bound at the broker, beyond
    // reporting itself as active.
    publish(exchange, "after the outage");
    QTRY_COMPARE_WITH_TIMEOUT(listener->bodies.size(), 1, kWaitMs);
    QCOMPARE(listener->bodies.first(), QByteArray("after the outage"));
}

GS_TEST_MAIN(TestAmqpService)
#include "tst_AmqpService.moc"
