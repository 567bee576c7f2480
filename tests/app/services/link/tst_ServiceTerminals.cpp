// The terminal session against the terminals stub on 127.0.0.1: local id, protected storage
// of the connect reply, connect and subscribe bodies and outcomes, the keep-alive schedule
// with its recovery and alert (driven by a settable clock, the timer's slot called directly),
// the settings PIN and the device name.
#include "ApiUnknownError.h"
#include "FailedSubscribeError.h"
#include "FakeHttpServer.h"
#include "FakeTerminalsService.h"
#include "LinkTestEnvironment.h"
#include "RequestException.h"
#include "RestTestSupport.h"
#include "ServiceRabbitError.h"
#include "TestErrorPresenter.h"
#include "TestMain.h"
#include "TestSubscriptionErrorPresenter.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

using RestTestSupport::await;
using RestTestSupport::errorAs;

namespace {

// Times in these tests are microseconds, the unit of microsSinceEpoch(), so one second is
// 1,000,000 and kMinute is 60,000,000. Timer intervals are compared separately, as
// std::chrono::milliseconds.
constexpr qint64 kSecond = 1'000'000;
constexpr qint64 kMinute = 60 * kSecond;

// Gives a local time of day on the fixed test date, in microseconds, so that the result can go
// into setNow() and be compared with microsSinceEpoch(). For example, at(13, 0, 0, 1) is one
// millisecond past 13:00, and the log lines show at(10, 0) as 2024-05-01T10:00:00.000.
qint64 at(int h, int m, int s = 0, int ms = 0)
{
    return LinkTestEnvironment::localMicros(h, m, s, ms);
}

// Returns an empty array both for an empty file and for one that cannot be opened. A check that
// some text is absent therefore means something only when the file is known to have content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test, apart from init, cleanup and the slots ending in
// _data, which supply the rows for the test of the same name. The helpers below stand under plain
// private so that they are not taken for tests.
class TestServiceTerminals : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and again before each data row, so no row sees the storage, requests
    // or counters of the row before it.
    void init();
    void cleanup();

    void localTerminalIdIsMadeOnceAndKept();
    void connectReplyIsProtectedAtRest();
    void forgottenReplyIsRemovedFromStorage();
    void clearReplyOfOlderVersionIsMovedIntoProtectedStorage();
    void unreadableStoredReplyIsDropped();
    void settingsPin_data();
    void settingsPin();

    void connectBody_data();
    void connectBody();
    void connectRequestFailure_data();
    void connectRequestFailure();
    void subscribeBody_data();
    void subscribeBody();
    void subscribeWithoutPayload();
    void subscribeRefused_data();
    void subscribeRefused();
    void subscribeRequestFailure();
    void subscribeResultThatIsNoContext();

    void freshnessLimit_data();
    void freshnessLimit();
    void keepAliveSubscribesOnlyWhenStale();
    void timerWithoutConnectDataStops();
    void timerSubscribeWithoutPayloadRearms();
    void failureStreakRecoversThenAsks();
    void popupKeepsRetryingSlowlyAndClosesOnSuccess();
    void wallClockJumpsChangeNoInterval();
    void connectReplyStartsKeepAliveWhateverTheBroker();
    void listenerGetsItsSessionWithTheConnect();
    void popupCannotBeShown_data();
    void popupCannotBeShown();
    void onlyTimerFailuresStartStreakAndAnySuccessEndsIt();
    void clearAndDispose();

    void deviceNameLookupIsSharedAndStoredNameWins();

private:
    ServiceTerminals &terminals() { return di<ServiceTerminals>(); }
    ServiceConnectionHealth &health() { return di<ServiceConnectionHealth>(); }
    // The cast holds because init() registers a TestSubscriptionErrorPresenter under the interface
    // type. Once popupCannotBeShown() has unregistered it, this accessor must not be used in that
    // row.
    TestSubscriptionErrorPresenter &presenter()
    {
        return static_cast<TestSubscriptionErrorPresenter &>(di<SubscriptionErrorPresenter>());
    }
    // Keeps a reply as if a connect had brought it, without any request, and returns once the
    // service has reported that it is stored. Tests can then rely on both the kept data and the
    // protected copy.
    void storeReply(const QJsonObject &reply);
    void setDeviceName(const QString &name);
    // Makes the broker unreachable at once, so a connect fails in its listener step.
    void useDeadBroker();

    // The order follows the dependencies: the stub holds on to the server, and the environment is
    // built from the stub's base URL. Members are destroyed in reverse order, so what depends on
    // the server goes first even if cleanup() did not run.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<FakeTerminalsService> m_stub;
    std::unique_ptr<LinkTestEnvironment> m_env;
};

void TestServiceTerminals::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    // A failed check in init() makes Qt Test skip the test body, so no test runs against a server
    // that did not start.
    QVERIFY(m_server->start());
    m_stub = std::make_unique<FakeTerminalsService>(*m_server);
    m_env = std::make_unique<LinkTestEnvironment>(m_stub->baseUrl());
    // Recording presenters stand in for the real alerts. The tests read from them how often an
    // alert was shown and with what text, and press its button in code.
    Registry::instance().registerSingleton<SubscriptionErrorPresenter>(
        std::make_unique<TestSubscriptionErrorPresenter>());
    Registry::instance().registerSingleton<ErrorPresenter>(std::make_unique<TestErrorPresenter>());
    di<ServiceDevice>().init();
    // Comes last, since the terminals service reads its storage here and the tests expect it to be
    // ready, with its local id, when they begin.
    LinkTestEnvironment::initTerminals(terminals());
}

void TestServiceTerminals::cleanup()
{
    // Taken down in the reverse order of init(), so the services stop before the stub and the
    // server they talk to are gone.
    m_env.reset();
    m_stub.reset();
    m_server.reset();
}

void TestServiceTerminals::storeReply(const QJsonObject &reply)
{
    bool stored = false;
    // Storing finishes through a callback, so the flag starts false and the wait below lets the
    // event loop run until the callback sets it. A callback that reports false leaves the flag
    // unset and fails the wait.
    terminals().setData(LinkTestEnvironment::connectResponse(reply),
                        [&stored](bool ok) { stored = ok; });
    QTRY_VERIFY(stored);
}

void TestServiceTerminals::setDeviceName(const QString &name)
{
    di<ToolsStorage>().putString(ServiceDevice::kKeyDeviceName, name);
    // The device service picks up the stored name in init(), so it has to run again after the name
    // is written. Without it the service would go on with the state from the fixture's init().
    di<ServiceDevice>().init();
}

