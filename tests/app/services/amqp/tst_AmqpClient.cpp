// The broker client against a real RabbitMQ (GS_AMQP_HOST/GS_AMQP_PORT, default
// 127.0.0.1:5672) and against a misbehaving TCP stand-in.
#include "AmqpChannel.h"
#include "AmqpClient.h"
#include "AmqpConsumer.h"
#include "AmqpLogCapture.h"
#include "AmqpRawConnection.h"
#include "AmqpTestBroker.h"
#include "AmqpTestProxy.h"
#include "AmqpTickWatch.h"
#include "AmqpTopology.h"
#include "AmqpWorker.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <chrono>
#include <optional>

namespace {

// Upper limit for the long asynchronous waits below. The QTRY macros return as soon as their
// condition holds, so a large value costs time only when a test is failing anyway.
constexpr int kWaitMs = 15000;
const QString kComponent = QStringLiteral("guest-screen-app");

// Answers are shared with the callbacks, so a late answer never writes into a finished test.
struct ChannelAnswer
{
    // done() turns true for a channel as well as for an error, so a test that has waited for it
    // must still check which of the two it got.
    std::shared_ptr<AmqpChannel> channel;
    std::optional<AmqpError> error;
    bool done() const { return channel || error; }
};

// What the callbacks of setUpConsumer saw, in order of arrival. finished and failure are two
// different ends of the same stream: a clean end sets the first and leaves the second empty, a
// lost connection does the opposite, and the tests check both.
struct ConsumerProbe
{
    bool exchangeDeclared = false;
    std::shared_ptr<AmqpConsumer> consumer;
    std::optional<AmqpError> setUpError;
    QList<AmqpMessage> messages;
    std::optional<AmqpError> failure;
    bool finished = false;
};

// Unlike ChannelAnswer::done(), done here means success alone. A wait has to test done || error,
// otherwise a refused operation is noticed only when the time-out expires.
struct OperationAnswer
{
    bool done = false;
    std::optional<AmqpError> error;
};

// Returns at once with an empty answer; it is filled in later, while the caller runs the event
// loop. Both callbacks hold the answer by shared pointer, so it outlives whichever of the test and
// the client goes first.
std::shared_ptr<ChannelAnswer> askChannel(AmqpClient &client)
{
    auto answer = std::make_shared<ChannelAnswer>();
    client.channel([answer](const std::shared_ptr<AmqpChannel> &c) { answer->channel = c; },
                   [answer](const AmqpError &e) { answer->error = e; });
    return answer;
}

std::shared_ptr<ConsumerProbe> setUpConsumer(const std::shared_ptr<AmqpChannel> &channel,
                                             const QString &exchange)
{
    auto probe = std::make_shared<ConsumerProbe>();
    // The probe owns the consumer, and the consumer's signal connections own their lambdas. Strong
    // captures there would close a cycle and keep both alive for good, so every callback holds the
    // probe weakly and does nothing once the test has let go of it.
    const std::weak_ptr<ConsumerProbe> weak = probe;
    AmqpTopology::setUp(
        channel, exchange,
        [weak] {
            if (const auto p = weak.lock())
                p->exchangeDeclared = true;
        },
        [weak](const std::shared_ptr<AmqpConsumer> &consumer) {
            const auto p = weak.lock();
            if (!p)
                return;
            p->consumer = consumer;
            // Connected in the same callback that hands the consumer over, before control goes
            // back to the event loop. The consumer is its own context object, so these connections
            // end with it.
            QObject::connect(consumer.get(), &AmqpConsumer::messageReceived, consumer.get(),
                             [weak](const AmqpMessage &message) {
                                 if (const auto q = weak.lock())
                                     q->messages.append(message);
                             });
            QObject::connect(consumer.get(), &AmqpConsumer::failed, consumer.get(),
                             [weak](const AmqpError &error) {
                                 if (const auto q = weak.lock())
                                     q->failure = error;
                             });
            QObject::connect(consumer.get(), &AmqpConsumer::finished, consumer.get(), [weak] {
                if (const auto q = weak.lock())
                    q->finished = true;
            });
        },
        [weak](const AmqpError &error) {
            if (const auto p = weak.lock())
                p->setUpError = error;
        });
    return probe;
}

// Collects what reaches the client-wide error signal. Tests compare this list with the errors
// given to a single request, to show that an error is reported in the right place and not in both.
std::shared_ptr<QList<AmqpError>> recordErrors(AmqpClient &client)
{
    auto errors = std::make_shared<QList<AmqpError>>();
    QObject::connect(&client, &AmqpClient::errorOccurred, &client,
                     [errors](const AmqpError &error) { errors->append(error); });
    return errors;
}

QString newExchangeName()
{
    return AmqpTestBroker::newExchangeName(kComponent);
}

// Returns the first matching row, or an empty object when there is none, which callers test with
// isEmpty(). A row without the key, or with a value that is not a string, reads as an empty string
// and so does not match a real name.
QJsonObject rowWhere(const QJsonArray &rows, const QString &key, const QString &value)
{
    for (const QJsonValue &row : rows) {
        if (row.toObject().value(key).toString() == value)
            return row.toObject();
    }
    return {};
}

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 1 is 31,
// but byte 256 is 1 where i * 31 alone would give 0 again. A block that is lost, doubled or
// shifted by 256 bytes therefore changes the comparison.
QByteArray patternBody(int size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        body[i] = char((i * 31 + i / 251) & 0xff); // zero bytes and invalid UTF-8 included
    return body;
}

// For comparison with AmqpMessage::receivedSteadyNs. A steady clock does not jump when the system
// time is set, so a stamp taken between two calls has to lie between their results.
qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Qt Test runs these private slots by name: a slot ending in _data fills the table for the test of
// the same name, which then runs once per row, with init() before and cleanup() after each run.
class TestAmqpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void consumesFromTheGuestScreenExchange();
    void deliversBodiesIntact_data();
    void deliversBodiesIntact();
    void closeThenConnectAgain();
    void connectFailure_data();
    void connectFailure();
    void uiThreadRunsWhileConnecting_data();
    void uiThreadRunsWhileConnecting();
    void errorsAfterHandshakeReachTheListener_data();
    void errorsAfterHandshakeReachTheListener();
    void operationErrorsStayWithTheOperation_data();
    void operationErrorsStayWithTheOperation();
    void destroyingAConnectingClientDoesNotWait();
    void burstWhileTheUiLagsIsBoundedAndKeepsTheNewest();
    void deletedQueueCancelsTheConsumer();
    void brokerToolNamesTheNodeOfTheTestPort();

private:
    // Connects, declares the guest screen topology on a new exchange and starts consuming.
    void consumeOn(AmqpClient &client, const QString &exchange,
                   std::shared_ptr<ChannelAnswer> &answer, std::shared_ptr<ConsumerProbe> &probe);
    // Sends through AmqpTestBroker and not through the client under test, so a fault in the client
    // cannot hide in the sending side.
    void publish(const QString &exchange, const QString &routingKey, const QByteArray &body);
};

