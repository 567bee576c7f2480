// The message listener's handling of one broker message, without a broker: the filters in
// their order, the age rules, configuration updates and undecodable bodies.
#include "AmqpDeliveryQueue.h"
#include "FakeHttpServer.h"
#include "FakeSentryService.h"
#include "LinkTestEnvironment.h"
#include "RabbitMessage.h"
#include "SentryClient.h"
#include "TestMain.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Instants in these tests are whole microseconds, so a value is divided by 1000 before it goes to
// QDateTime, which works in milliseconds.
constexpr qint64 kSecond = 1'000'000;
constexpr qint64 kMinute = 60 * kSecond;
// Stands for this screen's terminal id in the test bodies. Qt Test builds the data rows before
// init() runs, when there is no environment to ask for the id, so the real one is put in later, by
// send() or by the test itself.
const QString kLocal = QStringLiteral("{local}");

QString iso(qint64 micros)
{
    return LinkTestEnvironment::localIso(micros);
}

// The time of day on the test's fixed date: the expected log lines show at(12, 0, 0) as 2024-05-01
// 12:00:00.000. That is also where the environment's clock stands until a test calls setNow().
qint64 at(int h, int m, int s, int ms = 0)
{
    return LinkTestEnvironment::localMicros(h, m, s, ms);
}

// A context that passes the filters as long as its stamp does. The marker shows up again in
// currentMarker() and in the order id, so "m1" gives order-m1, and two messages with one marker
// belong to one order. The terminal id is still the placeholder.
QByteArray message(const QString &createdAt, const QString &marker = QStringLiteral("m1"))
{
    return LinkTestEnvironment::contextMessage(kLocal, LinkTestEnvironment::context(marker),
                                               createdAt);
}

// QJsonObject keeps its keys sorted, so the bytes have "data" before "method" whatever order the
// test wrote them in. The expected log texts rely on that.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Bodies are handed straight to the listener's onMessage(), and the outcome is read from three
// places: the marker of the current context, the health counters and the captured log. A refused
// message must show in the counters and leave the marker alone, so most tests check both.
class TestServiceRabbitFilters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filters_data();
    void filters();
    void slightlyOutOfOrderThenStale();
    void outOfOrderTolerance_data();
    void outOfOrderTolerance();
    void messageFromNearFutureHoldsBackLaterOnes();
    void messageWithoutCreatedAtDisablesAgeTest();
    void prevCreatedAtFromFutureIsReset();
    void clockBehindTheTerminalIsFoundAndAllowedFor();
    void supersedeKeyGroupsContextsOfOneOrder();
    void supersededContextStandsInForRefusedSuccessor_data();
    void supersededContextStandsInForRefusedSuccessor();
    void unreadableContextIsNeverSuperseded_data();
    void unreadableContextIsNeverSuperseded();
    void configUpdateChangesPinUntilRestart();
    void configUpdateWithoutConnectData();
    void decodeErrorIsReportedAndNextMessageHandled();

private:
    ServiceRabbit &rabbit() { return di<ServiceRabbit>(); }
    ServiceConnectionHealth &health() { return di<ServiceConnectionHealth>(); }
    QString local() const { return di<ServiceTerminals>().terminalId(); }
    // Whether the message handler logged exactly this line, under its own caller.
    bool handlerLogged(const QString &text, std::optional<LogLevel> level = std::nullopt) const
    {
        return m_env->messages(level).contains(QStringLiteral("[ServiceRabbit.onMessage] ") + text);
    }
    // Puts the real terminal id into a copy of the body and has the listener handle it before
    // returning, so a test can check the outcome on the next line without waiting. The tests that
    // go through a delivery queue do not use it and must replace the placeholder themselves.
    void send(const QByteArray &body)
    {
        rabbit().onMessage(QByteArray(body).replace(kLocal.toUtf8(), local().toUtf8()));
    }

    // Built anew for each test and each data row. The exact counts expected below, such as one
    // message received, hold only because nothing is carried over from the row before.
    std::unique_ptr<LinkTestEnvironment> m_env;
};

// The order matters: the environment comes first, then the terminals service gets its id, and only
// then can its session be given to the listener, which here replaces the startListen() call made
// against a real broker. The payload names the POS terminal whose contexts are accepted; without
// it a context is refused, as the row "no plug-in payload held" shows.
void TestServiceRabbitFilters::init()
{
    m_env = std::make_unique<LinkTestEnvironment>();
    LinkTestEnvironment::initTerminals(di<ServiceTerminals>());
    // With an empty id the placeholder would vanish from the bodies, and the addressee rows would
    // no longer test a real match.
    QVERIFY(!local().isEmpty());
    rabbit().setSession(di<ServiceTerminals>().rabbitSession());
    LinkTestEnvironment::setPayload();
}

void TestServiceRabbitFilters::cleanup()
{
    m_env.reset();
}

