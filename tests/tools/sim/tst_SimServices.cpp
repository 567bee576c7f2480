// The simulator's HTTP services as the guest screen's own clients see them: the token
// endpoint (AuthRestClient), the payloads service (PayloadsRestClient, with the token refresh
// on 401), the terminals service (TerminalsRestClient), the Loki push (ServiceLogSender), the
// Sentry envelope endpoint (SentryClient), the pictures and the inspection endpoint. No broker
// is needed: publishing fails quietly against a dead port.
#include "AppContext.h"
#include "AppSupport.h"
#include "AuthRestClient.h"
#include "FakeHttpServer.h"
#include "HttpError.h"
#include "PayloadsRestClient.h"
#include "Registry.h"
#include "RestTestSupport.h"
#include "SentryClient.h"
#include "ServiceLogSender.h"
#include "SimOptions.h"
#include "SimPlayer.h"
#include "SimServer.h"
#include "SupportDI.h"
#include "TerminalsRestClient.h"
#include "TestAuthProvider.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace RestTestSupport;

namespace {

// The same password goes into the simulator's options and into the token requests that must
// succeed. stateJournalsTheRequests() also searches the whole state text for it, so it has to stay
// a string that could not turn up there by chance.
const QString kPassword = QStringLiteral("pw-for-the-sim-123");

// A small timeline: a context, then an outage in which subscribe fails, then a second context.
QByteArray fixtureScenario()
{
    // The tests assert these values literally: pos-77, plugin-x, 90, 15, 8642, 10.5, o-1 and o-2,
    // so change them together. The steps have indexes 0 (first), 1 (down) and 2 (second). The long
    // waits hold the player on a step until a test calls skipWait().
    return "{ "
           "\"name\": \"fixture\", "
           "\"terminal\": {\"terminalId\": \"pos-77\", \"componentName\": \"plugin-x\", "
           "\"restaurant\": {\"name\": \"Ресторан у теста\"}}, "
           "\"codes\": [\"424242\"], "
           "\"secondsLeft\": 90, "
           "\"session\": {\"sessionTimeoutMinutes\": 15, \"settingsPin\": \"8642\"}, "
           "\"defaults\": {\"greetingPromoImages\": [\"/images/greeting_1.png\"]}, "
           "\"steps\": [ "
           "{\"label\": \"first\", \"context\": {\"orderOpened\": true, \"order\": {\"id\": "
           "\"o-1\", "
           "\"client\": {\"name\": \"Анна\", \"imageUrl\": \"/images/avatar_anna.png\"}, "
           "\"orderItems\": [{\"primary\": {\"name\": \"Суп\", \"quantity\": 1, \"price\": 10.5, "
           "\"cost\": 10.5}}]}}, "
           "\"wait\": 3600}, "
           "{\"label\": \"down\", \"outage\": 3600, \"failSubscribe\": true}, "
           "{\"label\": \"second\", \"patch\": {\"order\": {\"id\": \"o-2\"}}, \"wait\": 3600} "
           "]}";
}

// Does a blocking GET by spinning the event loop for up to 5 seconds. On a timeout it returns an
// empty object and leaves status untouched; a body that is not a JSON object also gives an empty
// object. An HTTP error still counts as finished, so its status and body are reported.
QJsonObject getJson(const QUrl &url, int *status = nullptr)
{
    // The reply is a child of this local manager, so the early return on a timeout does not leak
    // it.
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    // The signal arrives through the event loop, not from inside get(), so a spy attached after
    // the call cannot miss it.
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!done.wait(5000))
        return {};
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body has to be read out before the function returns, because the manager takes the reply
    // with it.
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return QJsonDocument::fromJson(body).object();
}

} // namespace