void TestAmqpClient::initTestCase()
{
    AmqpLogCapture::install();
    // The answer is a reason in words, empty when the broker can be reached. A failure in
    // initTestCase makes Qt Test skip the tests that follow, so a missing broker gives one clear
    // message instead of a time-out in each test.
    const QString unreachable = AmqpTestBroker::unreachable();
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable));
}

void TestAmqpClient::init()
{
    // connectFailure counts log lines, so lines left by an earlier test or data row would spoil
    // its numbers.
    AmqpLogCapture::clear();
}

// Runs after the test function has returned and its local clients are destroyed. Waiting here
// keeps a worker that is still winding down from running into the next test or data row.
void TestAmqpClient::cleanup()
{
    // Every worker thread ends once its client is gone.
    QTRY_COMPARE_WITH_TIMEOUT(AmqpWorker::liveCount(), 0, kWaitMs);
}

// Works in two asynchronous steps: a channel first, then the topology and consumer on it. The
// QVERIFY macros do a plain return, so the function must be void, hands its results back by
// reference, and on failure leaves only itself. Callers must therefore check
// QTest::currentTestFailed() before they touch answer or probe. They must also keep probe, since
// the callbacks hold it weakly.
void TestAmqpClient::consumeOn(AmqpClient &client, const QString &exchange,
                               std::shared_ptr<ChannelAnswer> &answer,
                               std::shared_ptr<ConsumerProbe> &probe)
{
    answer = askChannel(client);
    QTRY_VERIFY_WITH_TIMEOUT(answer->done(), kWaitMs);
    QVERIFY2(answer->channel, qPrintable(answer->error->toString()));
    probe = setUpConsumer(answer->channel, exchange);
    QTRY_VERIFY_WITH_TIMEOUT(probe->consumer || probe->setUpError, kWaitMs);
    QVERIFY2(probe->consumer, qPrintable(probe->setUpError->toString()));
}

