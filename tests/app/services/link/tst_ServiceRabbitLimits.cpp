// The message listener against hostile and personal bodies: the guest's personal data never
// reaches a log line, an oversized body is dropped before it is logged or read, and a deeply
// nested one is refused without overflowing the stack.
#include "LinkTestEnvironment.h"
#include "TestMain.h"

#include <QJsonDocument>
#include <QTest>
#include <limits>

// Each test feeds raw bytes to the RabbitMQ message handler and then judges the result from
// outside, through the current context marker, the captured log lines and the health counters. Qt
// Test runs init() before and cleanup() after each private slot, so a test works on an environment
// of its own. The exact counts, such as one ignored message, hold only because nothing carries
// over from the test before.
class TestServiceRabbitLimits : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The environment comes first, then the terminals, because the next step hands the session
        // taken from the terminals to the listener.
        m_env = std::make_unique<LinkTestEnvironment>();
        LinkTestEnvironment::initTerminals(di<ServiceTerminals>());
        di<ServiceRabbit>().setSession(di<ServiceTerminals>().rabbitSession());
        LinkTestEnvironment::setPayload();
    }
    void cleanup() { m_env.reset(); }

    void personalDataIsMaskedInEveryLine()
    {
        QJsonObject context = LinkTestEnvironment::context(QStringLiteral("m1"));
        QJsonObject order = context.value(QStringLiteral("order")).toObject();
        order.insert(
            QStringLiteral("client"),
            QJsonObject { { QStringLiteral("name"), QStringLiteral("Мария") },
                          { QStringLiteral("surname"), QStringLiteral("Склодовская") },
                          { QStringLiteral("phoneNumber"), QStringLiteral("+79161234567") },
                          { QStringLiteral("cardNumber"), QStringLiteral("6001002003004005") },
                          { QStringLiteral("imageUrl"), QString() } });
        // toObject() returned a copy, so the changed order has to be put back, or the message
        // would go out without the client.
        context.insert(QStringLiteral("order"), order);
        // Escaped keys must not slip past the mask.
        const QByteArray body = LinkTestEnvironment::contextMessage(
                                    local(), context, LinkTestEnvironment::localIso(m_env->now()))
                                    .replace("\"cardNumber\"", "\"card\\u004eumber\"");
        di<ServiceRabbit>().onMessage(body);
        QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("m1"));
        // The context keeps the full card number: the escaped key decodes to cardNumber, and
        // masking affects only the logged text.
        QCOMPARE(di<ServiceAppContext>().context()->order->client->cardNumber,
                 QStringLiteral("6001002003004005"));

        const QString all = m_env->allText();
        // The fragments are longer than the four trailing digits a mask may show. For the phone,
        // "1234567" would catch a mask that left seven digits, while "***4567" passes.
        for (const QString &personal : { QStringLiteral("Склодовская"), QStringLiteral("1234567"),
                                         QStringLiteral("6001002003"), QStringLiteral("9161234") })
            QVERIFY2(!all.contains(personal), qPrintable(personal));
        // The keys are in alphabetical order, as QJsonObject writes them, not in the order of
        // insertion. The first name stays readable and an empty imageUrl stays empty instead of
        // turning into stars.
        QCOMPARE(m_env->countContaining(
                     QStringLiteral("\"client\":{\"cardNumber\":\"***4005\",\"imageUrl\":\"\","
                                    "\"name\":\"Мария\",\"phoneNumber\":\"***4567\","
                                    "\"surname\":\"***\"}")),
                 1);
    }

    void oversizedBodyIsDroppedUnread()
    {
        QByteArray body = LinkTestEnvironment::contextMessage(
            local(), LinkTestEnvironment::context(QStringLiteral("big")), std::nullopt);
        // The padding goes in just after the opening brace as an ordinary member. Its value alone
        // is kMaxBodyBytes long, so the whole body is certain to exceed the limit.
        body.insert(1, "\"pad\":\"" + QByteArray(ServiceRabbit::kMaxBodyBytes, 'x') + "\",");
        di<ServiceRabbit>().onMessage(body);
        QCOMPARE(LinkTestEnvironment::currentMarker(), QString());
        QVERIFY(m_env->hasLine(QStringLiteral("Сообщение отброшено: размер [%1] больше [%2]")
                                   .arg(body.size())
                                   .arg(ServiceRabbit::kMaxBodyBytes),
                               LogLevel::Error));
        QCOMPARE(m_env->countContaining(QStringLiteral("Received")), 0);
        QCOMPARE(di<ServiceConnectionHealth>().ignoredByReason().toText(),
                 ServiceRabbit::kReasonTooLarge + QStringLiteral(":1"));
        // A dropped body still counts as a received message, besides being counted under its
        // reason.
        QCOMPARE(di<ServiceConnectionHealth>().rabbitMessages(), 1);
        // The next ordinary body is read.
        di<ServiceRabbit>().onMessage(LinkTestEnvironment::contextMessage(
            local(), LinkTestEnvironment::context(QStringLiteral("m2")), std::nullopt));
        QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("m2"));
    }

    void deeplyNestedBodyIsRefused()
    {
        const int depth = 100000;
        // The brackets balance, so depth is the only thing wrong with the body. At 200050 bytes it
        // must stay within kMaxBodyBytes, or the size check would drop it first and no "Received"
        // line would appear.
        const QByteArray body = "{\"method\":\"create_task\",\"password\":\"pw-1\",\"data\":"
            + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
        di<ServiceRabbit>().onMessage(body);
        QCOMPARE(di<ServiceConnectionHealth>().rabbitDecodeErrors(), 1);
        QVERIFY(m_env->hasLine(
            QStringLiteral("Received <%1 bytes, not shown: nested too deep>").arg(body.size()),
            LogLevel::Debug));
        // The password stands before the nested part, so logging even the beginning of the refused
        // body would reveal it.
        QCOMPARE(m_env->countContaining(QStringLiteral("pw-1")), 0);
    }

    void overflowingNumbersAreClamped()
    {
        // A year of six digits: far in the future, never a wrapped-around past.
        const std::optional<IsoDateTime> far = IsoDateTime::parse(u"999999-12-31T23:59:59Z");
        QVERIFY(far);
        // Year 999999 is about 3.1e19 microseconds after the epoch, above the 64-bit maximum of
        // about 9.2e18, so parsing yields kMaxMicros.
        QCOMPARE(far->microsSinceEpoch(), IsoDateTime::kMaxMicros);
        // kMaxMicros has to leave room below the 64-bit limit, so that adding an hour to a clamped
        // time still gives a later one.
        QVERIFY(far->addMicros(3600LL * 1000000) > *far);
        di<ServiceRabbit>().onMessage(LinkTestEnvironment::contextMessage(
            local(), LinkTestEnvironment::context(QStringLiteral("far")),
            QStringLiteral("+999999-12-31T23:59:59")));
        QCOMPARE(LinkTestEnvironment::currentMarker(), QString());
        QCOMPARE(di<ServiceConnectionHealth>().ignoredByReason().toText(),
                 ServiceRabbit::kReasonFuture + QStringLiteral(":1"));

        // A session timeout from the broker whose three quarters overflow 64 bits.
        ServiceTerminals &terminals = di<ServiceTerminals>();
        bool stored = false;
        terminals.setData(LinkTestEnvironment::connectResponse(LinkTestEnvironment::connectReply()),
                          [&stored](bool ok) { stored = ok; });
        // The result arrives through a callback, so the test waits for it; connectData() is
        // dereferenced further down.
        QTRY_VERIFY(stored);
        di<ServiceRabbit>().onMessage(
            "{\"method\":\"update_config\",\"data\":{\"terminal_id\":\"" + local().toUtf8()
            + "\",\"key\":\"guest-screen-app\",\"data\":{\"session_timeout_minutes\":"
              "4000000000000000000}}}");
        const std::optional<qint64> timeout
            = terminals.connectData()->config.data->sessionTimeoutMinutes;
        // The value fits in 64 bits and is stored unchanged; the limit is applied only when the
        // freshness limit is calculated.
        QCOMPARE(timeout, std::optional<qint64>(4000000000000000000));
        const qint64 clamped = ServiceTerminals::kMaxSessionTimeoutMinutes;
        // Three quarters of 4e18 would pass through 1.2e19, which overflows, so the clamp must
        // precede the multiplication. Adding 2 rounds to the nearest minute: 30 gives 92 / 4 = 23.
        QCOMPARE(ServiceTerminals::freshnessLimitMinutes(timeout), (clamped * 3 + 2) / 4);
        // The smallest qint64 has no positive counterpart, so it cannot simply be negated; the
        // expected result mirrors the positive limit.
        QCOMPARE(ServiceTerminals::freshnessLimitMinutes(std::numeric_limits<qint64>::min()),
                 -((clamped * 3 + 2) / 4));
    }

private:
    QString local() const { return di<ServiceTerminals>().terminalId(); }

    std::unique_ptr<LinkTestEnvironment> m_env;
};

GS_TEST_MAIN(TestServiceRabbitLimits)
#include "tst_ServiceRabbitLimits.moc"