void TestServiceTerminals::useDeadBroker()
{
    // A port on which nothing listens makes the connection fail quickly, instead of waiting for a
    // timeout or reaching a real broker on the machine.
    const int port = FakeHttpServer::unusedPort();
    ServiceRabbit &rabbit = di<ServiceRabbit>();
    // The adjuster changes the settings used for the connection, not the reply. Logs and the kept
    // data still show port 5672 from the reply while the attempt goes to the unused port.
    rabbit.setSettingsAdjuster([port](AmqpConnectionSettings &settings) {
        settings.port = port;
        // A single attempt lets the connect report its failure at once, so the awaiting test does
        // not sit through a series of retries.
        settings.connectionAttempts = 1;
        settings.attemptDelayMs = 10;
    });
    // The background reconnects must not spin during the test.
    AmqpServiceTimings timings;
    // A full minute for both pauses is far longer than a test takes, so the next reconnect falls
    // outside it and cannot add log lines or change state during the checks.
    timings.reconnectDelayMs = 60000;
    timings.seriesPauseMs = 60000;
    rabbit.setManagerTimings(timings);
}

// ---- local id and stored reply ----

void TestServiceTerminals::localTerminalIdIsMadeOnceAndKept()
{
    const QString id = terminals().terminalId();
    // QUuid is null for text it cannot parse, so the next check proves the id is well formed.
    // QUuid also accepts braces, which is why the exact text is compared with the form without
    // them.
    const QUuid uuid(id);
    QVERIFY(!uuid.isNull());
    QCOMPARE(uuid.version(), QUuid::Random);
    QCOMPARE(id, uuid.toString(QUuid::WithoutBraces));
    QCOMPARE(di<ToolsStorage>().getString(ServiceTerminals::kKeyTerminalId), id);

    // A second service over the same storage acts as the next start of the application. It must
    // find the stored id and not make a new one, because the id is part of the connect path.
    ServiceTerminals again;
    LinkTestEnvironment::initTerminals(again);
    QCOMPARE(again.terminalId(), id);
}

void TestServiceTerminals::connectReplyIsProtectedAtRest()
{
    // Both values are unusual enough that finding them in a file or a log can only mean they
    // leaked from this reply.
    storeReply(LinkTestEnvironment::connectReply(QStringLiteral("broker-secret-42"),
                                                 QStringLiteral("zx41")));
    // Forces the settings to disk first, so the bytes read below are the current ones and not an
    // earlier state of the file.
    di<ToolsStorage>().flush();

    // Neither the store nor the protected storage's files hold a credential in clear.
    const QByteArray store = fileBytes(m_env->storagePath());
    // fileBytes() gives an empty array for a missing file, and every "does not contain" check
    // would pass on that. This line makes the checks that follow meaningful.
    QVERIFY(!store.isEmpty());
    QVERIFY(!store.contains("broker-secret-42"));
    QVERIFY(!store.contains("zx41"));
    // Even the key must be missing from the plain store, so the reply was not written there in any
    // form, readable or not.
    QVERIFY(!store.contains(ServiceTerminals::kKeyStorage.toUtf8()));
    const SecretFileStore files(m_env->secretFolder());
    QVERIFY(files.contains(ServiceTerminals::kKeyStorage));
    QVERIFY(!fileBytes(files.dataFilePath()).contains("broker-secret-42"));

    // The log line has the reply with both values masked.
    const QString text = m_env->allText();
    QVERIFY(!text.contains(QStringLiteral("broker-secret-42")));
    QVERIFY(!text.contains(QStringLiteral("zx41")));
    // The whole line is compared, which shows that masking replaces just the password and the PIN.
    // The id, number, host, port and session timeout stay readable for support.
    QVERIFY(m_env->hasLine(
        QStringLiteral("Вызван {\"id\":\"gs-1\",\"number\":12,\"rabbit_mq_config\":{\"user\":"
                       "\"guest\",\"password\":\"***\",\"vhost\":\"/\",\"host\":\"127.0.0.1\","
                       "\"port\":\"5672\"},\"config\":{\"data\":{\"session_timeout_minutes\":240,"
                       "\"settings_pin\":\"***\"}},\"attributes\":[],\"tasks\":[]}")));

    // The next run reads it back: available before any request.
    ServiceTerminals restarted;
    LinkTestEnvironment::initTerminals(restarted);
    // Checked straight after initTerminals(), without waiting: the reply has to be there when
    // start-up returns, not at some later turn of the event loop.
    QVERIFY(restarted.connectData());
    QCOMPARE(restarted.connectData()->toJsonString(), terminals().connectData()->toJsonString());
    QCOMPARE(restarted.getSettingsPin(), QStringLiteral("zx41"));
    // Zero requests proves that the restarted service got its data from storage and not from the
    // terminals service.
    QCOMPARE(m_stub->connectRequests().size(), 0);
}

void TestServiceTerminals::forgottenReplyIsRemovedFromStorage()
{
    storeReply(LinkTestEnvironment::connectReply());
    bool removed = false;
    // An empty optional means "forget": the service drops the reply and removes the protected
    // copy, then reports through the same kind of callback as a store does.
    terminals().setData(std::nullopt, [&removed](bool ok) { removed = ok; });
    QTRY_VERIFY(removed);
    QVERIFY(m_env->hasLine(QStringLiteral("Вызван null")));
    QVERIFY(!SecretFileStore(m_env->secretFolder()).contains(ServiceTerminals::kKeyStorage));

    // A fresh instance shows that the removal reached the storage itself and not just the memory
    // of the running service.
    ServiceTerminals restarted;
    LinkTestEnvironment::initTerminals(restarted);
    QVERIFY(!restarted.connectData());
}

void TestServiceTerminals::clearReplyOfOlderVersionIsMovedIntoProtectedStorage()
{
    const QString clearText
        = LinkTestEnvironment::connectResponse(
              LinkTestEnvironment::connectReply(QStringLiteral("old-secret-77")))
              .toJsonString();
    // Puts the reply as readable JSON into the plain settings under the same key that protected
    // storage uses, which is the layout the service has to migrate.
    di<ToolsStorage>().putString(ServiceTerminals::kKeyStorage, clearText);
    di<ToolsStorage>().flush();
    // Confirms that the clear password really is on disk. Without this the absence check after the
    // migration would pass even if nothing had ever been written.
    QVERIFY(fileBytes(m_env->storagePath()).contains("old-secret-77"));

    ServiceTerminals upgraded;
    // Initialization does the whole move: it reads the clear copy, writes it to protected storage
    // and deletes it from the settings. The file is examined below without a flush or a wait, so
    // the deletion must be on disk by the time this returns.
    LinkTestEnvironment::initTerminals(upgraded);
    QVERIFY(upgraded.connectData());
    QCOMPARE(upgraded.connectData()->rabbitMqConfig.password, QStringLiteral("old-secret-77"));
    QVERIFY(!di<ToolsStorage>().getStringNullable(ServiceTerminals::kKeyStorage));
    QVERIFY(!fileBytes(m_env->storagePath()).contains("old-secret-77"));
    // The text is moved unchanged, byte for byte, and not parsed and written out again in another
    // shape.
    QCOMPARE(SecretFileStore(m_env->secretFolder()).read(ServiceTerminals::kKeyStorage).value,
             clearText);

    // From now on it comes from protected storage.
    ServiceTerminals next;
    LinkTestEnvironment::initTerminals(next);
    QCOMPARE(next.connectData()->rabbitMqConfig.password, QStringLiteral("old-secret-77"));
}