// A failure marks the running test as failed but returns only from this helper; the caller carries
// on with its next line.
void TestAmqpClient::publish(const QString &exchange, const QString &routingKey,
                             const QByteArray &body)
{
    const QString error = AmqpTestBroker::publish(exchange, routingKey, body);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestAmqpClient::consumesFromTheGuestScreenExchange()
{
    const QString name = AmqpTestBroker::uniqueName(QStringLiteral("tst-client"));
    const QString exchange = newExchangeName();
    AmqpClient client(AmqpTestBroker::settings(name));
    const auto errors = recordErrors(client);
    std::shared_ptr<ChannelAnswer> answer;
    std::shared_ptr<ConsumerProbe> probe;
    consumeOn(client, exchange, answer, probe);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(client.isConnected());
    QVERIFY(answer->channel->isOpen());
    QVERIFY(probe->exchangeDeclared);
    // RabbitMQ gives this prefix to queues whose name it makes up itself, so the check shows that
    // the queue was declared without a name.
    QVERIFY2(probe->consumer->queue().startsWith(QLatin1String("amq.gen-")),
             qPrintable(probe->consumer->queue()));

    // Taken before anything is published, so that it is a true lower bound for the time of
    // receipt.
    const qint64 before = steadyNowNs();
    publish(exchange, exchange, "hello");
    // Sent between the two wanted messages on purpose. If the binding let it through, it would
    // arrive before "second" and upset both the count and the body at index 1.
    publish(exchange, QStringLiteral("another-key"), "not for this screen");
    publish(exchange, exchange, "second");
    QTRY_COMPARE_WITH_TIMEOUT(probe->messages.size(), 2, kWaitMs);
    QCOMPARE(probe->messages.at(0).body, QByteArray("hello"));
    QCOMPARE(probe->messages.at(1).body, QByteArray("second"));
    QCOMPARE(probe->messages.at(0).exchange, exchange);
    QCOMPARE(probe->messages.at(0).routingKey, exchange);
    QCOMPARE(probe->messages.at(0).consumerTag, probe->consumer->tag());
    QVERIFY(probe->messages.at(0).receivedSteadyNs >= before);
    QVERIFY(probe->messages.at(0).receivedSteadyNs <= steadyNowNs());
    QVERIFY(errors->isEmpty());

    // The broker takes a second declaration of the exchange only with the same type and flags.
    {
        AmqpRawConnection raw;
        QVERIFY(raw.open(AmqpTestBroker::host(), AmqpTestBroker::port()));
        QCOMPARE(raw.declareExchange(exchange, QStringLiteral("direct"), true, true), 0);
        // 406 is AMQP's precondition-failed, and the broker closes the channel with it. The
        // declaration that must succeed therefore comes first.
        QCOMPARE(raw.declareExchange(exchange, QStringLiteral("direct"), false, true), 406);
    }

    // The queue is the screen's own: another connection may not even look at it.
    {
        AmqpRawConnection raw;
        QVERIFY(raw.open(AmqpTestBroker::host(), AmqpTestBroker::port()));
        // A passive declaration only asks about the queue. 405 (resource locked) says that it
        // exists and belongs to another connection; a queue that had gone would give 404 instead.
        QCOMPARE(raw.declareQueuePassive(probe->consumer->queue()), 405);
    }

    // What the broker made of the connection: the name and the tuning (its own tool tells).
    if (!AmqpTestBroker::ctlAvailable())
        return;
    // The unique name given in the settings is what finds this connection among the others on the
    // broker.
    const QJsonArray connections = AmqpTestBroker::connectionsNamed(name);
    QCOMPARE(connections.size(), 1);
    const QJsonObject connection = connections.at(0).toObject();
    // The frame size the broker settled on with the client; the body sizes in
    // deliversBodiesIntact_data are worked out from this 4096.
    QCOMPARE(connection.value(QStringLiteral("frame_max")).toInt(), 4096);
    QCOMPARE(connection.value(QStringLiteral("timeout")).toInt(), 5);
    QCOMPARE(connection.value(QStringLiteral("auth_mechanism")).toString(),
             QStringLiteral("PLAIN"));
    QCOMPARE(connection.value(QStringLiteral("user")).toString(), QStringLiteral("guest"));

    const QJsonObject queue
        = rowWhere(AmqpTestBroker::list(QStringLiteral("queues"),
                                        { QStringLiteral("name"), QStringLiteral("durable"),
                                          QStringLiteral("auto_delete"),
                                          QStringLiteral("exclusive"), QStringLiteral("consumers"),
                                          QStringLiteral("messages_unacknowledged") }),
                   QStringLiteral("name"), probe->consumer->queue());
    QVERIFY2(!queue.isEmpty(), "the queue is not listed");
    // The fallback is the opposite of the expected value, here and for auto_delete, as is the -1
    // for the unacknowledged count. A field that is missing or of another type then fails the test
    // instead of passing as false or 0.
    QCOMPARE(queue.value(QStringLiteral("durable")).toBool(true), false);
    QCOMPARE(queue.value(QStringLiteral("auto_delete")).toBool(true), false);
    QCOMPARE(queue.value(QStringLiteral("exclusive")).toBool(), true);
    QCOMPARE(queue.value(QStringLiteral("consumers")).toInt(), 1);
    // Automatic acknowledgement: nothing delivered stays unacknowledged.
    QCOMPARE(queue.value(QStringLiteral("messages_unacknowledged")).toInt(-1), 0);
}

void TestAmqpClient::deliversBodiesIntact_data()
{
    QTest::addColumn<QByteArray>("body");
    // AMQP sends no body frame for an empty body, so the message is complete as soon as its header
    // has arrived.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one frame") << patternBody(4000);
    // 4096 bytes per frame minus 8 of framing: the body fills one frame exactly, then spills.
    QTest::newRow("frame boundary") << patternBody(4088);
    // 4088 + 1 bytes need a second body frame that carries a single byte.
    QTest::newRow("one byte over a frame") << patternBody(4089);
    // 1048576 bytes make 256 full frames of 4088 bytes (1046528) and a last one of 2048, so 257
    // frames have to be joined in order.
    QTest::newRow("1 MiB binary") << patternBody(1 << 20);
}

void TestAmqpClient::deliversBodiesIntact()
{
    QFETCH(QByteArray, body);
    const QString exchange = newExchangeName();
    AmqpClient client(AmqpTestBroker::settings(AmqpTestBroker::uniqueName("tst-body")));
    std::shared_ptr<ChannelAnswer> answer;
    std::shared_ptr<ConsumerProbe> probe;
    consumeOn(client, exchange, answer, probe);
    if (QTest::currentTestFailed())
        return;

    publish(exchange, exchange, body);
    // A second, short message shows that the first one was read exactly to its end: a byte too
    // many or too few would damage what follows on the same connection.
    publish(exchange, exchange, "tail");
    QTRY_COMPARE_WITH_TIMEOUT(probe->messages.size(), 2, kWaitMs);
    // Sizes are compared first, so a body that was cut short shows up as two numbers.
    QCOMPARE(probe->messages.at(0).body.size(), body.size());
    QVERIFY(probe->messages.at(0).body == body);
    QCOMPARE(probe->messages.at(1).body, QByteArray("tail"));
}

void TestAmqpClient::closeThenConnectAgain()
{
    const QString exchange = newExchangeName();
    AmqpClient client(AmqpTestBroker::settings(AmqpTestBroker::uniqueName("tst-close")));
    const auto errors = recordErrors(client);
    int disconnects = 0;
    connect(&client, &AmqpClient::disconnected, this, [&disconnects] { ++disconnects; });
    std::shared_ptr<ChannelAnswer> first;
    std::shared_ptr<ConsumerProbe> firstProbe;
    consumeOn(client, exchange, first, firstProbe);
    if (QTest::currentTestFailed())
        return;

    auto closed = std::make_shared<OperationAnswer>();
    client.close([closed] { closed->done = true; },
                 [closed](const AmqpError &error) { closed->error = error; });
    QTRY_VERIFY_WITH_TIMEOUT(closed->done || closed->error, kWaitMs);
    // The wait above also ends on an error, so that a refused close fails here at once and not
    // after the full time-out.
    QVERIFY(closed->done);
    QVERIFY(!client.isConnected());
    QCOMPARE(disconnects, 1);
    // The consumer's stream ended cleanly, before the close was confirmed.
    QVERIFY(firstProbe->finished);
    QVERIFY(!firstProbe->failure);
    QVERIFY(!first->channel->isOpen());

    // The old channel refuses work; closing it again is harmless.
    auto stale = std::make_shared<OperationAnswer>();
    // first still holds the old channel after the connection has closed, so a caller that kept
    // such a pointer must get an error through the callback. The request must not be left without
    // an answer.
    first->channel->declareExchange(
        exchange, AmqpTopology::exchangeType(), AmqpTopology::exchangeOptions(),
        [stale] { stale->done = true; }, [stale](const AmqpError &error) { stale->error = error; });
    auto closedAgain = std::make_shared<OperationAnswer>();
    first->channel->close([closedAgain] { closedAgain->done = true; },
                          [closedAgain](const AmqpError &error) { closedAgain->error = error; });
    // The two requests have different expected ends: the declaration may answer either way and is
    // judged below, while the second close has to report success for the wait to finish.
    QTRY_VERIFY_WITH_TIMEOUT((stale->done || stale->error) && closedAgain->done, kWaitMs);
    QVERIFY(stale->error);
    QCOMPARE(stale->error->kind, AmqpError::Kind::Channel);

    // The same client connects again on the next channel request.
    std::shared_ptr<ChannelAnswer> second;
    std::shared_ptr<ConsumerProbe> secondProbe;
    consumeOn(client, exchange, second, secondProbe);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(client.isConnected());
    // Both channel objects are alive here, because first still holds the old one, so their
    // identities can be compared.
    QVERIFY(second->channel->identityHash() != first->channel->identityHash());
    publish(exchange, exchange, "after reconnect");
    QTRY_COMPARE_WITH_TIMEOUT(secondProbe->messages.size(), 1, kWaitMs);
    QCOMPARE(secondProbe->messages.at(0).body, QByteArray("after reconnect"));
    // The first queue was exclusive and went away with its connection, so the message published
    // after the reconnect must not reach the old consumer.
    QCOMPARE(firstProbe->messages.size(), 0);
    QVERIFY(errors->isEmpty()); // closing is not an error
}

void TestAmqpClient::connectFailure_data()
{
    QTest::addColumn<QString>("broker");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("replyCode");
    QTest::addColumn<int>("failedAttempts");
    // Connections the proxy must have seen, or -1 where the client does not go through the proxy
    // and the number is not checked.
    QTest::addColumn<int>("accepted");

    // replyCode is 0 in the rows where no AMQP answer ever came from a broker; 403 below is the
    // broker's own access-refused.
    QTest::newRow("nothing listens")
        << "dead port" << int(AmqpError::Kind::ConnectionFailed) << 0 << 5 << -1;
    QTest::newRow("hangs up at once")
        << "hang up" << int(AmqpError::Kind::ConnectionFailed) << 0 << 5 << 5;
    QTest::newRow("never answers the handshake")
        << "silent" << int(AmqpError::Kind::ConnectionFailed) << 0 << 5 << 5;
    // A refused login is final: no further attempts.
    QTest::newRow("wrong password")
        << "wrong password" << int(AmqpError::Kind::Fatal) << 403 << 0 << -1;
}

void TestAmqpClient::connectFailure()
{
    QFETCH(QString, broker);
    QFETCH(int, kind);
    QFETCH(int, replyCode);
    QFETCH(int, failedAttempts);
    QFETCH(int, accepted);

    // Built for every row, though only two of them use it. It is declared before the client, so it
    // is destroyed after it and stays up for as long as the client may connect.
    AmqpTestProxy proxy(AmqpTestBroker::host(), AmqpTestBroker::port());
    AmqpConnectionSettings settings
        = AmqpTestBroker::settings(AmqpTestBroker::uniqueName("tst-fail"));
    // Random, so that finding it in the log can only mean that the client wrote it there. The last
    // loop of the test searches every captured line for it.
    const QString password = QStringLiteral("secret-") + QUuid::createUuid().toString();
    if (broker == QLatin1String("dead port")) {
        settings.port = AmqpTestBroker::deadPort();
    } else if (broker == QLatin1String("hang up")) {
        proxy.setMode(AmqpTestProxy::Mode::HangUp);
        settings.port = proxy.port();
    } else if (broker == QLatin1String("silent")) {
        proxy.setMode(AmqpTestProxy::Mode::Silent);
        settings.port = proxy.port();
        // Five attempts of 300 ms add up to 1.5 s, plus the pauses between them, which stays well
        // inside kWaitMs.
        settings.handshakeTimeoutMs = 300;
    } else {
        settings.password = password;
    }

    AmqpClient client(settings);
    const auto errors = recordErrors(client);
    const auto answer = askChannel(client);
    QTRY_VERIFY_WITH_TIMEOUT(answer->done(), kWaitMs);
    QVERIFY(!answer->channel);
    QCOMPARE(int(answer->error->kind), kind);
    QCOMPARE(answer->error->replyCode, replyCode);
    QVERIFY(!client.isConnected());
    // Errors before the handshake belong to the request, not to the error listener.
    QVERIFY(errors->isEmpty());

    // The log holds one such line per failed attempt. The expected 0 for a refused login shows
    // that it is not treated as a failed attempt to be repeated.
    QCOMPARE(AmqpLogCapture::countContaining(QStringLiteral("connect attempt[")), failedAttempts);
    if (failedAttempts > 0) {
        QCOMPARE(AmqpLogCapture::countContaining(QStringLiteral("connect attempt[5/5]")), 1);
        QVERIFY2(answer->error->message.contains(QLatin1String("after 5 attempts")),
                 qPrintable(answer->error->message));
    }
    if (accepted >= 0)
        QCOMPARE(proxy.accepted(), accepted);
    for (const QString &line : AmqpLogCapture::allLines())
        QVERIFY2(!line.contains(password), qPrintable(line));
}

void TestAmqpClient::uiThreadRunsWhileConnecting_data()
{
    QTest::addColumn<bool>("silentBroker");
    // A handshake that never completes, bounded by a 1.5 s time-out.
    QTest::newRow("silent broker") << true;
    // Nothing listens: the 1.5 s pause between attempts.
    QTest::newRow("nothing listens") << false;
}

void TestAmqpClient::uiThreadRunsWhileConnecting()
{
    QFETCH(bool, silentBroker);
    AmqpTestProxy proxy(AmqpTestBroker::host(), AmqpTestBroker::port());
    proxy.setMode(AmqpTestProxy::Mode::Silent);
    AmqpConnectionSettings settings
        = AmqpTestBroker::settings(AmqpTestBroker::uniqueName("tst-ui"));
    // Both rows are meant to last about 1.5 s, by different routes. The silent broker gets one
    // attempt, which ends with the 1500 ms handshake time-out and has no pause after it. The dead
    // port gets two attempts with a single 1500 ms pause between them.
    settings.connectionAttempts = silentBroker ? 1 : 2;
    settings.handshakeTimeoutMs = 1500;
    settings.attemptDelayMs = 1500;
    settings.port = silentBroker ? proxy.port() : AmqpTestBroker::deadPort();

    // Started before the client is created, so a block in the constructor or in the channel
    // request would be recorded too.
    AmqpTickWatch watch;
    AmqpClient client(settings);
    const auto answer = askChannel(client);
    QTRY_VERIFY_WITH_TIMEOUT(answer->done(), kWaitMs);
    QCOMPARE(answer->error->kind, AmqpError::Kind::ConnectionFailed);
    // The connect took its 1.5 s wait, and the event loop kept turning throughout.
    QVERIFY2(watch.elapsedMs() >= 1500, qPrintable(QString::number(watch.elapsedMs())));
    // A wait done on this thread would show as a gap of about 1500 ms, so 1000 tells the two cases
    // apart and still allows for a slow machine.
    QVERIFY2(watch.longestGapMs() < 1000, qPrintable(QString::number(watch.longestGapMs())));
    // The gap is updated only when the timer ticks and would stay 0 if it never did, so the check
    // above needs this one. At 10 ms per tick, 1.5 s gives up to about 150 ticks; 20 leaves ample
    // room.
    QVERIFY(watch.ticks() > 20);
}

void TestAmqpClient::errorsAfterHandshakeReachTheListener_data()
{
    QTest::addColumn<QString>("trouble");
    // The expected errors in the order they must arrive; their number is also what the test waits
    // for.
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<int>("replyCode");

    QTest::newRow("broker closes the connection")
        << "forced close" << QList<int> { int(AmqpError::Kind::Connection) } << 320;
    // The socket goes away without a word from the broker, so there is no reply code to report.
    QTest::newRow("socket lost") << "drop" << QList<int> { int(AmqpError::Kind::Fatal) } << 0;
    // The dead connection a heartbeat failure leaves behind is then reported as lost.
    QTest::newRow("broker freezes")
        << "freeze"
        << QList<int> { int(AmqpError::Kind::HeartbeatFailed), int(AmqpError::Kind::Fatal) } << 0;
}

void TestAmqpClient::errorsAfterHandshakeReachTheListener()
{
    QFETCH(QString, trouble);
    QFETCH(QList<int>, kinds);
    QFETCH(int, replyCode);

    AmqpTestProxy proxy(AmqpTestBroker::host(), AmqpTestBroker::port());
    const QString name = AmqpTestBroker::uniqueName(QStringLiteral("tst-lost"));
    AmqpConnectionSettings settings = AmqpTestBroker::settings(name);
    settings.port = proxy.port();
    // With a one-second heartbeat the client notices the frozen broker well within kWaitMs. The
    // other rows cause an immediate close and do not need it.
    if (trouble == QLatin1String("freeze"))
        settings.heartbeatSeconds = 1;
    const QString exchange = newExchangeName();

    AmqpClient client(settings);
    const auto errors = recordErrors(client);
    std::shared_ptr<ChannelAnswer> answer;
    std::shared_ptr<ConsumerProbe> probe;
    consumeOn(client, exchange, answer, probe);
    if (QTest::currentTestFailed())
        return;

    // Started only once the consumer is running, so the gap measured belongs to the trouble and
    // not to the connecting before it.
    AmqpTickWatch watch;
    if (trouble == QLatin1String("forced close"))
        proxy.closeAsBroker(320, "CONNECTION_FORCED - closed by test");
    else if (trouble == QLatin1String("drop"))
        proxy.dropAll();
    else if (trouble == QLatin1String("freeze"))
        proxy.freezeOpenConnections();

    QTRY_COMPARE_WITH_TIMEOUT(errors->size(), kinds.size(), kWaitMs);
    // Waiting for a silent broker's heartbeats happens on the worker thread only.
    QVERIFY2(watch.longestGapMs() < 1000, qPrintable(QString::number(watch.longestGapMs())));
    for (int i = 0; i < kinds.size(); ++i)
        QCOMPARE(int(errors->at(i).kind), kinds.at(i));
    // Only the first error carries the cause; in the freeze row the second one merely follows from
    // it.
    QCOMPARE(errors->first().replyCode, replyCode);
    // The state follows the error on its own hand-over from the worker.
    QTRY_VERIFY(!client.isConnected());
    QVERIFY(!answer->channel->isOpen());
    // The consumer's stream ended with the error, not as a clean finish.
    QVERIFY(probe->failure);
    // In the freeze row this is Fatal, not HeartbeatFailed: the consumer's stream ends with the
    // lost connection and not with the heartbeat failure that came before it.
    QCOMPARE(int(probe->failure->kind), kinds.last());
    QVERIFY(!probe->finished);

    // The client recovers on the next channel request (new connections pass the proxy).
    std::shared_ptr<ChannelAnswer> again;
    std::shared_ptr<ConsumerProbe> againProbe;
    consumeOn(client, exchange, again, againProbe);
    if (QTest::currentTestFailed())
        return;
    publish(exchange, exchange, "recovered");
    QTRY_COMPARE_WITH_TIMEOUT(againProbe->messages.size(), 1, kWaitMs);
    // Checked again at the end: reconnecting and consuming must not have added an error to the
    // list.
    QCOMPARE(errors->size(), kinds.size());
}

void TestAmqpClient::operationErrorsStayWithTheOperation_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("replyCode");
    QTest::newRow("bind to a missing exchange")
        << "bind" << int(AmqpError::Kind::ExchangeNotFound) << 404;
    QTest::newRow("passive declare of a missing queue")
        << "passive queue" << int(AmqpError::Kind::QueueNotFound) << 404;
    QTest::newRow("exchange redeclared with another type")
        << "redeclare" << int(AmqpError::Kind::Channel) << 406;
}