// Each test function, and each data row, runs between its own init() and cleanup(), so it gets a
// new simulator with its counters, journal and timeline at the start. That is why the tests can
// assert absolute values such as the first token number or exactly three requests. Requests go
// over real HTTP to a port on this machine, and state() or /sim/state then shows what the
// simulator recorded.
class TestSimServices : public QObject
{
    Q_OBJECT

private slots:
    // Builds the simulator first and the auth provider second, because the provider's token URL
    // contains the port that is known only once the server has started.
    void init()
    {
        setupSupportDI({});
        AppSupport::init();
        SimServer::Options options;
        // Port 0 lets the system choose a free port, so parallel runs do not collide. The tests
        // must therefore build addresses from baseUrl() or port() and never from a fixed number.
        options.port = 0;
        options.authPassword = kPassword;
        options.broker.port = FakeHttpServer::unusedPort();
        // Also chosen at start; brokerProxyPort() gives the real number, which the connect test
        // compares with the reply.
        options.brokerProxyPort = 0;
        options.imagesDir = QDir(SimOptions::defaultImagesDir());
        options.quiet = true;
        SimScenarioSet set;
        set.scenarios << SimScenario::parse(fixtureScenario(), QStringLiteral("fixture.json"));
        m_sim = std::make_unique<SimServer>(options, set);
        // A failed start ends init() here with the server's own message, before a provider is
        // registered.
        QString error;
        QVERIFY2(m_sim->start(&error), qPrintable(error));

        auto provider = std::make_unique<TestAuthProvider>();
        // The raw pointer is taken before ownership moves to the Registry below. Tests use it to
        // set the held auth data and to count refreshes, and it is good only until cleanup()
        // resets the Registry.
        m_auth = provider.get();
        const QUrl authUrl = url(QStringLiteral("/auth"));
        // Stands in for the refresh: each call asks the simulator's own token endpoint for a new
        // token. The bool argument is ignored, and the URL is captured by value so the callback
        // does not depend on the test object.
        provider->newToken = [authUrl](bool) {
            auto client = std::make_shared<AuthRestClient>(authUrl);
            // The map() step returns the data unchanged. Its purpose is the capture: it holds the
            // shared client until the answer arrives, whereas otherwise the client would be
            // destroyed as soon as this lambda returned.
            return client
                ->getToken(kPassword, QStringLiteral("master"), QStringLiteral("guest-screen-app"))
                .map([client](const AuthData &data) { return data; });
        };
        // The local provider is empty after the move, so everything that configures it has to come
        // before this line.
        Registry::instance().registerSingleton<AuthProvider>(std::move(provider));
    }
    void cleanup()
    {
        // Pending events are handled first, while the simulator and the registered provider still
        // exist; the two resets then take those away.
        drainEvents();
        m_sim.reset();
        Registry::instance().reset();
    }

    void tokenIsAPasswordGrant()
    {
        // The simulator numbers its tokens from 1, so two requests in a row must give sim-token-1
        // and then sim-token-2. This holds because init() made a new simulator and nothing else
        // has asked for a token yet.
        AuthRestClient client(url(QStringLiteral("/auth")));
        const auto first = await(client.getToken(kPassword, "master", "guest-screen-app"));
        QVERIFY(first.value);
        QCOMPARE(first.value->accessToken, QStringLiteral("sim-token-1"));
        QCOMPARE(first.value->tokenType, QStringLiteral("Bearer"));
        const auto second = await(client.getToken(kPassword, "master", "guest-screen-app"));
        QCOMPARE(second.value->accessToken, QStringLiteral("sim-token-2"));
    }