void TestServiceTerminals::unreadableStoredReplyIsDropped()
{
    bool written = false;
    // Valid JSON that is not a valid reply, since the id is a number where a reply has text. This
    // reaches the parsing error and not a storage error.
    di<SecretStore>().write(ServiceTerminals::kKeyStorage, QStringLiteral("{\"id\": 5}"),
                            [&written](const SecretResult &r) { written = r.isOk(); });
    QTRY_VERIFY(written);

    ServiceTerminals restarted;
    LinkTestEnvironment::initTerminals(restarted);
    QVERIFY(!restarted.connectData());
    QCOMPARE(m_env->countContaining(QStringLiteral("Сохраненный ответ connect не читается")), 1);
    // Removal from protected storage finishes after initTerminals() returns, hence the wait.
    // Dropping the entry keeps the same error from coming back at each start.
    QTRY_VERIFY(!SecretFileStore(m_env->secretFolder()).contains(ServiceTerminals::kKeyStorage));
    QCOMPARE(restarted.getSettingsPin(), LinkTestEnvironment::kFallbackPin);
}

// Each row leaves out one more or one less level of the path reply, config data, PIN. Wherever the
// path breaks off, the fallback PIN applies; only the last row reaches a PIN. That PIN is 0042,
// which would lose its zeros if it were ever treated as a number.
void TestServiceTerminals::settingsPin_data()
{
    QTest::addColumn<bool>("hasReply");
    QTest::addColumn<QJsonValue>("configData");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no reply") << false << QJsonValue() << LinkTestEnvironment::kFallbackPin;
    QTest::newRow("reply without config data")
        << true << QJsonValue(QJsonValue::Null) << LinkTestEnvironment::kFallbackPin;
    QTest::newRow("config data without PIN")
        << true << QJsonValue(QJsonObject { { QStringLiteral("session_timeout_minutes"), 5 } })
        << LinkTestEnvironment::kFallbackPin;
    QTest::newRow("terminal's PIN")
        << true
        << QJsonValue(QJsonObject { { QStringLiteral("settings_pin"), QStringLiteral("0042") } })
        << QStringLiteral("0042");
}

void TestServiceTerminals::settingsPin()
{
    QFETCH(bool, hasReply);
    QFETCH(QJsonValue, configData);
    QFETCH(QString, expected);

    if (hasReply) {
        QJsonObject reply = LinkTestEnvironment::connectReply();
        // Replaces the whole config object of the default reply, including the PIN it may carry,
        // so the row's own value is the only one the service can find.
        reply.insert(QStringLiteral("config"),
                     QJsonObject { { QStringLiteral("data"), configData } });
        storeReply(reply);
    }
    QCOMPARE(terminals().getSettingsPin(), expected);
}

// ---- connect ----

void TestServiceTerminals::connectBody_data()
{
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QString>("body");

    QTest::newRow("no device name")
        << QString()
        << QStringLiteral("{\"attributes\":[{\"key\":\"Device.os\",\"value\":\"windows\"}]}");
    QTest::newRow("stored device name")
        << QStringLiteral("Касса-2")
        << QStringLiteral("{\"attributes\":[{\"key\":\"Device.os\",\"value\":\"windows\"},"
                          "{\"key\":\"Device.name\",\"value\":\"Касса-2\"}]}");
}

// Follows a connect through request, keeping the reply and starting the listener. The dead broker
// makes the last step fail, which lets one test check the request body and also that a late
// failure does not undo the earlier steps.
void TestServiceTerminals::connectBody()
{
    QFETCH(QString, deviceName);
    QFETCH(QString, body);

    if (!deviceName.isEmpty())
        setDeviceName(deviceName);
    useDeadBroker();
    m_stub->setConnectReply(LinkTestEnvironment::connectReply(QStringLiteral("broker-secret-42")));

    const auto outcome = await(terminals().sendConnect(false));
    // Only completion is checked here, because this connect is expected to end in an error. The
    // kind of error is checked after the request has been examined.
    QVERIFY(outcome.done);

    const QList<FakeRequest> requests = m_stub->connectRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("PUT"));
    QCOMPARE(requests[0].path,
             QStringLiteral("/terminals/api/v1/terminals/") + terminals().terminalId()
                 + QStringLiteral("/components/guest-screen-app/connect"));
    QVERIFY(requests[0].query.isEmpty());
    QCOMPARE(QString::fromUtf8(requests[0].body), body);

    // The broker cannot be reached: the connect fails with the listener's error, and the
    // reply stays kept (and stored).
    QVERIFY(errorAs<ServiceRabbitError>(outcome));
    QVERIFY(terminals().connectData());
    QCOMPARE(terminals().connectData()->rabbitMqConfig.password,
             QStringLiteral("broker-secret-42"));
    // The reply is usable in memory at once, but its protected copy is written asynchronously, so
    // this check has to wait for it.
    QTRY_VERIFY(SecretFileStore(m_env->secretFolder()).contains(ServiceTerminals::kKeyStorage));
    QVERIFY(m_env->hasLine(QStringLiteral("Rabbit startListen запрошен host[127.0.0.1] port[5672] "
                                          "vhost[/] user[guest]")));
    // Neither the request log nor anything else carries the broker password.
    QVERIFY(!m_env->allText().contains(QStringLiteral("broker-secret-42")));
}

void TestServiceTerminals::connectRequestFailure_data()
{
    QTest::addColumn<bool>("showDefaultErrors");
    QTest::newRow("default errors shown") << true;
    QTest::newRow("default errors off") << false;
}

// Here the request itself fails, unlike in connectBody(), so there is no reply to keep. The caller
// gets the RequestException in both rows; the flag decides only whether the user also sees an
// alert.
void TestServiceTerminals::connectRequestFailure()
{
    QFETCH(bool, showDefaultErrors);

    const QString path = QStringLiteral("/terminals/api/v1/terminals/") + terminals().terminalId()
        + QStringLiteral("/components/guest-screen-app/connect");
    // Queued on the server for this exact method and path, so the connect gets the 404 and not the
    // stub's usual reply. The detail text in the body is what later appears as the alert's title.
    m_server->enqueue("PUT", path,
                      FakeReply::json(QJsonObject { { QStringLiteral("detail"),
                                                      QStringLiteral("Терминал не найден") } },
                                      404));
    const auto outcome = await(terminals().sendConnect(showDefaultErrors));
    QVERIFY(outcome.done);
    const auto error = errorAs<RequestException>(outcome);
    QVERIFY(error);
    QCOMPARE(error->statusCode(), 404);
    QVERIFY(!terminals().connectData());
    auto &alerts = static_cast<TestErrorPresenter &>(di<ErrorPresenter>());
    QCOMPARE(alerts.titles(),
             showDefaultErrors ? QStringList { QStringLiteral("Терминал не найден") }
                               : QStringList());
}

// ---- subscribe ----