void TestAmqpClient::operationErrorsStayWithTheOperation()
{
    QFETCH(QString, operation);
    QFETCH(int, kind);
    QFETCH(int, replyCode);

    AmqpClient client(AmqpTestBroker::settings(AmqpTestBroker::uniqueName("tst-op")));
    const auto errors = recordErrors(client);
    int disconnects = 0;
    connect(&client, &AmqpClient::disconnected, this, [&disconnects] { ++disconnects; });
    const auto answer = askChannel(client);
    QTRY_VERIFY_WITH_TIMEOUT(answer->done(), kWaitMs);
    QVERIFY2(answer->channel, qPrintable(answer->error->toString()));
    const std::shared_ptr<AmqpChannel> channel = answer->channel;

    // done and failed below hold this result by shared pointer, so their copies, handed to several
    // calls, all write to the same object.
    auto result = std::make_shared<OperationAnswer>();
    const auto done = [result] {
        result->done = true;
    };
    const auto failed = [result](const AmqpError &error) {
        result->error = error;
    };
    // A random name, so that neither a queue nor an exchange called this can exist on the broker.
    const QString missing = QStringLiteral("missing-") + QUuid::createUuid().toString();
    if (operation == QLatin1String("bind")) {
        // A binding needs a real queue, so one is declared first and bound from its callback. Both
        // steps report to failed; the kind checked below shows that the error came from the
        // missing exchange.
        channel->declareQueue(
            QString(), AmqpTopology::queueOptions(),
            [channel, missing, done, failed](const QString &queue) {
                channel->bindQueue(queue, missing, missing, done, failed);
            },
            failed);
    } else if (operation == QLatin1String("passive queue")) {
        AmqpChannel::QueueOptions options;
        // Passive asks for the queue without creating it. Without this flag the broker would
        // simply create the missing queue and there would be no error.
        options.passive = true;
        channel->declareQueue(
            missing, options, [done](const QString &) { done(); }, failed);
    } else {
        // RabbitMQ always has amq.direct as a direct exchange, so asking for it as a fanout
        // contradicts what exists and is refused with 406.
        channel->declareExchange(QStringLiteral("amq.direct"), QStringLiteral("fanout"),
                                 AmqpChannel::ExchangeOptions { false, true, false, false }, done,
                                 failed);
    }
    QTRY_VERIFY_WITH_TIMEOUT(result->done || result->error, kWaitMs);
    QVERIFY(result->error);
    QCOMPARE(int(result->error->kind), kind);
    QCOMPARE(result->error->replyCode, replyCode);
    QVERIFY(!channel->isOpen());

    // The channel is gone for good, the connection is not.
    auto after = std::make_shared<OperationAnswer>();
    channel->declareQueue(
        QString(), AmqpTopology::queueOptions(), [after](const QString &) { after->done = true; },
        [after](const AmqpError &error) { after->error = error; });
    // Asked for without waiting for the refused declaration, so one wait covers both: the old
    // channel must fail while the same connection opens a new one.
    const auto another = askChannel(client);
    QTRY_VERIFY_WITH_TIMEOUT((after->done || after->error) && another->done(), kWaitMs);
    QVERIFY(after->error);
    QCOMPARE(after->error->kind, AmqpError::Kind::Channel);
    QVERIFY2(another->channel, qPrintable(another->error->toString()));
    QVERIFY(another->channel->id() != channel->id());
    QVERIFY(client.isConnected());
    QCOMPARE(disconnects, 0);
    QVERIFY(errors->isEmpty());
}