// Each row is one message sent at 12:00:00. An empty reason means the message is not counted as
// ignored: it is either applied or a decode error. An empty line means the row does not check the
// log text beyond the "Received" entry, and an empty received text means the body is logged as it
// is.
void TestServiceRabbitFilters::filters_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("holdPayload");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("decodeError");
    QTest::addColumn<QString>("line");
    // The "Received" log line when it is not the body itself.
    QTest::addColumn<QString>("received");

    // Equal to the environment's clock, so this stamp is neither old nor ahead, and the rows that
    // use it fail or pass for some other reason.
    const QString now = iso(at(12, 0, 0));
    const QString nowText = QStringLiteral("2024-05-01 12:00:00.000");
    const QString addressee = ServiceRabbit::kReasonAddressee;
    const QString payloadTerminal = ServiceRabbit::kReasonPayloadTerminal;
    using Env = LinkTestEnvironment;

    QTest::newRow("accepted") << message(now) << true << QString() << true << false
                              << QStringLiteral("Применяем app context createdAt[") + nowText
            + QStringLiteral("] currentIikoScreen[order] orderOpened[true] orderId[order-m1] "
                             "orderNumber[17]")
                              << QString();
    QTest::newRow("another local terminal id")
        << Env::contextMessage(QStringLiteral("another-gs"), Env::context(QStringLiteral("m1")),
                               now)
        << true << addressee << false << false
        << QStringLiteral("Игнор сообщения: не совпали terminalId или componentKey "
                          "messageTerminalId[another-gs] expectedTerminalId[{local}] "
                          "messageComponentKey[guest-screen-app] "
                          "expectedComponentKey[guest-screen-app]")
        << QString();
    // The terminal id is right here and only the component differs: both have to match for the
    // message to count as addressed to this screen.
    QTest::newRow("another component key")
        << Env::contextMessage(kLocal, Env::context(QStringLiteral("m1")), now,
                               QStringLiteral("other-app"))
        << true << addressee << false << false
        << QStringLiteral("Игнор сообщения: не совпали terminalId или componentKey "
                          "messageTerminalId[{local}] expectedTerminalId[{local}] "
                          "messageComponentKey[other-app] expectedComponentKey[guest-screen-app]")
        << QString();
    // This body breaks two rules, the wrong terminal and an unsupported task method, but is
    // counted once, under the addressee. If the tests changed places, the reason would become the
    // method.
    QTest::newRow("addressee is tested before the method")
        << Env::contextMessage(QStringLiteral("another-gs"), Env::context(QStringLiteral("m1")),
                               now, QStringLiteral("guest-screen-app"), QStringLiteral("gs_other"))
        << true << addressee << false << false << QString() << QString();
    // An update_config names its component under "key", where a task uses "component_key". The PIN
    // value zqzq is a marker that filters() searches the whole log for, so the expected "Received"
    // text has it masked.
    QTest::newRow("update_config for another component")
        << json({ { QStringLiteral("method"), QStringLiteral("update_config") },
                  { QStringLiteral("data"),
                    QJsonObject { { QStringLiteral("terminal_id"), kLocal },
                                  { QStringLiteral("key"), QStringLiteral("other-app") },
                                  { QStringLiteral("data"),
                                    QJsonObject { { QStringLiteral("settings_pin"),
                                                    QStringLiteral("zqzq") } } } } } })
        << true << addressee << false << false << QString()
        << QStringLiteral(R"({"data":{"data":{"settings_pin":"***"},"key":"other-app",)"
                          R"("terminal_id":"{local}"},"method":"update_config"})");
    // Terminal and component are both this screen's, yet a method the envelope does not know is
    // still counted under the addressee reason, not under the method reason.
    QTest::newRow("unknown envelope method")
        << json({ { QStringLiteral("method"), QStringLiteral("ping") },
                  { QStringLiteral("data"),
                    QJsonObject { { QStringLiteral("terminal_id"), kLocal },
                                  { QStringLiteral("component_key"),
                                    QStringLiteral("guest-screen-app") } } } })
        << true << addressee << false << false << QString() << QString();
    // The refused method is the inner gs_other, but the log line names the envelope's method,
    // create_task. The expected text pins that down.
    QTest::newRow("unsupported task method")
        << Env::contextMessage(kLocal, Env::context(QStringLiteral("m1")), now,
                               QStringLiteral("guest-screen-app"), QStringLiteral("gs_other"))
        << true << ServiceRabbit::kReasonMethod << false << false
        << QStringLiteral("Игнор rabbit-сообщения с неподдерживаемым методом method[create_task]")
        << QString();
    QTest::newRow("context of another POS terminal")
        << Env::contextMessage(kLocal,
                               Env::context(QStringLiteral("m1"), QStringLiteral("pos-other")), now)
        << true << payloadTerminal << false << false
        << QStringLiteral("Игнор сообщения от другого терминала. messageTerminalId[{local}] "
                          "contextTerminalId[pos-other] payloadTerminalId[pos-terminal-7]")
        << QString();
    // A context that does not say which terminal it comes from is refused like one from a wrong
    // terminal, and the missing id is logged as null.
    QTest::newRow("context without terminal id")
        << Env::contextMessage(kLocal, Env::context(QStringLiteral("m1"), std::nullopt), now)
        << true << payloadTerminal << false << false
        << QStringLiteral("Игнор сообщения от другого терминала. messageTerminalId[{local}] "
                          "contextTerminalId[null] payloadTerminalId[pos-terminal-7]")
        << QString();
    // The reverse case: the context names its terminal, but the screen holds no payload to compare
    // it with. An unknown terminal on either side means refusal.
    QTest::newRow("no plug-in payload held")
        << message(now) << false << payloadTerminal << false << false
        << QStringLiteral("Игнор сообщения от другого терминала. messageTerminalId[{local}] "
                          "contextTerminalId[pos-terminal-7] payloadTerminalId[null]")
        << QString();
    QTest::newRow("created 6 minutes ahead")
        << message(iso(at(12, 6, 0))) << true << ServiceRabbit::kReasonFuture << false << false
        << QStringLiteral("Игнор сообщения с подозрительным createdAt из будущего "
                          "newCreatedAt[2024-05-01 12:06:00.000] now[")
            + nowText + QLatin1Char(']')
        << QString();
    // The same instant as in the row above, but written in UTC. The stamp has to be read with its
    // zone: it is the instant that lies 360 s ahead of the clock, whatever the digits say.
    QTest::newRow("created 6 minutes ahead, written in UTC") << message(
        QDateTime::fromMSecsSinceEpoch(at(12, 6, 0) / 1000, Qt::UTC).toString(Qt::ISODateWithMs))
                                                             << true << ServiceRabbit::kReasonFuture
                                                             << false << false << QString()
                                                             << QString();
    QTest::newRow("created 4 minutes ahead") << message(iso(at(12, 4, 0))) << true << QString()
                                             << true << false << QString() << QString();
    // The limit itself is still accepted: 300.000 s ahead passes, and the next row, one
    // millisecond further, is refused.
    QTest::newRow("created exactly 300 s ahead") << message(iso(at(12, 5, 0))) << true << QString()
                                                 << true << false << QString() << QString();
    QTest::newRow("created 300.001 s ahead")
        << message(iso(at(12, 5, 0, 1))) << true << ServiceRabbit::kReasonFuture << false << false
        << QString() << QString();
    // From here on the rows are bodies that cannot be read. They raise the decode error counter
    // and leave the ignored reasons empty, so the two kinds of loss can be told apart.
    QTest::newRow("not JSON") << QByteArray("not json {") << true << QString() << false << true
                              << QString() << QString();
    QTest::newRow("JSON list") << QByteArray("[1,2]") << true << QString() << false << true
                               << QString() << QString();
    // Addressed correctly and with a supported method, but with no payload to read: that is a
    // decode error, not an ignored message.
    QTest::newRow("create_task without payload") << json(
        { { QStringLiteral("method"), QStringLiteral("create_task") },
          { QStringLiteral("data"),
            QJsonObject { { QStringLiteral("terminal_id"), kLocal },
                          { QStringLiteral("component_key"), QStringLiteral("guest-screen-app") },
                          { QStringLiteral("method"), QStringLiteral("gs_update_context") } } } })
                                                 << true << QString() << false << true << QString()
                                                 << QString();
    // The quoted stamp is swapped for a bare number, which leaves valid JSON with a field of the
    // wrong type. If the replacement found nothing, the body would stay acceptable and the row
    // would fail on its applied column.
    QByteArray numberCreatedAt = message(now);
    numberCreatedAt.replace(QByteArray("\"") + now.toUtf8() + "\"", "12345");
    QTest::newRow("created_at is a number")
        << numberCreatedAt << true << QString() << false << true << QString() << QString();
    // The envelope is sound and only a flag inside the context is a text where a boolean belongs.
    // One bad field refuses the whole context; nothing of it is applied.
    QJsonObject badContext = LinkTestEnvironment::context(QStringLiteral("m1"));
    badContext.insert(QStringLiteral("orderOpened"), QStringLiteral("yes"));
    QTest::newRow("context field of the wrong type")
        << Env::contextMessage(kLocal, badContext, now) << true << QString() << false << true
        << QString() << QString();
    // Cut short, so not JSON: the secrets are still masked in the log line.
    QTest::newRow("cut short after the PIN")
        << QByteArray(R"({"method":"update_config","data":{"terminal_id":"{local}",)"
                      R"("key":"guest-screen-app","data":{"settings_pin":"zqzq","password":)"
                      R"("zqzq-pw","rabbit_mq)")
        << true << QString() << false << true << QString()
        << QStringLiteral(R"({"method":"update_config","data":{"terminal_id":"{local}",)"
                          R"("key":"guest-screen-app","data":{"settings_pin":"***","password":)"
                          R"("***","rabbit_mq)");
    // The masking has to cope with a space before the colon and with an escaped quote inside the
    // value. Stopping at the first quote character would leave the tail 1" of the password in the
    // log, where the expected text has just ***.
    QTest::newRow("cut short after the broker password")
        << QByteArray(R"({"method":"update_config","data":{"rabbit_mq":{"password" : "zqzq\"1"},)")
        << true << QString() << false << true << QString()
        << QStringLiteral(R"({"method":"update_config","data":{"rabbit_mq":{"password" : "***"},)");
}