void TestServiceTerminals::subscribeBody_data()
{
    QTest::addColumn<QString>("deviceName");
    QTest::newRow("no device name") << QString();
    QTest::newRow("stored device name") << QStringLiteral("Касса-2");
}

// Covers the successful path from the request to its effects: the context is applied, the success
// counted under its source, the time noted and the timer armed. Called without arguments,
// sendSubscribe() counts as the manual source, as the log lines show.
void TestServiceTerminals::subscribeBody()
{
    QFETCH(QString, deviceName);

    if (!deviceName.isEmpty())
        setDeviceName(deviceName);
    LinkTestEnvironment::setPayload();
    m_stub->setTaskResult(LinkTestEnvironment::context(QStringLiteral("from-subscribe")));
    // Set before the subscribe, since the service stamps the success with the current time and
    // that stamp is compared exactly below.
    m_env->setNow(at(10, 0));

    const auto outcome = await(terminals().sendSubscribe());
    QVERIFY(outcome.done);
    QVERIFY(!outcome.error);
    QVERIFY(outcome.value && *outcome.value);
    // Status 3 is the one the service treats as success; the refusal tests answer with 2.
    QCOMPARE((*outcome.value)->status, 3);

    const QList<FakeRequest> requests = m_stub->taskRequests();
    QCOMPARE(requests.size(), 1);
    // The path holds the plugin's terminal id and component from the payload, while the local
    // terminal id travels inside the body. Swapping the two would address the task to the wrong
    // terminal.
    QCOMPARE(
        requests[0].path,
        QStringLiteral("/terminals/api/v1/terminals/pos-terminal-7/components/iiko-plugin/tasks"));
    QCOMPARE(requests[0].query.toString(), QStringLiteral("sync=true"));
    // Unlike the connect body, this one keeps device_name even when there is no name and sends it
    // as an empty string.
    QCOMPARE(QString::fromUtf8(requests[0].body),
             QStringLiteral("{\"method\":\"guest_screen_subscribe\",\"relative_expiration\":60,"
                            "\"payload\":{\"terminal_id\":\"")
                 + terminals().terminalId() + QStringLiteral("\",\"device_name\":\"") + deviceName
                 + QStringLiteral("\",\"component_key\":\"guest-screen-app\"}}"));

    // The reply's context is the current one; the success is counted and arms the timer.
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("from-subscribe"));
    QCOMPARE(health().subscribeSuccessBySource().toText(), QStringLiteral("ручной:1"));
    QCOMPARE(terminals().subscribedAt()->microsSinceEpoch(), at(10, 0));
    QVERIFY(terminals().isSubscriptionTimerActive());
    QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(60000));
    QVERIFY(m_env->hasLine(
        QStringLiteral("sendSubscribe[ручной] старт terminalIdПлагина[pos-terminal-7] "
                       "componentПлагина[iiko-plugin] terminalIdЛокальный[")
        + terminals().terminalId() + QLatin1Char(']')));
    // The elapsed time differs from run to run, so the line is matched by a pattern. The count of
    // exactly one also catches an answer that is logged twice.
    QCOMPARE(m_env->messages()
                 .filter(QRegularExpression(QStringLiteral(
                     "sendSubscribe\\[ручной\\] ответ status\\[3\\] elapsedMs\\[\\d+\\]$")))
                 .size(),
             1);
    QVERIFY(m_env->hasLine(QStringLiteral("sendSubscribe[ручной] контекст применен "
                                          "terminalIdКонтекста[pos-terminal-7] "
                                          "currentIikoScreen[order] orderOpened[true]")));
    QVERIFY(m_env->hasLine(QStringLiteral("Запуск таймера подписки через [60] сек "
                                          "последнееОбновление[2024-05-01T10:00:00.000]")));
}

// With no plugin data there is nobody to address, so the call ends normally but with an empty
// inner value: no error, no request. It still counts as a subscribe error for its source, and it
// does not arm the timer.
void TestServiceTerminals::subscribeWithoutPayload()
{
    const auto outcome = await(terminals().sendSubscribe(QStringLiteral("ручной")));
    QVERIFY(outcome.done);
    QVERIFY(!outcome.error);
    QVERIFY(outcome.value && !*outcome.value);
    QCOMPARE(m_stub->taskRequests().size(), 0);
    QVERIFY(m_env->hasLine(
        QStringLiteral("sendSubscribe[ручной] пропущен: pluginConnectionData == null"),
        LogLevel::Error));
    QCOMPARE(health().subscribeErrorsBySource().toText(), QStringLiteral("ручной:1"));
    QVERIFY(!terminals().isSubscriptionTimerActive());
}

// Shows how the stub's result becomes text. An object with a message gives the message, one
// without gives its compact JSON, and text or a number is taken as it is: 42 becomes
// "FailedSubscribeError: 42". With no result the error has no suffix, while the log reason still
// says result[null].
void TestServiceTerminals::subscribeRefused_data()
{
    QTest::addColumn<QJsonValue>("result");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("errorText");

    QTest::newRow("object with a message") << QJsonValue(QJsonObject {
        { QStringLiteral("message"), QStringLiteral("нет связи") }, { QStringLiteral("code"), 7 } })
                                           << QStringLiteral("status[2] result[нет связи]")
                                           << QStringLiteral("FailedSubscribeError: нет связи");
    QTest::newRow("text") << QJsonValue(QStringLiteral("timeout"))
                          << QStringLiteral("status[2] result[timeout]")
                          << QStringLiteral("FailedSubscribeError: timeout");
    QTest::newRow("no result") << QJsonValue() << QStringLiteral("status[2] result[null]")
                               << QStringLiteral("FailedSubscribeError");
    QTest::newRow("object without a message")
        << QJsonValue(QJsonObject { { QStringLiteral("code"), 7 } })
        << QStringLiteral("status[2] result[{\"code\":7}]")
        << QStringLiteral("FailedSubscribeError: {\"code\":7}");
    QTest::newRow("number") << QJsonValue(42) << QStringLiteral("status[2] result[42]")
                            << QStringLiteral("FailedSubscribeError: 42");
}

void TestServiceTerminals::subscribeRefused()
{
    QFETCH(QJsonValue, result);
    QFETCH(QString, reason);
    QFETCH(QString, errorText);

    LinkTestEnvironment::setPayload();
    // The second argument is the status in the stub's answer. HTTP itself succeeds here, so the
    // failure comes from the status alone and surfaces as FailedSubscribeError, not as
    // RequestException.
    m_stub->setTaskResult(result, 2);
    const auto outcome = await(terminals().sendSubscribe(QStringLiteral("ручной"), true, false));
    const auto error = errorAs<FailedSubscribeError>(outcome);
    QVERIFY(error);
    QCOMPARE(error->text(), errorText);
    QVERIFY(m_env->hasLine(QStringLiteral("sendSubscribe[ручной] завершился неуспешно по статусу ")
                               + reason,
                           LogLevel::Error));
    QVERIFY(
        m_env->hasLine(QStringLiteral("Мониторинг подключения: ошибка subscribe источник[ручной] "
                                      "ошибка[")
                       + reason + QLatin1Char(']')));
    QCOMPARE(health().subscribeErrors(), 1);
    QCOMPARE(health().subscribeSuccesses(), 0);
    // A refusal leaves no subscription time, so a later check cannot take the session for fresh.
    // It does not arm the timer either: retrying a manual call is left to its caller.
    QVERIFY(!terminals().subscribedAt());
    QVERIFY(!terminals().isSubscriptionTimerActive());
}