void TestAmqpClient::burstWhileTheUiLagsIsBoundedAndKeepsTheNewest()
{
    // Bodies "group:sequence": a later sequence of a group supersedes an earlier one.
    AmqpConnectionSettings settings
        = AmqpTestBroker::settings(AmqpTestBroker::uniqueName(QStringLiteral("tst-burst")));
    // Far below the 600 messages sent, so the hand-over has to drop some. It still has room for
    // what must survive: the 6 "keep" messages and the newest of each of three groups make 9 of 16
    // places.
    settings.deliveryQueueCapacity = 16;
    // "ga:597" becomes group "ga" with the time 597, so a higher sequence counts as newer.
    // "keep:50" gets the default key, without a group, which is how a message is marked as not
    // replaceable. The function captures nothing, so it shares no state with the thread that calls
    // it.
    settings.supersedeKey = [](const QByteArray &body) {
        AmqpSupersedeKey key;
        const QList<QByteArray> parts = body.split(':');
        if (parts.size() == 2 && parts[0] != "keep") {
            key.group = QString::fromLatin1(parts[0]);
            key.createdAtMicros = parts[1].toLongLong();
        }
        return key;
    };
    const QString exchange = newExchangeName();
    AmqpClient client(settings);
    std::shared_ptr<ChannelAnswer> answer;
    std::shared_ptr<ConsumerProbe> probe;
    consumeOn(client, exchange, answer, probe);
    if (QTest::currentTestFailed())
        return;

    // 600 messages over three groups, and a few that must never be dropped.
    constexpr int kCount = 600;
    {
        AmqpRawConnection raw;
        QVERIFY(raw.open(AmqpTestBroker::host(), AmqpTestBroker::port()));
        for (int i = 0; i < kCount; ++i) {
            // i % 100 == 50 picks 50, 150 and so on up to 550, six messages in all. The others go
            // by i % 3: 597 to ga, 598 to gb and 599 to gc, which are the last bodies the test
            // waits for.
            const QByteArray group = i % 100 == 50 ? "keep" : QByteArray("g") + char('a' + i % 3);
            QVERIFY(raw.publish(exchange, exchange, group + ':' + QByteArray::number(i)));
        }
    }
    // The UI thread is busy while they arrive: nothing is handed over meanwhile.
    QElapsedTimer busy;
    busy.start();
    // Sleeps instead of using QTest::qWait, which would run the event loop and let messages
    // through. The point is a UI thread that does nothing at all for 1.5 s.
    while (busy.elapsed() < 1500)
        QThread::msleep(10);

    // Searches from the end, so the first hit is the newest message of the group. An empty result
    // means that none has come yet and keeps the wait going.
    const auto lastOf = [probe](const QByteArray &group) {
        for (qsizetype i = probe->messages.size() - 1; i >= 0; --i) {
            if (probe->messages.at(i).body.startsWith(group + ':'))
                return probe->messages.at(i).body;
        }
        return QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        lastOf("ga") == "ga:597" && lastOf("gb") == "gb:598" && lastOf("gc") == "gc:599", kWaitMs);
    // The sums below are right only when nothing is left in the hand-over: a message still waiting
    // there would be neither delivered nor counted as dropped.
    QTRY_COMPARE_WITH_TIMEOUT(client.pendingDeliveries(), 0, kWaitMs);

    // Some were dropped, each counted on a delivered message; none is lost uncounted.
    int counted = 0;
    int kept = 0;
    // The last sequence seen in each group. The lookup below falls back to -1, so a group's first
    // message passes even with sequence 0.
    QHash<QByteArray, qint64> previous;
    for (const AmqpMessage &message : std::as_const(probe->messages)) {
        counted += message.supersededBefore;
        const QList<QByteArray> parts = message.body.split(':');
        kept += parts[0] == "keep" ? 1 : 0;
        // Still in arrival order within a group.
        QVERIFY(parts[1].toLongLong() > previous.value(parts[0], -1));
        previous.insert(parts[0], parts[1].toLongLong());
    }
    // Without a single drop the remaining checks would hold trivially and say nothing about the
    // limit.
    QVERIFY2(client.supersededDeliveries() > 0, "the burst never filled the hand-over");
    QCOMPARE(quint64(counted), client.supersededDeliveries());
    // Each message sent is either delivered or counted as superseded: 40 delivered, for instance,
    // would need a count of 560.
    QCOMPARE(probe->messages.size() + counted, kCount);
    QCOMPARE(kept, kCount / 100);
    QVERIFY(client.deliveryHighWater() <= settings.deliveryQueueCapacity);
}