// Sends one body and checks each place where it could leave a trace, so a row also fails when a
// message is refused for the right reason but still changes something.
void TestServiceRabbitFilters::filters()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, holdPayload);
    QFETCH(QString, reason);
    QFETCH(bool, applied);
    QFETCH(bool, decodeError);
    QFETCH(QString, line);
    QFETCH(QString, received);

    // init() has already set a payload, so the row without one has to take it away again.
    if (!holdPayload)
        di<ServicePayloads>().clear();
    const QString pinBefore = di<ServiceTerminals>().getSettingsPin();
    send(body);

    // What the log should show: the body itself, or the masked text if the row gives one. The
    // decode error line below must carry the same text, so masking is checked there too.
    const QString sent
        = (received.isEmpty() ? QString::fromUtf8(body) : received).replace(kLocal, local());
    QVERIFY(handlerLogged(QStringLiteral("Received ") + sent, LogLevel::Debug));
    // A settings PIN in a body never reaches the log.
    QCOMPARE(m_env->countContaining(QStringLiteral("zqzq")), 0);
    // A message counts as received before it is judged: refused and unreadable ones are included.
    QCOMPARE(health().rabbitMessages(), 1);
    QCOMPARE(LinkTestEnvironment::currentMarker(), applied ? QStringLiteral("m1") : QString());
    QCOMPARE(health().contextUpdates(), applied ? 1 : 0);
    // The text lists each reason with its count, or "-" if there is none. Comparing all of it also
    // shows that no second reason was counted for the same message.
    QCOMPARE(health().ignoredByReason().toText(),
             reason.isEmpty() ? QStringLiteral("-") : reason + QStringLiteral(":1"));
    QCOMPARE(health().rabbitDecodeErrors(), decodeError ? 1 : 0);
    QCOMPARE(
        m_env->countContaining(QStringLiteral("Failed decode payload [") + sent + QLatin1Char(']')),
        decodeError ? 1 : 0);
    if (!line.isEmpty())
        QVERIFY2(handlerLogged(line.replace(kLocal, local())), qPrintable(line));
    // Nothing but an addressed update_config may touch the settings.
    QCOMPARE(di<ServiceTerminals>().getSettingsPin(), pinBefore);
}