void TestServiceTerminals::subscribeRequestFailure()
{
    LinkTestEnvironment::setPayload();
    // An HTTP failure takes another path than a refusal: the task status is never read, and the
    // caller receives the RequestException with its code.
    m_server->enqueue(
        "POST",
        QStringLiteral("/terminals/api/v1/terminals/pos-terminal-7/components/"
                       "iiko-plugin/tasks"),
        FakeReply::json(QJsonObject { { QStringLiteral("error"), QStringLiteral("сбой") } }, 500));
    const auto outcome = await(terminals().sendSubscribe(QStringLiteral("ручной"), true, false));
    const auto error = errorAs<RequestException>(outcome);
    QVERIFY(error);
    QCOMPARE(error->statusCode(), 500);
    const QString details = error->toString();
    QCOMPARE(m_env->messages(LogLevel::Error)
                 .filter(QRegularExpression(
                     QStringLiteral("sendSubscribe\\[ручной\\] ошибка запроса "
                                    "elapsedMs\\[\\d+\\] details\\[")
                     + QRegularExpression::escape(details) + QStringLiteral("\\]$")))
                 .size(),
             1);
    QCOMPARE(health().subscribeErrorsBySource().toText(), QStringLiteral("ручной:1"));
    // No default alert was asked for.
    QVERIFY(static_cast<TestErrorPresenter &>(di<ErrorPresenter>()).alerts.isEmpty());
}

void TestServiceTerminals::subscribeResultThatIsNoContext()
{
    LinkTestEnvironment::setPayload();
    // Status 3 says the subscribe was accepted, but plain text is not a context object. Acceptance
    // is noted from the status, so subscribedAt() is set even though reading the context then
    // fails and no context is applied.
    m_stub->setTaskResult(QJsonValue(QStringLiteral("ok")), 3);
    const auto outcome = await(terminals().sendSubscribe(QStringLiteral("ручной"), false, false));
    // Kept alive, but the context could not be read: the caller learns of it.
    QVERIFY(outcome.done);
    QVERIFY(outcome.error);
    QVERIFY(!di<ServiceAppContext>().context());
    QVERIFY(terminals().subscribedAt());
    QCOMPARE(m_env->countContaining(QStringLiteral("sendSubscribe[ручной] контекст не читается")),
             1);
}

// ---- keep-alive ----

void TestServiceTerminals::freshnessLimit_data()
{
    QTest::addColumn<int>("timeout"); // -1: absent
    QTest::addColumn<qint64>("limit");
    QTest::newRow("absent") << -1 << qint64(180);
    QTest::newRow("240") << 240 << qint64(180);
    QTest::newRow("30 (22.5 rounds up)") << 30 << qint64(23);
    QTest::newRow("10 (7.5 rounds up)") << 10 << qint64(8);
    QTest::newRow("5") << 5 << qint64(4);
    QTest::newRow("2 (1.5 rounds up)") << 2 << qint64(2);
    QTest::newRow("1") << 1 << qint64(1);
    QTest::newRow("0") << 0 << qint64(0);
}

void TestServiceTerminals::freshnessLimit()
{
    QFETCH(int, timeout);
    QFETCH(qint64, limit);
    // Zero is a timeout with a row of its own, so a negative number marks the absent case and is
    // turned into an empty optional here.
    QCOMPARE(ServiceTerminals::freshnessLimitMinutes(timeout < 0 ? std::nullopt
                                                                 : std::optional<qint64>(timeout)),
             limit);
}

void TestServiceTerminals::keepAliveSubscribesOnlyWhenStale()
{
    // A timeout of 240 minutes gives a limit of 180, so a subscription made at 10:00 stays fresh
    // up to and including 13:00.
    storeReply(LinkTestEnvironment::connectReply(QStringLiteral("p"), QStringLiteral("1"), 240));
    LinkTestEnvironment::setPayload();
    m_env->setNow(at(10, 0));
    QVERIFY(await(terminals().sendSubscribe()).value);
    QCOMPARE(m_stub->taskRequests().size(), 1);

    m_env->setNow(at(12, 59, 59));
    // At 12:59:59 the threshold is 180 minutes back, 09:59:59. The last success at 10:00:00 is
    // later than that, so no request goes out, but the timer is armed again for the next minute.
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QVERIFY(m_env->hasLine(QStringLiteral("_onSubscriptionTimerFire таймаутСессииМинут[180] "
                                          "порогВремени[2024-05-01T09:59:59.000] "
                                          "последнееОбновление[2024-05-01T10:00:00.000]")));
    QVERIFY(m_env->hasLine(
        QStringLiteral("_onSubscriptionTimerFire пропуск sendSubscribe: подписка еще актуальна")));
    QCOMPARE(m_stub->taskRequests().size(), 1);
    QVERIFY(terminals().isSubscriptionTimerActive());
    QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(60000));

    // Exactly at the threshold the subscription is not yet older than the limit.
    m_env->setNow(at(13, 0));
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QCOMPARE(m_stub->taskRequests().size(), 1);

    // One millisecond later the threshold is 10:00:00.001, now past the last success, so this
    // check subscribes. The new success moves the reference point to 13:00:00.001.
    m_env->setNow(at(13, 0, 0, 1));
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QCOMPARE(m_stub->taskRequests().size(), 2);
    QCOMPARE(health().subscribeSuccessBySource().toText(), QStringLiteral("ручной:1,таймер:1"));
    QCOMPARE(terminals().subscribedAt()->microsSinceEpoch(), at(13, 0, 0, 1));
    QVERIFY(terminals().isSubscriptionTimerActive());
    QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(60000));
    // Timer-driven subscribes never show the framework's alerts.
    QVERIFY(static_cast<TestErrorPresenter &>(di<ErrorPresenter>()).alerts.isEmpty());

    // A shorter session timeout from the terminal shortens the limit: 10 minutes give 8.
    TerminalConfigData config;
    config.sessionTimeoutMinutes = 10;
    terminals().updateConfig(config);
    // The limit of 8 minutes runs from 13:00:00.001, so 13:08:00.001 is exactly on the threshold
    // and still fresh. The next millisecond is the first stale one and brings the third request.
    m_env->setNow(at(13, 8, 0, 1));
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QCOMPARE(m_stub->taskRequests().size(), 2);
    m_env->setNow(at(13, 8, 0, 2));
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QCOMPARE(m_stub->taskRequests().size(), 3);
}