void TestAmqpClient::deletedQueueCancelsTheConsumer()
{
    // The queue is exclusive, so another AMQP connection would be refused with 405. Deleting it
    // from outside the client takes the broker's own tool.
    if (!AmqpTestBroker::ctlAvailable())
        QSKIP("rabbitmqctl not available");
    const QString exchange = newExchangeName();
    AmqpClient client(
        AmqpTestBroker::settings(AmqpTestBroker::uniqueName(QStringLiteral("tst-cancel"))));
    const auto errors = recordErrors(client);
    std::shared_ptr<ChannelAnswer> answer;
    std::shared_ptr<ConsumerProbe> probe;
    consumeOn(client, exchange, answer, probe);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(AmqpTestBroker::ctl({ QStringLiteral("delete_queue"), probe->consumer->queue() }));
    // The broker says so (consumer_cancel_notify): the stream ends, the connection stays.
    QTRY_VERIFY_WITH_TIMEOUT(probe->finished, kWaitMs);
    // A cancelled consumer is a clean end for its stream, in contrast to a lost connection, which
    // sets failure.
    QVERIFY(!probe->failure);
    QVERIFY(!probe->consumer->isActive());
    QVERIFY(client.isConnected());
    QVERIFY(answer->channel->isOpen());
    QVERIFY(errors->isEmpty());
}