// The age test compares with the last applied message, not with the newest one seen. The second
// message is 5 s older than the first, which is tolerated; the third is 15 s older than the
// second, which is not.
void TestServiceRabbitFilters::slightlyOutOfOrderThenStale()
{
    send(message(iso(at(12, 0, 0)), QStringLiteral("first")));
    send(message(iso(at(11, 59, 55)), QStringLiteral("second")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("second"));
    QVERIFY(handlerLogged(QStringLiteral(
        "Принимаем слегка несортированное сообщение prevCreatedAt[2024-05-01 12:00:00.000] "
        "newCreatedAt[2024-05-01 11:59:55.000] deltaMs[5000]")));
    // Applying an older message moves the reference back, from 12:00:00 to 11:59:55. The delta of
    // 15000 ms expected below is counted from there; from the first message it would be 20000.
    QCOMPARE(rabbit().prevCreatedAt()->microsSinceEpoch(), at(11, 59, 55));

    send(message(iso(at(11, 59, 40)), QStringLiteral("third")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("second"));
    QVERIFY(handlerLogged(
        QStringLiteral("Игнор старого сообщения. prevCreatedAt[2024-05-01 11:59:55.000] "
                       "newCreatedAt[2024-05-01 11:59:40.000] deltaMs[15000]")));
    QCOMPARE(health().ignoredByReason().toText(),
             ServiceRabbit::kReasonStale + QStringLiteral(":1"));
    QCOMPARE(health().contextUpdates(), 2);
    // A refused message leaves the reference where it was, so a run of stale messages cannot drag
    // it back step by step.
    QCOMPARE(rabbit().prevCreatedAt()->microsSinceEpoch(), at(11, 59, 55));
}

// Each row gives the stamp of a second message that follows one stamped 12:00:00. The tolerance
// includes its limit: 10 s older is accepted and 10.001 s older is not.
void TestServiceRabbitFilters::outOfOrderTolerance_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("accepted");

    // Must be the stamp that outOfOrderTolerance() gives its first message, since the rows are
    // offsets from it.
    const qint64 first = at(12, 0, 0);
    QTest::newRow("newer") << iso(first + kSecond) << true;
    QTest::newRow("same instant") << iso(first) << true;
    QTest::newRow("10 s older") << iso(first - 10 * kSecond) << true;
    QTest::newRow("10.001 s older") << iso(first - 10 * kSecond - 1000) << false;
    // One microsecond past the tolerance. A difference cut to whole milliseconds would read 10000
    // and let the message through. IsoDateTime writes the stamp because QDateTime holds no
    // microseconds.
    QTest::newRow("microseconds decide")
        << IsoDateTime::fromMicros(first - 10 * kSecond - 1).toIso8601() << false;
    // The same instants written in UTC compare as instants.
    QTest::newRow("5 s older, in UTC")
        << QDateTime::fromMSecsSinceEpoch((first - 5 * kSecond) / 1000, Qt::UTC)
               .toString(Qt::ISODateWithMs)
        << true;
    // Written with a +03:00 offset. The text has to be turned into an instant first; that instant
    // is 11 s older, so the message is stale.
    QTest::newRow("11 s older, with an offset")
        << QDateTime::fromMSecsSinceEpoch((first - 11 * kSecond) / 1000, Qt::OffsetFromUTC,
                                          3 * 3600)
               .toString(Qt::ISODateWithMs)
        << false;
}

// The clock stays at 12:00:00 throughout, so even the row "newer", one second ahead, is far inside
// the future limit and only the stale rule decides.
void TestServiceRabbitFilters::outOfOrderTolerance()
{
    QFETCH(QString, second);
    QFETCH(bool, accepted);

    send(message(iso(at(12, 0, 0)), QStringLiteral("first")));
    send(message(second, QStringLiteral("second")));
    QCOMPARE(LinkTestEnvironment::currentMarker(),
             accepted ? QStringLiteral("second") : QStringLiteral("first"));
    QCOMPARE(health().ignoredByReason().value(ServiceRabbit::kReasonStale), accepted ? 0 : 1);
}

// A stamp 4 minutes ahead is within the 300 s limit, so it is applied and becomes the reference.
// Messages stamped with the real time are then stale until the clock comes within 10 s of it, at
// 12:03:50.
void TestServiceRabbitFilters::messageFromNearFutureHoldsBackLaterOnes()
{
    send(message(iso(at(12, 4, 0)), QStringLiteral("future")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("future"));

    // Stamped with the current time: older than the applied one by minutes.
    send(message(iso(at(12, 0, 0)), QStringLiteral("now")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("future"));

    // 12:04:00 less 12:03:49 is 11 s, one second over the tolerance, so the message is still
    // refused although it carries the current time.
    m_env->setNow(at(12, 3, 49));
    send(message(iso(at(12, 3, 49)), QStringLiteral("11 s before")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("future"));
    // Two refusals: the message stamped 12:00:00 and the one stamped 12:03:49.
    QCOMPARE(health().ignoredByReason().value(ServiceRabbit::kReasonStale), 2);

    // Exactly 10 s before the reference, which the tolerance includes. The reference now moves
    // back to 12:03:50 and the hold ends.
    m_env->setNow(at(12, 3, 50));
    send(message(iso(at(12, 3, 50)), QStringLiteral("10 s before")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("10 s before"));
}

// A context without a stamp cannot be judged by age, so it is applied, and it also clears the
// reference. The message after it has nothing to be compared with.
void TestServiceRabbitFilters::messageWithoutCreatedAtDisablesAgeTest()
{
    send(message(iso(at(12, 0, 0)), QStringLiteral("stamped")));
    send(LinkTestEnvironment::contextMessage(
        kLocal, LinkTestEnvironment::context(QStringLiteral("unstamped")), std::nullopt));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("unstamped"));
    QVERIFY(handlerLogged(QStringLiteral("Применяем контекст без createdAt "
                                         "prevCreatedAt[2024-05-01 12:00:00.000] "
                                         "contextTerminalId[pos-terminal-7]")));
    QVERIFY(handlerLogged(QStringLiteral("Применяем app context createdAt[null] "
                                         "currentIikoScreen[order] orderOpened[true] "
                                         "orderId[order-unstamped] orderNumber[17]")));
    // Had the reference stayed at 12:00:00, the message from 11:00:00 below would be an hour too
    // old and refused.
    QVERIFY(!rabbit().prevCreatedAt());

    // Whatever its age, the next one is applied ...
    send(message(iso(at(11, 0, 0)), QStringLiteral("an hour old")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("an hour old"));
    // ... but the future limit still holds.
    send(LinkTestEnvironment::contextMessage(
        kLocal, LinkTestEnvironment::context(QStringLiteral("x")), std::nullopt));
    // 301 s ahead of the clock. This limit compares with the clock and not with the last message,
    // so it holds even with no reference.
    send(message(iso(at(12, 5, 1)), QStringLiteral("too far ahead")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("x"));
    // The whole text is compared, so it also shows that the hour-old message was not counted as
    // stale.
    QCOMPARE(health().ignoredByReason().toText(),
             ServiceRabbit::kReasonFuture + QStringLiteral(":1"));
}

// With a lag of 7 minutes, over the limit of 5, each message looks as if it came from the future.
// The test follows the listener from refusing them to working out the lag, allowing for it, and
// dropping the allowance when the clock is right again.
void TestServiceRabbitFilters::clockBehindTheTerminalIsFoundAndAllowedFor()
{
    // This screen's clock runs 7 minutes behind the terminal's.
    const qint64 skew = 7 * kMinute;
    // Moves the screen's clock and stamps the message by the terminal's, 7 minutes later. Each
    // message therefore shows exactly the same difference, which is what makes the skew count as
    // steady.
    const auto sendAt = [&](int second, const QString &marker) {
        m_env->setNow(at(12, 0, second));
        send(message(iso(at(12, 0, second) + skew), marker));
    };
    sendAt(0, QStringLiteral("first"));
    sendAt(5, QStringLiteral("second"));
    QCOMPARE(health().ignoredByReason().value(ServiceRabbit::kReasonFuture), 2);
    // Two messages that agree are not enough: both were refused and no allowance is made yet.
    QCOMPARE(rabbit().clockSkewMicros(), 0);

    // A third one agreeing with them: a steady skew, logged once with its size.
    sendAt(10, QStringLiteral("third"));
    // The third message is itself applied under the new allowance, not merely used as evidence for
    // the next one.
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("third"));
    // The three differences are equal, so the result is exact: 7 minutes are 420 s, the 420000 ms
    // of the log line.
    QCOMPARE(rabbit().clockSkewMicros(), skew);
    const QString found = QStringLiteral("Часы экрана отстают от терминала, возраст сообщений "
                                         "считается с поправкой skewMs[420000]");
    QVERIFY(m_env->hasLine(found, LogLevel::Error));
    // Nine more messages, from second 15 to second 55. They pass with the allowance in place, the
    // log line is not repeated and the count of refusals stays at 2.
    for (int second = 15; second < 60; second += 5)
        sendAt(second, QStringLiteral("at %1").arg(second));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("at 55"));
    QCOMPARE(m_env->countContaining(found), 1);
    QCOMPARE(health().ignoredByReason().value(ServiceRabbit::kReasonFuture), 2);

    // Ages are still judged, against the terminal's clock: 6 minutes ahead of it is too far,
    // and an older message is still stale.
    m_env->setNow(at(12, 1, 0));
    // The clock shows 12:01:00, which with the allowance is 12:08:00. The stamp is 12:14:00, 6
    // minutes ahead of that and so past the limit.
    send(message(iso(at(12, 1, 0) + skew + 6 * kMinute), QStringLiteral("too far")));
    // Stamped 12:07:30, while the last applied message, "at 55", carries 12:07:55: 25 s older, so
    // stale.
    send(message(iso(at(12, 0, 30) + skew), QStringLiteral("stale")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("at 55"));
    QCOMPARE(health().ignoredByReason().value(ServiceRabbit::kReasonFuture), 3);
    QCOMPARE(health().ignoredByReason().value(ServiceRabbit::kReasonStale), 1);

    // The clock is put right: messages fit it again and the allowance goes.
    m_env->setNow(at(12, 8, 10));
    // Clock and stamp now agree at 12:08:10. That is later than the last applied stamp, 12:07:55,
    // so the age test does not get in the way and the message can show that the lag is gone.
    send(message(iso(at(12, 8, 10)), QStringLiteral("clock fixed")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("clock fixed"));
    QCOMPARE(rabbit().clockSkewMicros(), 0);
    // A single odd stamp is no skew.
    send(message(iso(at(12, 8, 10) + skew), QStringLiteral("odd")));
    // The odd message is 7 minutes ahead with no allowance left, so it is refused, and alone it
    // does not bring the allowance back.
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("clock fixed"));
    QCOMPARE(rabbit().clockSkewMicros(), 0);
}

// A waiting context may be skipped only for a later one of the same order and the same POS
// terminal. Each pair below differs in one of these respects, and an empty group marks a message
// that takes no part in this.
void TestServiceRabbitFilters::supersedeKeyGroupsContextsOfOneOrder()
{
    const auto key = [this](const QByteArray &body) {
        return ServiceRabbit::supersedeKeyOf(
            QByteArray(body).replace(kLocal.toUtf8(), local().toUtf8()));
    };
    const AmqpSupersedeKey a1 = key(message(iso(at(12, 0, 0)), QStringLiteral("a")));
    const AmqpSupersedeKey a2 = key(message(iso(at(12, 0, 1)), QStringLiteral("a")));
    const AmqpSupersedeKey b2 = key(message(iso(at(12, 0, 2)), QStringLiteral("b")));
    // Same order id and a later stamp than a1, so the terminal is the only thing left that can
    // keep them apart.
    const AmqpSupersedeKey other = key(LinkTestEnvironment::contextMessage(
        kLocal, LinkTestEnvironment::context(QStringLiteral("a"), QStringLiteral("pos-other")),
        iso(at(12, 0, 3))));
    // Without a stamp there is no telling which context is newer, so it neither replaces another
    // nor is replaced.
    const AmqpSupersedeKey unstamped = key(LinkTestEnvironment::contextMessage(
        kLocal, LinkTestEnvironment::context(QStringLiteral("a")), std::nullopt));
    QVERIFY(a2.supersedes(a1));
    QVERIFY(!a1.supersedes(a2)); // never by an older one
    QVERIFY(!b2.supersedes(a1)); // another order
    QVERIFY(!other.supersedes(a1)); // another terminal's
    QVERIFY(!unstamped.supersedes(a1));
    QVERIFY(!a2.supersedes(unstamped));
    // What the filters must see whole is never grouped.
    QVERIFY(key("not json").group.isEmpty());
    QVERIFY(key(json({ { "method", "update_config" } })).group.isEmpty());
    // Nor is a context the full read would refuse, however sound its envelope.
    QJsonObject unreadable = LinkTestEnvironment::context(QStringLiteral("a"));
    // The order id and the stamp can still be read from this body. Giving it a group would let a
    // newer context hide its decode error.
    unreadable[QStringLiteral("orderOpened")] = QStringLiteral("yes");
    QVERIFY(key(LinkTestEnvironment::contextMessage(kLocal, unreadable, iso(at(12, 0, 4))))
                .group.isEmpty());
}

// The two places where contexts are left out. With room for many, the skipping is done on taking;
// with a capacity of 1, it has already happened on pushing, so a plain takeAll() is enough. Either
// way one entry is handed over.
void TestServiceRabbitFilters::supersededContextStandsInForRefusedSuccessor_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<bool>("drainSkips");
    QTest::addColumn<int>("handedOver");
    // The UI thread skips what a later waiting context supersedes ...
    QTest::newRow("drain") << AmqpDeliveryQueue::kCapacity << true << 1;
    // ... and a full queue drops it to make room.
    QTest::newRow("full queue") << 1 << false << 1;
}

// A context is left out in the hand-over only in favour of one that is then shown: when the
// newest is refused (from the future), the newest valid one it superseded is shown instead.
void TestServiceRabbitFilters::supersededContextStandsInForRefusedSuccessor()
{
    QFETCH(int, capacity);
    QFETCH(bool, drainSkips);
    QFETCH(int, handedOver);

    m_env->setNow(at(12, 0, 0));
    // The marker stays "a", which keeps the three bodies in one order and so in one group. The
    // greeting text is what currentMarker() is expected to return below, so it tells them apart.
    // The placeholder is replaced here because these bodies do not pass through send().
    const auto body = [this](qint64 createdAt, const QString &greeting) {
        QJsonObject context = LinkTestEnvironment::context(QStringLiteral("a"));
        context[QStringLiteral("greetingText")] = greeting;
        return LinkTestEnvironment::contextMessage(kLocal, context, iso(createdAt))
            .replace(kLocal.toUtf8(), local().toUtf8());
    };
    AmqpDeliveryQueue queue(capacity, &ServiceRabbit::supersedeKeyOf);
    // Oldest first. The last is stamped an hour ahead of the clock, so it supersedes the other two
    // in the queue and is then refused by the listener.
    const QList<QByteArray> bodies { body(at(11, 59, 58), QStringLiteral("older")),
                                     body(at(11, 59, 59), QStringLiteral("valid")),
                                     body(at(13, 0, 0), QStringLiteral("future")) };
    for (const QByteArray &bytes : bodies) {
        AmqpDeliveryQueue::Entry entry;
        entry.message.body = bytes;
        // As the worker does for a message that waits behind others.
        entry.key = ServiceRabbit::supersedeKeyOf(bytes);
        // With a capacity of 1 this holds only because the waiting entry is superseded and gives
        // up its place.
        QVERIFY(queue.push(std::move(entry)) != AmqpDeliveryQueue::Push::Full);
    }
    std::deque<AmqpDeliveryQueue::Entry> taken
        = drainSkips ? queue.takeAllSkippingSuperseded() : queue.takeAll();
    QCOMPARE(int(taken.size()), handedOver);
    // The whole message is passed on, not just its body: what it superseded has to reach the
    // listener too, or "valid" could not be shown.
    for (const AmqpDeliveryQueue::Entry &entry : taken)
        rabbit().onMessage(entry.message);

    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("valid"));
    // One entry is handed over but three messages are counted: one refused as from the future, one
    // applied and one superseded.
    QCOMPARE(health().rabbitMessages(), 3);
    QCOMPARE(health().contextUpdates(), 1);
    QCOMPARE(health().ignoredByReason().value(ServiceRabbit::kReasonFuture), 1);
    // The older one stays superseded by the one shown.
    QCOMPARE(health().ignoredByReason().value(ServiceRabbit::kReasonSuperseded), 1);
}

// The orders keep the id order-a, the same as the valid context's, so the two would be grouped if
// the key looked no further than the envelope and the id.
void TestServiceRabbitFilters::unreadableContextIsNeverSuperseded_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<bool>("drainSkips");
    QTest::addColumn<QByteArray>("order");
    // Envelope and order id sound, the order itself not: the full read fails on it.
    const QByteArray badCost = R"({"id":"order-a","orderItems":[{"primary":{"cost":"abc"}}]})";
    const QByteArray badFlag = R"({"id":"order-a","loyalty":{"loyaltyEnabled":"yes"}})";
    const QByteArray badLine = R"({"id":"order-a","orderItems":[null]})";
    QTest::newRow("drain, a cost that is no number")
        << AmqpDeliveryQueue::kCapacity << true << badCost;
    QTest::newRow("drain, a flag that is a text")
        << AmqpDeliveryQueue::kCapacity << true << badFlag;
    QTest::newRow("drain, a line that is null") << AmqpDeliveryQueue::kCapacity << true << badLine;
    // The same bad cost with a queue of one place, where the temptation is to drop the waiting
    // entry on push instead of on taking.
    QTest::newRow("full queue, a cost that is no number") << 1 << false << badCost;
}

// A waiting context that cannot be read is never left out in favour of a newer one: the
// listener reads it and counts its decode error (with its log line), as it does for one that
// waited for nothing, and the newer one is applied after it.
void TestServiceRabbitFilters::unreadableContextIsNeverSuperseded()
{
    QFETCH(int, capacity);
    QFETCH(bool, drainSkips);
    QFETCH(QByteArray, order);

    m_env->setNow(at(12, 0, 0));
    // Newer than the unreadable one by a second and of the same order: the successor that would
    // replace it if it could be read.
    const QByteArray valid = message(iso(at(11, 59, 59)), QStringLiteral("a"))
                                 .replace(kLocal.toUtf8(), local().toUtf8());
    // The same order, one second older, its order replaced by the unreadable one.
    QByteArray unreadable = message(iso(at(11, 59, 58)), QStringLiteral("a"))
                                .replace(kLocal.toUtf8(), local().toUtf8());
    // Points at the opening brace of the order, since the searched key with its colon is 8
    // characters long. If the key is not found, the result is 7 and the check below fails.
    const qsizetype from = unreadable.indexOf("\"order\":{") + 8;
    // Takes the first closing brace as the end of the order, which needs the order in the test
    // context to have no object inside it.
    const qsizetype to = unreadable.indexOf('}', from) + 1;
    QVERIFY(from > 8 && to > from);
    unreadable.replace(from, to - from, order);
    // Makes sure that the full read really refuses the body. If it were readable, skipping it
    // would be right and the test would prove nothing.
    QVERIFY_THROWS_EXCEPTION(std::exception, RabbitMessage::fromJsonBytes(unreadable));

    AmqpDeliveryQueue queue(capacity, &ServiceRabbit::supersedeKeyOf);
    // Added up over the drains, because the queue with one place has to be emptied once between
    // the two messages.
    int handedOver = 0;
    const auto drain = [&] {
        std::deque<AmqpDeliveryQueue::Entry> taken
            = drainSkips ? queue.takeAllSkippingSuperseded() : queue.takeAll();
        handedOver += int(taken.size());
        for (const AmqpDeliveryQueue::Entry &entry : taken)
            rabbit().onMessage(entry.message);
    };
    for (const QByteArray &bytes : { unreadable, valid }) {
        AmqpDeliveryQueue::Entry entry;
        entry.message.body = bytes;
        entry.key = ServiceRabbit::supersedeKeyOf(bytes);
        // A full queue drops nothing to make room for it: the worker waits for a drain.
        if (queue.push(entry) == AmqpDeliveryQueue::Push::Full) {
            // Reached with a capacity of 1 only: the unreadable entry holds the one place and may
            // not be dropped, so the listener reads it first. The first push was given a copy,
            // which is why the entry can still be pushed again.
            drain();
            QVERIFY(queue.push(std::move(entry)) != AmqpDeliveryQueue::Push::Full);
        }
    }
    // Hands over both entries from the large queue, or only the valid one from the queue with one
    // place. The total is 2 in both cases.
    drain();
    QCOMPARE(handedOver, 2);

    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("a"));
    QCOMPARE(health().rabbitMessages(), 2);
    // The unreadable message leaves its decode error and the newer one is applied; the count of
    // superseded messages stays at 0.
    QCOMPARE(health().rabbitDecodeErrors(), 1);
    QCOMPARE(health().contextUpdates(), 1);
    QCOMPARE(health().ignoredByReason().value(ServiceRabbit::kReasonSuperseded), 0);
    QVERIFY(handlerLogged(QStringLiteral("Failed decode payload [") + QString::fromUtf8(unreadable)
                              + QLatin1Char(']'),
                          LogLevel::Error));
}

// A reference that lies beyond the future limit is dropped, not compared with. Otherwise the
// message stamped 11:58:00 would be 6 minutes older than the reference of 12:04:00, and the screen
// would refuse messages until the clock caught up.
void TestServiceRabbitFilters::prevCreatedAtFromFutureIsReset()
{
    send(message(iso(at(12, 4, 0)), QStringLiteral("ahead")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("ahead"));

    // The local clock is set back: the applied time is now more than 300 s ahead.
    m_env->setNow(at(11, 58, 0));
    send(message(iso(at(11, 58, 0)), QStringLiteral("after clock change")));
    QVERIFY(handlerLogged(QStringLiteral("Сброс некорректного prevCreatedAt из будущего "
                                         "prevCreatedAt[2024-05-01 12:04:00.000] "
                                         "now[2024-05-01 11:58:00.000]"),
                          LogLevel::Error));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("after clock change"));
    // The reference is now the stamp of the message just applied, so the age test works again from
    // there.
    QCOMPARE(rabbit().prevCreatedAt()->microsSinceEpoch(), at(11, 58, 0));
    QCOMPARE(health().ignoredByReason().toText(), QStringLiteral("-"));
}

// An update_config addressed to this screen changes the settings in memory only. The test first
// stores a connect reply with one PIN, then updates it, and finally reads the store through a
// second service.
void TestServiceRabbitFilters::configUpdateChangesPinUntilRestart()
{
    ServiceTerminals &terminals = di<ServiceTerminals>();
    bool stored = false;
    // The store answers through a callback, and the test waits for it: the check at the end reads
    // what was saved here.
    terminals.setData(LinkTestEnvironment::connectResponse(LinkTestEnvironment::connectReply()),
                      [&stored](bool ok) { stored = ok; });
    QTRY_VERIFY(stored);
    QCOMPARE(terminals.getSettingsPin(), QStringLiteral("zx41"));

    send(json({ { QStringLiteral("method"), QStringLiteral("update_config") },
                { QStringLiteral("data"),
                  QJsonObject { { QStringLiteral("terminal_id"), kLocal },
                                { QStringLiteral("key"), QStringLiteral("guest-screen-app") },
                                { QStringLiteral("data"),
                                  QJsonObject { { QStringLiteral("session_timeout_minutes"), 10 },
                                                { QStringLiteral("settings_pin"),
                                                  QStringLiteral("zq98") } } } } } }));
    QCOMPARE(terminals.getSettingsPin(), QStringLiteral("zq98"));
    QCOMPARE(terminals.connectData()->config.data->sessionTimeoutMinutes, 10);
    // The rest of the reply stays.
    QCOMPARE(terminals.connectData()->rabbitMqConfig.password, QStringLiteral("broker-secret-42"));
    QVERIFY(m_env->hasLine(QStringLiteral("data [{\"session_timeout_minutes\":10,"
                                          "\"settings_pin\":\"***\"}]")));
    // A configuration update is neither a context nor an ignored message, so both counters stay as
    // they were.
    QCOMPARE(health().contextUpdates(), 0);
    QCOMPARE(health().ignoredByReason().toText(), QStringLiteral("-"));

    // The PIN reaches no log line, not even the "Received" one.
    QCOMPARE(m_env->countContaining(QStringLiteral("zq98")), 0);
    QVERIFY(m_env->hasLine(
        QStringLiteral("Received {\"data\":{\"data\":{\"session_timeout_minutes\":10,"
                       "\"settings_pin\":\"***\"},\"key\":\"guest-screen-app\","
                       "\"terminal_id\":\"")
            + local() + QStringLiteral("\"},\"method\":\"update_config\"}"),
        LogLevel::Debug));

    // Not stored: the next run has the PIN of the last connect.
    ServiceTerminals restarted;
    // A second instance plays the next start of the program. It finds zx41, the PIN that setData()
    // stored, and not the later zq98.
    LinkTestEnvironment::initTerminals(restarted);
    QCOMPARE(restarted.getSettingsPin(), QStringLiteral("zx41"));
}

// Before any connect reply there is nothing for the update to change. It must not create connect
// data of its own, so the PIN stays the fallback one.
void TestServiceRabbitFilters::configUpdateWithoutConnectData()
{
    send(json({ { QStringLiteral("method"), QStringLiteral("update_config") },
                { QStringLiteral("data"),
                  QJsonObject { { QStringLiteral("terminal_id"), kLocal },
                                { QStringLiteral("key"), QStringLiteral("guest-screen-app") },
                                { QStringLiteral("data"),
                                  QJsonObject { { QStringLiteral("settings_pin"),
                                                  QStringLiteral("zq98") } } } } } }));
    QVERIFY(!di<ServiceTerminals>().connectData());
    QCOMPARE(di<ServiceTerminals>().getSettingsPin(), LinkTestEnvironment::kFallbackPin);
}

// An unreadable body is reported to the error service, and the listener goes on with the next
// message. The error must not escape onMessage(), or the test would end at the first send().
void TestServiceRabbitFilters::decodeErrorIsReportedAndNextMessageHandled()
{
    // Declared before the client and so destroyed after it: the client has its server for as long
    // as it lives.
    FakeHttpServer server;
    QVERIFY(server.start());
    FakeSentryService sentryService(server);
    SentryClient sentry;
    SentryOptions options;
    options.dsn = sentryService.dsn();
    QVERIFY(sentry.start(options));

    send("{\"method\": ");
    QCOMPARE(health().rabbitDecodeErrors(), 1);
    QVERIFY(
        handlerLogged(QStringLiteral("Failed decode payload [{\"method\": ]"), LogLevel::Error));
    // The report is sent over HTTP to the fake server, so it arrives later than send() returns and
    // has to be waited for.
    QTRY_COMPARE(sentryService.eventCount(), 1);
    // The event may come in as an envelope or through the store endpoint. value(0) gives an empty
    // item for the list that stayed empty, so joining the two bodies works for either.
    const QByteArray report
        = sentryService.envelopes().value(0).body + sentryService.stored().value(0).body;
    QVERIFY2(report.contains("ServiceRabbit"), report.constData());
    QVERIFY(report.contains("onMessage"));

    send(message(iso(at(12, 0, 0)), QStringLiteral("next")));
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("next"));
    // Both messages are counted as received, while the decode error count stays at the one from
    // before.
    QCOMPARE(health().rabbitMessages(), 2);
    QCOMPARE(health().rabbitDecodeErrors(), 1);
}

GS_TEST_MAIN(TestServiceRabbitFilters)
#include "tst_ServiceRabbitFilters.moc"