// Without a connect reply there is no session to keep alive. The slot logs this, finishes normally
// and leaves the timer off, so checks do not go on until something arms it again.
void TestServiceTerminals::timerWithoutConnectDataStops()
{
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QVERIFY(m_env->hasLine(QStringLiteral("_onSubscriptionTimerFire пропущен: connectData == null"),
                           LogLevel::Error));
    QVERIFY(!terminals().isSubscriptionTimerActive());
    QCOMPARE(m_stub->taskRequests().size(), 0);
}

// Missing plugin data is not treated as a failure of the service: no streak begins and the next
// check comes after the usual minute, not after the five of the recovery schedule. The payload may
// simply arrive later.
void TestServiceTerminals::timerSubscribeWithoutPayloadRearms()
{
    storeReply(LinkTestEnvironment::connectReply());
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QVERIFY(m_env->hasLine(
        QStringLiteral("sendSubscribe[таймер] пропущен: pluginConnectionData == null")));
    QCOMPARE(health().subscribeErrorsBySource().toText(), QStringLiteral("таймер:1"));
    QVERIFY(!terminals().subscriptionErrorSince());
    QVERIFY(terminals().isSubscriptionTimerActive());
    QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(60000));
}

// Walks through a whole outage: the first failure, retries every five minutes, the alert after an
// hour, then recovery by its button. No subscribe has succeeded before, so each timer check finds
// nothing fresh and sends a request.
void TestServiceTerminals::failureStreakRecoversThenAsks()
{
    storeReply(LinkTestEnvironment::connectReply());
    LinkTestEnvironment::setPayload();
    m_stub->setTaskResult(
        QJsonObject { { QStringLiteral("message"), QStringLiteral("недоступен") } }, 2);

    m_env->setNow(at(10, 0));
    // The slot completes with a value even though the subscribe failed, because it handles the
    // error itself. The failure shows up in the counters, the log and the streak.
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QCOMPARE(m_stub->taskRequests().size(), 1);
    // One failed check is counted twice, under two sources: once for the subscribe itself and once
    // for the error that reached the timer's slot.
    QCOMPARE(health().subscribeErrorsBySource().toText(),
             QStringLiteral("таймер:1,исключение_колбэка_таймера:1"));
    QVERIFY(m_env->hasLine(QStringLiteral("_onSubscriptionTimerFire завершился с ошибкой, включаем "
                                          "восстановление"),
                           LogLevel::Error));
    QVERIFY(
        m_env->hasLine(QStringLiteral("Восстановление _onSubscriptionTimerFire: повтор через [5] "
                                      "минут elapsedМинут[0] лимитМинут[60]")));
    QCOMPARE(terminals().subscriptionErrorSince()->microsSinceEpoch(), at(10, 0));
    QVERIFY(terminals().isSubscriptionTimerActive());
    QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(300000));

    // Retries about every five minutes, up to an hour.
    for (int minute = 5; minute < 60; minute += 5) {
        m_env->setNow(at(10, minute));
        QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
        QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(300000));
    }
    // One second short of the hour. Elapsed time is cut to whole minutes, so the log says 59 and
    // the limit of 60 is not reached yet.
    m_env->setNow(at(10, 59, 59));
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QVERIFY(
        m_env->hasLine(QStringLiteral("Восстановление _onSubscriptionTimerFire: повтор через [5] "
                                      "минут elapsedМинут[59] лимитМинут[60]")));
    QCOMPARE(presenter().shown, 0);
    // One check at 10:00, 11 in the loop and one at 10:59:59 make 13 requests.
    QCOMPARE(m_stub->taskRequests().size(), 13);

    // An hour of failure: the alert asks the user, and no timer is pending meanwhile.
    m_env->setNow(at(11, 0));
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QVERIFY(m_env->hasLine(QStringLiteral("Ошибка _onSubscriptionTimerFire не устранена за [60] "
                                          "минут, показываем popup"),
                           LogLevel::Error));
    QCOMPARE(presenter().shown, 1);
    QCOMPARE(presenter().title, QStringLiteral("Что-то пошло не так"));
    QCOMPARE(presenter().buttonText, QStringLiteral("Повторить"));
    QCOMPARE(presenter().debugMessage, QStringLiteral("FailedSubscribeError: недоступен"));
    QVERIFY(terminals().isErrorPopupShown());
    // Nobody may be there to tap: the slow retry goes on behind the popup.
    QVERIFY(terminals().isSubscriptionTimerActive());
    QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(300000));

    // While it is open a second failure does not stack another one.
    terminals()._showSubscriptionErrorPopup(std::make_exception_ptr(FailedSubscribeError()));
    QCOMPARE(presenter().shown, 1);

    // The button retries; success ends the streak and the normal schedule resumes.
    m_stub->setTaskResult(LinkTestEnvironment::context(QStringLiteral("back")), 3);
    m_env->setNow(at(11, 2));
    // Pressing the button clears the popup state at once and starts the retry in the background,
    // which is why the request is waited for below. It is the 15th, after the check at 11:00 that
    // raised the alert.
    presenter().press();
    QVERIFY(!terminals().isErrorPopupShown());
    QTRY_COMPARE(m_stub->taskRequests().size(), 15);
    QTRY_VERIFY(terminals().isSubscriptionTimerActive());
    QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(60000));
    QVERIFY(!terminals().subscriptionErrorSince());
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("back"));
    // A retry started from the button is counted under the timer's source, not the manual one.
    QCOMPARE(health().subscribeSuccessBySource().toText(), QStringLiteral("таймер:1"));
}

void TestServiceTerminals::popupKeepsRetryingSlowlyAndClosesOnSuccess()
{
    storeReply(LinkTestEnvironment::connectReply());
    LinkTestEnvironment::setPayload();
    m_stub->setTaskResult(QJsonValue(QStringLiteral("недоступен")), 2);
    m_env->setNow(at(10, 0));
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    // Jumping straight to the end of the hour is enough to raise the alert, since the streak
    // depends on elapsed time and not on the number of failures.
    m_env->setNow(at(11, 0));
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QCOMPARE(presenter().shown, 1);

    // Each slow retry that fails leaves the one popup up and re-arms the next.
    for (int minute = 5; minute <= 15; minute += 5) {
        m_env->setNow(at(11, minute));
        QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
        QCOMPARE(presenter().shown, 1);
        QVERIFY(terminals().isErrorPopupShown());
        QVERIFY(terminals().isSubscriptionTimerActive());
        QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(300000));
    }
    // Checks at 10:00, 11:00, 11:05, 11:10 and 11:15 make five requests, so the open popup
    // suppressed none of them.
    QCOMPARE(m_stub->taskRequests().size(), 5);

    // The terminals service is back: the retry closes the popup by itself.
    m_stub->setTaskResult(LinkTestEnvironment::context(QStringLiteral("back")), 3);
    m_env->setNow(at(11, 20));
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    // Here the service closes the presenter itself, with no button pressed. Closing it, clearing
    // the popup flag and ending the streak have to go together, or a later outage could not raise
    // a new alert.
    QCOMPARE(presenter().closed, 1);
    QVERIFY(!presenter().isOpen());
    QVERIFY(!terminals().isErrorPopupShown());
    QVERIFY(!terminals().subscriptionErrorSince());
    QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(60000));
    QVERIFY(terminals().isSubscriptionTimerActive());
    QCOMPARE(LinkTestEnvironment::currentMarker(), QStringLiteral("back"));
}