    // Each row spoils one of the three inputs and leaves the other two right, so the status can be
    // put down to that input: 401 for the password or the user, 404 for the realm.
    void wrongCredentialsAreRefused_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("realm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong password") << "nope"
                                        << "guest-screen-app"
                                        << "master" << 401 << "invalid_grant";
        QTest::newRow("wrong user") << kPassword << "someone"
                                    << "master" << 401 << "invalid_grant";
        QTest::newRow("other realm") << kPassword << "guest-screen-app"
                                     << "other" << 404 << "";
    }
    void wrongCredentialsAreRefused()
    {
        QFETCH(QString, password);
        QFETCH(QString, user);
        QFETCH(QString, realm);
        QFETCH(int, status);
        QFETCH(QString, error);
        AuthRestClient client(url(QStringLiteral("/auth")));
        // getToken() takes the realm second and the user third, while the columns list the user
        // first. All three are strings, so a swap would compile and merely fail with the wrong
        // status.
        const auto refused = errorAs<HttpError>(await(client.getToken(password, realm, user)));
        QVERIFY(refused && refused->response());
        QCOMPARE(refused->response()->statusCode, status);
        const QJsonObject body = QJsonDocument::fromJson(refused->response()->body).object();
        // The body is checked only in rows that name an error; there a description must be present
        // too, whatever its wording.
        if (!error.isEmpty()) {
            QCOMPARE(body.value(QStringLiteral("error")).toString(), error);
            QVERIFY(!body.value(QStringLiteral("error_description")).toString().isEmpty());
        }
        // A refusal must not use up a token number. The count starts at zero for each row, since
        // init() runs again.
        QCOMPARE(m_sim->state().value(QStringLiteral("tokensIssued")).toInt(), 0);
    }

    // Without a token the payloads service answers 401; our refresh interceptor fetches one
    // from the simulator and repeats the request.
    void knownCodeGivesThePayloadAfterATokenRefresh()
    {
        // One client makes both calls; only the auth data held by the provider changes between
        // them, and that decides whether a 401 is passed on or leads to a refresh.
        PayloadsRestClient client(url(QStringLiteral("/payloads")));
        const auto unauthorised
            = errorAs<HttpError>(await(client.getPayload(QStringLiteral("424242"))));
        QVERIFY(unauthorised && unauthorised->response());
        QCOMPARE(unauthorised->response()->statusCode, 401);
        QCOMPARE(m_auth->newTokenCalls, 0); // no auth data held: the 401 is passed on
        // The simulator never issued this token, so the next call meets a 401 again. Now that auth
        // data is held, the provider is asked for a new token, and the count below shows it
        // happened exactly once.
        m_auth->data = TestAuthProvider::authData(QStringLiteral("stale-token"));
        const auto refreshed = await(client.getPayload(QStringLiteral("424242")));
        QVERIFY(refreshed.value);
        QCOMPARE(m_auth->newTokenCalls, 1);
        const RootPayload &root = *refreshed.value;
        QCOMPARE(root.secondsLeft, 90);
        QCOMPARE(root.payload.connection.terminalId, QStringLiteral("pos-77"));
        QCOMPARE(root.payload.connection.componentName, QStringLiteral("plugin-x"));
        QCOMPARE(root.payload.terminalInfo.restaurant.name, QStringLiteral("Ресторан у теста"));
    }
    void unknownCodeIs404()
    {
        // Held auth data lets a 401 be answered with a refresh, so the request gets as far as the
        // code lookup. Without it the call would end in 401, as the first call of the previous
        // test does.
        m_auth->data = TestAuthProvider::authData(QStringLiteral("x"));
        PayloadsRestClient client(url(QStringLiteral("/payloads")));
        const auto error = errorAs<HttpError>(await(client.getPayload(QStringLiteral("000000"))));
        QVERIFY(error && error->response());
        QCOMPARE(error->response()->statusCode, 404);
    }

    void connectPointsTheScreenAtTheBrokerRelay()
    {
        m_auth->data = TestAuthProvider::authData(QStringLiteral("x"));
        TerminalsRestClient client(url(QStringLiteral("/terminals")));
        ConnectData data;
        // One attribute is sent, and the reply is expected to carry exactly one as well.
        data.attributes << Attribute(QStringLiteral("Device.os"), QStringLiteral("windows"));
        const QString localId = QStringLiteral("6f1c2a4e-0000-4000-8000-000000000001");
        const auto outcome = await(client.sendConnect(SimServer::kComponentKey, data, localId));
        QVERIFY(outcome.value);
        const ConnectResponse &reply = *outcome.value;
        QCOMPARE(reply.rabbitMqConfig.host, QStringLiteral("127.0.0.1"));
        // The config carries the port as text, hence the conversion. It must be the relay's port,
        // not the broker port set in init().
        QCOMPARE(reply.rabbitMqConfig.port, QString::number(m_sim->brokerProxyPort()));
        // Needed beside the comparison above: if the relay had no port, both sides could read "0"
        // and still match.
        QVERIFY(m_sim->brokerProxyPort() != 0);
        QCOMPARE(reply.rabbitMqConfig.user, QStringLiteral("guest"));
        QVERIFY(reply.config.data);
        QCOMPARE(reply.config.data->sessionTimeoutMinutes, 15);
        QCOMPARE(reply.config.data->settingsPin, QStringLiteral("8642"));
        QCOMPARE(reply.attributes.size(), 1);
        // Connecting registers the screen under its local id, and the whole list is compared, so a
        // second entry would fail too.
        QCOMPARE(m_sim->screens(), QStringList({ localId }));
        // The PIN never shows on the inspection endpoint.
        QCOMPARE(m_sim->state()
                     .value(QStringLiteral("config"))
                     .toObject()
                     .value(QStringLiteral("settings_pin"))
                     .toString(),
                 QStringLiteral("***"));

        // Repeats the call with the same data and local id and changes only the component key, so
        // the 404 can come from nothing else.
        const auto otherComponent = errorAs<HttpError>(
            await(client.sendConnect(QStringLiteral("other-app"), data, localId)));
        QVERIFY(otherComponent && otherComponent->response());
        QCOMPARE(otherComponent->response()->statusCode, 404);
    }

    // Walks the fixture through all three steps with one unchanged task, so any difference between
    // the answers comes from the timeline.
    void subscribeAnswersTheCurrentContext()
    {
        m_auth->data = TestAuthProvider::authData(QStringLiteral("x"));
        TerminalsRestClient client(url(QStringLiteral("/terminals")));
        const TaskData task = subscribeTask(QStringLiteral("local-1"));

        // The component and terminal ids given here must match the scenario's terminal block; the
        // screen's own id, local-1, travels inside the task.
        const auto first = await(
            client.sendTask(QStringLiteral("plugin-x"), task, true, QStringLiteral("pos-77")));
        QVERIFY(first.value);
        QVERIFY(first.value->isDone());
        QCOMPARE(first.value->method, QStringLiteral("guest_screen_subscribe"));
        // The 60 set by subscribeTask() comes back in the answer.
        QCOMPARE(first.value->relativeExpiration, 60);
        QVERIFY(first.value->result && first.value->result->isObject());
        const AppContext context
            = AppContext::fromJson(JsonReader(first.value->result->toObject()));
        // The first step's context names no terminal, so this id comes from the scenario's
        // terminal block, just as the greeting picture below comes from its defaults.
        QCOMPARE(context.terminalId, QStringLiteral("pos-77"));
        QCOMPARE(context.order->id, QStringLiteral("o-1"));
        // The price is compared as a Decimal parsed from text, which avoids a floating-point
        // comparison.
        QCOMPARE(context.order->orderItems.first().primary.cost,
                 Decimal::parseOrThrow(QStringLiteral("10.5")));
        // Picture addresses point at this simulator.
        QCOMPARE(context.order->client->imageUrl,
                 url(QStringLiteral("/images/avatar_anna.png")).toString());
        QCOMPARE(context.greetingPromoImages,
                 QStringList({ url(QStringLiteral("/images/greeting_1.png")).toString() }));
        // Subscribing alone makes the screen known; this test never calls sendConnect().
        QVERIFY(m_sim->screens().contains(QStringLiteral("local-1")));

        // During the outage subscribe fails with a message, as ServiceTerminals reads it.
        m_sim->player().skipWait();
        // The step change may take effect only once the event loop runs, so the check is retried.
        // Subscribing straight away could still get the answer of the first step.
        QTRY_VERIFY(m_sim->player().failSubscribe());
        const auto failed = await(
            client.sendTask(QStringLiteral("plugin-x"), task, true, QStringLiteral("pos-77")));
        // The outage does not show as an HTTP error: the request succeeds and the returned task
        // itself says it is not done, with the reason in its result.
        QVERIFY(failed.value);
        QVERIFY(!failed.value->isDone());
        QVERIFY(failed.value->result->toObject()
                    .value(QStringLiteral("message"))
                    .toString()
                    .contains("outage"));

        m_sim->player().skipWait();
        // Index 2 is the third step. Waiting for the index makes sure that the outage step has
        // been left before the next subscribe.
        QTRY_COMPARE(m_sim->player().stepIndex(), 2);
        const auto after = await(
            client.sendTask(QStringLiteral("plugin-x"), task, true, QStringLiteral("pos-77")));
        QVERIFY(after.value && after.value->isDone());
        // The second context is written as a patch that holds only the order id, so o-1 from the
        // first step must now read o-2.
        QCOMPARE(after.value->result->toObject()
                     .value(QStringLiteral("order"))
                     .toObject()
                     .value(QStringLiteral("id"))
                     .toString(),
                 QStringLiteral("o-2"));
    }

    // Each row changes one id and keeps the other as in the fixture (pos-77, plugin-x), which
    // shows that both are checked.
    void subscribeForAnotherTerminalIs404_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("component");
        QTest::newRow("other terminal") << "pos-78"
                                        << "plugin-x";
        QTest::newRow("other component") << "pos-77"
                                         << "plugin-y";
    }
    void subscribeForAnotherTerminalIs404()
    {
        QFETCH(QString, terminal);
        QFETCH(QString, component);
        m_auth->data = TestAuthProvider::authData(QStringLiteral("x"));
        TerminalsRestClient client(url(QStringLiteral("/terminals")));
        const auto error = errorAs<HttpError>(
            await(client.sendTask(component, subscribeTask(QStringLiteral("l")), true, terminal)));
        QVERIFY(error && error->response());
        QCOMPARE(error->response()->statusCode, 404);
    }

    void lokiPushIsKeptWithItsLabels()
    {
        ServiceLogSender sender;
        // The endpoint and the labels are supplied as callbacks; the first captures this because
        // url() needs the running simulator.
        sender.setEndpointSource([this] {
            return ServiceLogSender::Endpoint { url(QStringLiteral("/loki/api/v1/push/mobile")),
                                                QStringLiteral("guest-screen"),
                                                QStringLiteral("pw") };
        });
        sender.setLabelSource([] {
            return ServiceLogSender::Labels { { QStringLiteral("guest_id"), QStringLiteral("g-1") },
                                              { QStringLiteral("context_orderId"),
                                                QStringLiteral("o-1") } };
        });
        for (const char *text : { "[A.b] first", "[A.c] second" }) {
            auto event = std::make_shared<LogEvent>();
            event->message = QString::fromUtf8(text);
            // The clock gives milliseconds and the event wants microseconds, so 5 ms becomes 5000.
            // Both events may well get the same stamp, so the order checked below cannot rest on
            // the time alone.
            event->timeMicros = QDateTime::currentMSecsSinceEpoch() * 1000;
            sender.addLog(event);
        }
        // The spy is attached before sending so that the signal is caught even if it comes at
        // once.
        QSignalSpy finished(&sender, &ServiceLogSender::sendFinished);
        sender.sendLogs();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), true);
        // A successful send must also empty the queue, or the same lines would go out again with
        // the next batch.
        QVERIFY(sender.queue().isEmpty());

        const QJsonObject loki = m_sim->state().value(QStringLiteral("loki")).toObject();
        // Both events travel in one push: one batch, two lines, in the order in which they were
        // added.
        QCOMPARE(loki.value(QStringLiteral("batches")).toInt(), 1);
        const QJsonArray lines = loki.value(QStringLiteral("lines")).toArray();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1).toObject().value(QStringLiteral("line")).toString(),
                 QStringLiteral("[A.c] second"));
        // The labels are looked up on the line itself, so the simulator has to keep them with each
        // stored line.
        QCOMPARE(lines.at(0)
                     .toObject()
                     .value(QStringLiteral("labels"))
                     .toObject()
                     .value(QStringLiteral("context_orderId"))
                     .toString(),
                 QStringLiteral("o-1"));
    }

    void sentryEnvelopeIsCounted()
    {
        SentryClient client;
        SentryOptions options;
        // The DSN has the usual form of key, host and project number. The port is filled in at run
        // time because the simulator picks it at start.
        options.dsn = QStringLiteral("http://public@127.0.0.1:%1/1").arg(m_sim->port());
        QVERIFY(client.start(options));
        const QString id = client.captureException(QStringLiteral("RuntimeError"),
                                                   QStringLiteral("boom in test"));
        QVERIFY(!id.isEmpty());
        // Two flags are needed: done says that the callback has run, drained holds what it
        // reported. With one flag, a flush that ran out of time would look like one that never
        // answered.
        bool drained = false;
        bool done = false;
        client.flush(5000, [&](bool d) {
            drained = d;
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(drained);
        const QJsonObject sentry = m_sim->state().value(QStringLiteral("sentry")).toObject();
        QCOMPARE(sentry.value(QStringLiteral("envelopes")).toInt(), 1);
        const QJsonObject event
            = sentry.value(QStringLiteral("events")).toArray().first().toObject();
        QCOMPARE(event.value(QStringLiteral("type")).toString(), QStringLiteral("event"));
        // Dashes are removed from both ids because the two sides may write the same id with or
        // without them. remove() changes the string in place, so the constant id is copied first.
        QCOMPARE(event.value(QStringLiteral("eventId")).toString().remove(QLatin1Char('-')),
                 QString(id).remove(QLatin1Char('-')));
        QVERIFY2(event.value(QStringLiteral("message"))
                     .toString()
                     .contains(QStringLiteral("RuntimeError: boom in test")),
                 qPrintable(event.value(QStringLiteral("message")).toString()));
    }

    // Two rows name pictures that exist and two expect 404. In the last one %2F is an encoded
    // slash: sent that way, the path reaches the server without the client folding the ".." first,
    // and it decodes to a file beside the images folder.
    void picturesAreServed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("greeting") << "/images/greeting_1.png" << 200;
        QTest::newRow("dish") << "/images/dish_borscht.png" << 200;
        QTest::newRow("missing") << "/images/missing_promo.png" << 404;
        QTest::newRow("outside the folder") << "/images/..%2Fsim-images.stamp" << 404;
    }
    void picturesAreServed()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(m_sim->baseUrl() + path)));
        QSignalSpy done(reply, &QNetworkReply::finished);
        // A 404 also ends in finished, so this wait serves all the rows and the status is judged
        // afterwards.
        QVERIFY(done.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        if (status == 200) {
            QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                     QStringLiteral("image/png"));
            QImage image;
            // Decoding the bytes as PNG proves that a complete picture arrived, which the content
            // type alone would not.
            QVERIFY(image.loadFromData(reply->readAll(), "PNG"));
            QVERIFY(image.width() >= 256);
        }
        reply->deleteLater();
    }

    // The inspection endpoint lists the requests in order with their outcome.
    void stateJournalsTheRequests()
    {
        // A refused and then an accepted request put two different outcomes in the journal; their
        // order is checked below.
        AuthRestClient auth(url(QStringLiteral("/auth")));
        (void)await(auth.getToken(QStringLiteral("bad"), "master", "guest-screen-app"));
        (void)await(auth.getToken(kPassword, "master", "guest-screen-app"));
        int status = 0;
        // Read over HTTP rather than through state(), so this request is itself the third journal
        // entry.
        const QJsonObject state = getJson(url(QStringLiteral("/sim/state")), &status);
        QCOMPARE(status, 200);
        QCOMPARE(state.value(QStringLiteral("scenario")).toString(), QStringLiteral("fixture"));
        QCOMPARE(state.value(QStringLiteral("step"))
                     .toObject()
                     .value(QStringLiteral("label"))
                     .toString(),
                 QStringLiteral("first"));
        const QJsonArray requests = state.value(QStringLiteral("requests")).toArray();
        QCOMPARE(requests.size(), 3); // two token requests, then this GET
        QCOMPARE(requests.at(0).toObject().value(QStringLiteral("status")).toInt(), 401);
        QCOMPARE(requests.at(1).toObject().value(QStringLiteral("status")).toInt(), 200);
        QCOMPARE(requests.at(1).toObject().value(QStringLiteral("path")).toString(),
                 QStringLiteral("/auth/realms/master/protocol/openid-connect/token"));
        QCOMPARE(requests.at(2).toObject().value(QStringLiteral("path")).toString(),
                 QStringLiteral("/sim/state"));
        // Nothing secret leaks into it.
        const QByteArray text = QJsonDocument(state).toJson();
        // The search covers the whole document, so it would find the password in any field,
        // including the record of the accepted token request that carried it.
        QVERIFY(!text.contains(kPassword.toUtf8()));
        QVERIFY(!text.contains("8642"));
        // No screen yet: the context step was recorded as skipped, not lost silently.
        QCOMPARE(state.value(QStringLiteral("published"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("result"))
                     .toString(),
                 QStringLiteral("skipped"));
    }

private:
    // Joins by plain concatenation, so the path must begin with a slash. It needs the simulator
    // from init(), since the address contains the chosen port.
    QUrl url(const QString &path) const { return QUrl(m_sim->baseUrl() + path); }
    // Builds the task a screen sends to subscribe. The payload's terminalId holds the screen's
    // local id, which later appears in screens(); the terminal id pos-77 is a separate argument of
    // sendTask().
    static TaskData subscribeTask(const QString &localId)
    {
        TaskData task;
        task.method = QStringLiteral("guest_screen_subscribe");
        task.relativeExpiration = 60;
        task.payload.terminalId = localId;
        task.payload.componentKey = SimServer::kComponentKey;
        return task;
    }

    std::unique_ptr<SimServer> m_sim;
    // Not owned: the Registry holds the provider, and init() sets this pointer anew for each test.
    TestAuthProvider *m_auth = nullptr;
};

// The include that follows brings in the moc output, which is needed because a class with Q_OBJECT
// is declared in a source file and not in a header.
GS_TEST_MAIN(TestSimServices)
#include "tst_SimServices.moc"