void TestAmqpClient::destroyingAConnectingClientDoesNotWait()
{
    AmqpTestProxy proxy(AmqpTestBroker::host(), AmqpTestBroker::port());
    proxy.setMode(AmqpTestProxy::Mode::Silent);
    AmqpConnectionSettings settings
        = AmqpTestBroker::settings(AmqpTestBroker::uniqueName("tst-destroy"));
    settings.port = proxy.port();
    // One attempt, so the worker's remaining work is at most one handshake time-out of 1500 ms.
    settings.connectionAttempts = 1;
    settings.handshakeTimeoutMs = 1500;

    // Held by pointer so that the moment of destruction can be chosen and timed.
    auto client = std::make_unique<AmqpClient>(settings);
    const auto answer = askChannel(*client);
    // The worker is now inside the handshake.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.accepted(), 1, kWaitMs);
    QElapsedTimer clock;
    clock.start();
    client.reset();
    // The proxy never answers, so a destructor that waited for the worker would take most of the
    // 1.5 s handshake time-out. Staying under 1000 ms shows that it does not wait.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // The worker finishes its bounded step on its own and ends (checked in cleanup); the
    // request of a destroyed client is never answered.
    QTRY_COMPARE_WITH_TIMEOUT(AmqpWorker::liveCount(), 0, kWaitMs);
    // Looked at only after the worker has ended, when it can no longer produce an answer. The
    // shared answer is still valid here although the client is gone.
    QVERIFY(!answer->done());
}