void TestServiceTerminals::wallClockJumpsChangeNoInterval()
{
    // Static storage lets the lambda below read the value without a capture. It is set separately
    // on the next line because a static initializer would run just once.
    static qint64 steady;
    steady = 0;
    // From here the test has two clocks: setNow() moves the wall clock and this variable moves the
    // steady one. Ages and streaks must follow the steady clock alone.
    UtilsClock::setSteadySource([] { return steady; });
    storeReply(LinkTestEnvironment::connectReply(QStringLiteral("p"), QStringLiteral("1"), 240));
    LinkTestEnvironment::setPayload();
    m_env->setNow(at(10, 0));
    QVERIFY(await(terminals().sendSubscribe()).value);
    QCOMPARE(m_stub->taskRequests().size(), 1);

    // The wall clock jumps two hours either way a minute later: still fresh.
    for (const qint64 jump : { 2 * 60 * kMinute, -2 * 60 * kMinute }) {
        // The steady clock moves on one minute per pass, to one and then two minutes, while the
        // wall clock reads 12:01 and then 08:01.
        steady += kMinute;
        m_env->setNow(at(10, 1) + jump);
        QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
        QCOMPARE(m_stub->taskRequests().size(), 1);
    }
    // 180 minutes really passed: stale whatever the wall clock says.
    steady = 180 * kMinute + 1;
    m_env->setNow(at(9, 0));
    QVERIFY(await(terminals()._onSubscriptionTimerFire()).value);
    QCOMPARE(m_stub->taskRequests().size(), 2);

    // A failure streak counts real minutes: a jump ahead does not bring the popup early.
    m_stub->setTaskResult(QJsonValue(QStringLiteral("busy")), 2);
    // Back to zero so that the streak begins at a round value. The error handler is then called
    // directly, so this part sends no requests and depends on the clocks alone.
    steady = 0;
    m_env->setNow(at(10, 0));
    terminals()._handleSubscriptionTimerError(std::make_exception_ptr(FailedSubscribeError()));
    // Five steady minutes against more than three hours on the wall clock. The log must say 5, and
    // the alert must stay away.
    steady = 5 * kMinute;
    m_env->setNow(at(13, 5));
    terminals()._handleSubscriptionTimerError(std::make_exception_ptr(FailedSubscribeError()));
    QVERIFY(
        m_env->hasLine(QStringLiteral("Восстановление _onSubscriptionTimerFire: повтор через [5] "
                                      "минут elapsedМинут[5] лимитМинут[60]")));
    QCOMPARE(presenter().shown, 0);
    // A full steady hour since the first failure, while the wall clock now reads a time before the
    // streak began. The alert still has to come.
    steady = 60 * kMinute;
    m_env->setNow(at(8, 0));
    terminals()._handleSubscriptionTimerError(std::make_exception_ptr(FailedSubscribeError()));
    QCOMPARE(presenter().shown, 1);
}

void TestServiceTerminals::connectReplyStartsKeepAliveWhateverTheBroker()
{
    useDeadBroker();
    m_stub->setConnectReply(LinkTestEnvironment::connectReply());
    QVERIFY(!terminals().isSubscriptionTimerActive());
    // The timer is armed once the reply is kept, before the outcome of the listener step matters.
    // If it waited for the broker, the session could expire while the broker is down.
    const auto outcome = await(terminals().sendConnect(false));
    QVERIFY(outcome.done);
    QVERIFY(errorAs<ServiceRabbitError>(outcome));
    // The session is connected even though the broker is not: it is kept alive meanwhile.
    QVERIFY(terminals().isSubscriptionTimerActive());
    QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(60000));
}

void TestServiceTerminals::listenerGetsItsSessionWithTheConnect()
{
    useDeadBroker();
    m_stub->setConnectReply(LinkTestEnvironment::connectReply());
    // An empty id shows that the broker service has no session before the connect, so what is
    // found afterwards came from sendConnect().
    QVERIFY(di<ServiceRabbit>().session().terminalId.isEmpty());
    QVERIFY(await(terminals().sendConnect(false)).done);
    const ServiceRabbitSession session = di<ServiceRabbit>().session();
    QCOMPARE(session.terminalId, terminals().terminalId());
    QVERIFY(session.subscribe && session.ensureKeepAlive && session.updateConfig);
    // A configuration update from the broker reaches this session.
    TerminalConfigData data;
    data.settingsPin = QStringLiteral("5566");
    // Called the way the broker service would call it. The new PIN replaces the one from the
    // connect reply, and getSettingsPin() sees it at once.
    session.updateConfig(data);
    QCOMPARE(terminals().getSettingsPin(), QStringLiteral("5566"));

    // Handed out by a session that has gone, the callbacks touch nothing.
    ServiceRabbitSession orphan;
    {
        ServiceTerminals gone;
        LinkTestEnvironment::initTerminals(gone);
        orphan = gone.rabbitSession();
        QCOMPARE(orphan.terminalId, terminals().terminalId());
    }
    orphan.updateConfig(data);
    orphan.ensureKeepAlive();
    // After the service has gone this must still complete, and with an error. A future left
    // pending would leave whoever awaits it waiting for good.
    const auto subscribe = await(orphan.subscribe(ServiceRabbit::kSourceResync));
    QVERIFY(subscribe.done);
    QVERIFY(subscribe.error);
    QCOMPARE(m_stub->taskRequests().size(), 0);
}

void TestServiceTerminals::popupCannotBeShown_data()
{
    QTest::addColumn<int>("presenterState"); // 0: none registered, 1: no screen, 2: fails
    QTest::addColumn<QString>("line");
    QTest::newRow("no alert widget")
        << 0 << QStringLiteral("Не удалось показать popup: отсутствует контекст");
    QTest::newRow("no screen") << 1
                               << QStringLiteral("Не удалось показать popup: отсутствует контекст");
    QTest::newRow("alert fails") << 2 << QStringLiteral("Не удалось показать popup");
}

// The three rows differ in why the alert cannot appear: no presenter registered, a presenter
// without a screen, or one that throws. The result must be the same in each: a logged error, no
// popup state and a retry still armed.
void TestServiceTerminals::popupCannotBeShown()
{
    QFETCH(int, presenterState);
    QFETCH(QString, line);

    if (presenterState == 0)
        Registry::instance().unregister<SubscriptionErrorPresenter>();
    else if (presenterState == 1)
        presenter().context = false;
    else
        presenter().throwOnShow = true;

    const auto error = std::make_exception_ptr(FailedSubscribeError(QStringLiteral("x")));
    m_env->setNow(at(10, 0));
    // Two errors an hour apart are enough to reach the alert. Calling the handler directly needs
    // no connect reply, payload or request.
    terminals()._handleSubscriptionTimerError(error);
    m_env->setNow(at(11, 0));
    terminals()._handleSubscriptionTimerError(error);

    QVERIFY(m_env->hasLine(line, LogLevel::Error));
    // The flag must stay clear after a failed attempt to show the alert. An open popup holds back
    // further ones, so a flag set by mistake would silence the alert for the rest of the outage.
    QVERIFY(!terminals().isErrorPopupShown());
    // Without the alert the recovery schedule goes on.
    QVERIFY(terminals().isSubscriptionTimerActive());
    QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(300000));
}

void TestServiceTerminals::onlyTimerFailuresStartStreakAndAnySuccessEndsIt()
{
    storeReply(LinkTestEnvironment::connectReply());
    LinkTestEnvironment::setPayload();

    // A failed manual subscribe is the caller's business: no streak.
    m_stub->setTaskResult(QJsonValue(QStringLiteral("busy")), 2);
    m_env->setNow(at(9, 50));
    // The error goes back to the caller, and the streak stays empty. If it began here at 09:50,
    // the times checked below would be wrong.
    QVERIFY(await(terminals().sendSubscribe(QStringLiteral("ручной"), true, false)).error);
    QVERIFY(!terminals().subscriptionErrorSince());

    const auto error = std::make_exception_ptr(FailedSubscribeError(QStringLiteral("busy")));
    m_env->setNow(at(10, 0));
    terminals()._handleSubscriptionTimerError(error);
    QCOMPARE(terminals().subscriptionErrorSince()->microsSinceEpoch(), at(10, 0));

    // A manual success in the middle ends the streak and re-arms the normal check.
    m_stub->setTaskResult(LinkTestEnvironment::context(QStringLiteral("manual")), 3);
    m_env->setNow(at(10, 20));
    // A success from any source shows that the service is reachable, so the manual one also ends
    // the streak that the timer's failure began at 10:00.
    QVERIFY(await(terminals().sendSubscribe()).value);
    QVERIFY(!terminals().subscriptionErrorSince());
    QCOMPARE(terminals().subscriptionTimerInterval(), std::chrono::milliseconds(60000));

    // A new streak counts from its own start.
    m_env->setNow(at(10, 30));
    terminals()._handleSubscriptionTimerError(error);
    // 40 minutes after the new start at 10:30. Counted from the first streak's 10:00 it would be
    // 70 minutes, past the limit, and the alert would appear.
    m_env->setNow(at(11, 10));
    terminals()._handleSubscriptionTimerError(error);
    QVERIFY(
        m_env->hasLine(QStringLiteral("Восстановление _onSubscriptionTimerFire: повтор через [5] "
                                      "минут elapsedМинут[40] лимитМинут[60]")));
    QCOMPARE(presenter().shown, 0);
}

void TestServiceTerminals::clearAndDispose()
{
    storeReply(LinkTestEnvironment::connectReply());
    m_env->setNow(at(10, 0));
    terminals()._handleSubscriptionTimerError(std::make_exception_ptr(FailedSubscribeError()));
    QVERIFY(terminals().isSubscriptionTimerActive());

    // Drops the whole session: the reply, the timer and the streak. The protected copy goes
    // asynchronously, so that check waits, while the others hold at once.
    terminals().clear();
    QVERIFY(!terminals().connectData());
    QVERIFY(!terminals().isSubscriptionTimerActive());
    QVERIFY(!terminals().subscriptionErrorSince());
    QTRY_VERIFY(!SecretFileStore(m_env->secretFolder()).contains(ServiceTerminals::kKeyStorage));
    QCOMPARE(terminals().getSettingsPin(), LinkTestEnvironment::kFallbackPin);
    // The local id survives.
    QCOMPARE(di<ToolsStorage>().getString(ServiceTerminals::kKeyTerminalId),
             terminals().terminalId());

    // Disposal forgets an open alert and the streak.
    m_env->setNow(at(10, 0));
    terminals()._handleSubscriptionTimerError(std::make_exception_ptr(FailedSubscribeError()));
    m_env->setNow(at(11, 0));
    terminals()._handleSubscriptionTimerError(std::make_exception_ptr(FailedSubscribeError()));
    QVERIFY(terminals().isErrorPopupShown());
    terminals().dispose();
    QVERIFY(!terminals().isErrorPopupShown());
    QVERIFY(!terminals().subscriptionErrorSince());
    QVERIFY(!terminals().isSubscriptionTimerActive());
}

// ---- device name ----

void TestServiceTerminals::deviceNameLookupIsSharedAndStoredNameWins()
{
    ServiceDevice device;
    int lookups = 0;
    // Holds the lookup open until the test completes it, so both calls below are certain to arrive
    // while the first lookup is still running.
    RestPromise<std::optional<QString>> answer;
    device.setLookup([&] {
        ++lookups;
        return answer.future();
    });
    const auto first = device.getDeviceName();
    const auto second = device.getDeviceName();
    // The second call joins the running lookup and gets the same answer. After completion the name
    // is kept, so the third call below does not look it up either.
    QCOMPARE(lookups, 1);
    answer.complete(QStringLiteral("Kiosk"));
    QCOMPARE(*await(first).value, QStringLiteral("Kiosk"));
    QCOMPARE(*await(second).value, QStringLiteral("Kiosk"));
    QCOMPARE(*await(device.getDeviceName()).value, QStringLiteral("Kiosk"));
    QCOMPARE(lookups, 1);

    // A lookup without a result gives "" and is asked again next time.
    ServiceDevice nameless;
    int namelessLookups = 0;
    nameless.setLookup([&] {
        ++namelessLookups;
        // Completes at once with no name. The caller gets an empty string, but deviceName() stays
        // unset, and that is what makes the next call ask again: two calls, two lookups.
        return RestFuture<std::optional<QString>>::completed(std::nullopt);
    });
    QCOMPARE(*await(nameless.getDeviceName()).value, QString());
    QVERIFY(!nameless.deviceName());
    QCOMPARE(*await(nameless.getDeviceName()).value, QString());
    QCOMPARE(namelessLookups, 2);

    // A stored name is used as it is.
    di<ToolsStorage>().putString(ServiceDevice::kKeyDeviceName, QStringLiteral("Касса-2"));
    ServiceDevice stored;
    int storedLookups = 0;
    stored.setLookup([&] {
        ++storedLookups;
        return RestFuture<std::optional<QString>>::completed(QStringLiteral("other"));
    });
    stored.init();
    QVERIFY(m_env->hasLine(QStringLiteral("Вызван Касса-2")));
    QCOMPARE(*await(stored.getDeviceName()).value, QStringLiteral("Касса-2"));
    QCOMPARE(storedLookups, 0);
}

// The class with Q_OBJECT is declared in this .cpp and not in a header, so its moc output has to
// be included at the end of the file, after the class. Without that include the meta-object code
// would be missing at link time.
GS_TEST_MAIN(TestServiceTerminals)
#include "tst_ServiceTerminals.moc"