// rabbitmqctl must go to the node behind GS_AMQP_PORT: with two local brokers, the tool's
// default node may be the other one, whose queues a test would then delete.
void TestAmqpClient::brokerToolNamesTheNodeOfTheTestPort()
{
    // One node with two listeners: the same name appears for clustering on 25672 and for amqp on
    // 5672, so the port alone does not decide; the protocol counts too.
    const QString first = QStringLiteral(
        R"({"listeners":[{"node":"rabbit@vm","port":25672,"protocol":"clustering"},)"
        R"({"node":"rabbit@vm","port":5672,"protocol":"amqp"}]})");
    const QString second
        = QStringLiteral(R"({"listeners":[{"node":"other@vm","port":5673,"protocol":"amqp"}]})");
    const QStringList nodes { QStringLiteral("rabbit@vm"), QStringLiteral("other@vm") };
    QCOMPARE(AmqpTestBroker::nodeListeningOn(nodes, { first, second }, 5672),
             QStringLiteral("rabbit@vm"));
    QCOMPARE(AmqpTestBroker::nodeListeningOn(nodes, { first, second }, 5673),
             QStringLiteral("other@vm"));
    // A port only used for clustering, or nobody's: no node, so no rabbitmqctl at all.
    QVERIFY(AmqpTestBroker::nodeListeningOn(nodes, { first, second }, 25672).isEmpty());
    QVERIFY(AmqpTestBroker::nodeListeningOn(nodes, { first, second }, 5999).isEmpty());
    // A report that cannot be parsed takes the place of the one that listed 5672. It is passed
    // over without a match, and the other node must not be chosen in its stead.
    QVERIFY(AmqpTestBroker::nodeListeningOn(nodes, { QStringLiteral("not json"), second }, 5672)
                .isEmpty());
    // The broker under test is found among the running ones.
    if (AmqpTestBroker::ctlAvailable()) {
        // Beyond finding a node, this runs a harmless listing command to show that the tool really
        // works against it.
        QString status;
        QVERIFY(AmqpTestBroker::ctl({ QStringLiteral("list_queues"), QStringLiteral("name") },
                                    &status));
    }
}

GS_TEST_MAIN(TestAmqpClient)
#include "tst_AmqpClient.moc"
