/*
 * Drives the auth and payload REST clients against fake services on a local HTTP server and checks
 * both directions: the exact request that arrives, and the value or error that the reply becomes.
 * Each test puts a service or a plain route on the shared m_server, gives the matching base URL to
 * a client, and waits with await(). Failures are read through errorAs, which separates a refused
 * request (HttpError) from a reply body that does not fit (JsonReadError).
 */
#include "AppSupport.h"
#include "AuthRestClient.h"
#include "FakeAuthService.h"
#include "FakeHttpServer.h"
#include "FakePayloadsService.h"
#include "JsonReadError.h"
#include "PayloadsRestClient.h"
#include "Registry.h"
#include "RestTestSupport.h"
#include "SupportDI.h"
#include "TestFixtures.h"
#include "TestMain.h"

using namespace RestTestSupport;

class TestRestClients : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setupSupportDI({});
        AppSupport::init();
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->start());
    }
    void cleanup()
    {
        // Pending events run while the server and the registry still exist.
        drainEvents();
        m_server.reset();
        Registry::instance().reset();
    }

    void tokenRequestIsAFormPasswordGrant()
    {
        // Holds characters with a meaning in forms or URLs, plus a non-ASCII letter, so that any
        // missing escape changes the body compared below.
        const QString password = QStringLiteral("p&ss=w+rd ü/%");
        FakeAuthService service(*m_server, "/auth", password);
        AuthRestClient client(service.baseUrl());
        const auto outcome = await(client.getToken(password, "master", "guest-screen-app"));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->accessToken, QStringLiteral("token-1"));
        QCOMPARE(outcome.value->refreshToken, QStringLiteral("refresh-token-1"));

        const FakeRequest sent = m_server->requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, QStringLiteral("/auth/realms/master/protocol/openid-connect/token"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(!sent.hasHeader("Authorization"));
        // The order of the fields is part of the check. In the password "&" becomes %26, "=" %3D,
        // "+" %2B, the space %20 rather than "+", and "ü" its two UTF-8 bytes %C3%BC.
        QCOMPARE(sent.body,
                 QByteArray("grant_type=password&client_id=services-cli&username=guest-screen-app"
                            "&password=p%26ss%3Dw%2Brd%20%C3%BC%2F%25"));
    }

    // Covers an accepted and a refused login, since errors are logged along with details of the
    // request.
    void credentialsNeverReachTheLog()
    {
        FakeAuthService service(*m_server, "/auth", "pw-SECRET-1234567");
        AuthRestClient client(service.baseUrl());
        QVERIFY(await(client.getToken("pw-SECRET-1234567", "master", "guest-screen-app")).value);
        QVERIFY(errorAs<HttpError>(
            await(client.getToken("pw-WRONG-1234567", "master", "guest-screen-app"))));
        const QStringList lines = logLines();
        // Without this, an empty log would pass all the searches below.
        QVERIFY(!lines.isEmpty());
        // "token-1" also matches inside "refresh-token-1", and "password=" catches a logged form
        // body whatever its value is.
        for (const char *needle : { "pw-SECRET", "pw-WRONG", "token-1", "SECRET%", "password=" })
            QVERIFY2(lines.filter(needle).isEmpty(), qPrintable(needle));
    }

    void incompleteTokenReplyFails_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Each of the first three rows starts from a complete reply and spoils a single field, so
        // the failure can only come from that field.
        QJsonObject missing = FakeAuthService::authDataJson("t");
        missing.remove("scope");
        QJsonObject wrongType = FakeAuthService::authDataJson("t");
        // The text "300" must not be converted to a number.
        wrongType.insert("expires_in", "300");
        QJsonObject nullToken = FakeAuthService::authDataJson("t");
        nullToken.insert("access_token", QJsonValue::Null);
        QTest::newRow("missing scope") << QJsonDocument(missing).toJson();
        QTest::newRow("expires_in as text") << QJsonDocument(wrongType).toJson();
        QTest::newRow("null access token") << QJsonDocument(nullToken).toJson();
        QTest::newRow("not JSON") << QByteArray("<html/>");
        QTest::newRow("list") << QByteArray("[]");
        QTest::newRow("empty") << QByteArray();
    }
    void incompleteTokenReplyFails()
    {
        QFETCH(QByteArray, body);
        // The route is set directly instead of through FakeAuthService, so that the test decides
        // the reply body.
        m_server->on("POST", "/auth/realms/master/protocol/openid-connect/token",
                     FakeReply::json(body));
        AuthRestClient client(m_server->url("/auth"));
        const auto outcome = await(client.getToken("x", "master", "guest-screen-app"));
        QVERIFY(outcome.done && !outcome.value);
        // Bodies that are not JSON and objects with a bad field end in the same error type.
        QVERIFY(errorAs<JsonReadError>(outcome));
    }

    void payloadCodeStaysOnePathSegment_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rawPath");
        QTest::newRow("plain") << "123456"
                               << "/payloads/api/v1/payload/123456";
        // Unescaped, this code would climb one level up and start a query. The slash becomes %2F,
        // "?" %3F and "=" %3D, while the dots stay as they are.
        QTest::newRow("slash and query") << "../a?b=c"
                                         << "/payloads/api/v1/payload/..%2Fa%3Fb%3Dc";
        QTest::newRow("blank") << "a b"
                               << "/payloads/api/v1/payload/a%20b";
    }
    void payloadCodeStaysOnePathSegment()
    {
        QFETCH(QString, code);
        QFETCH(QString, rawPath);
        FakePayloadsService service(*m_server);
        // The service is given the plain code, so getting a value back shows that the escaped form
        // decodes to the same code.
        service.addCode(code, TestFixtures::rootPayload());
        PayloadsRestClient client(service.baseUrl());
        const auto outcome = await(client.getPayload(code));
        QVERIFY(outcome.value);
        // Compares the path as it was sent, since a decoded one would hide whether the escaping
        // took place.
        QCOMPARE(m_server->requests().first().rawPath, rawPath);
    }

    void payloadReplyIsDecoded()
    {
        FakePayloadsService service(*m_server);
        service.addCode("42", TestFixtures::rootPayload("term-9", "Север"));
        PayloadsRestClient client(service.baseUrl());
        const auto outcome = await(client.getPayload("42"));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->secondsLeft, 600);
        QCOMPARE(outcome.value->payload.connection.terminalId, QStringLiteral("term-9"));
        QCOMPARE(outcome.value->payload.terminalInfo.restaurant.name, QStringLiteral("Север"));
    }

    // No code is added to the service, so any lookup is refused.
    void unknownCodeIs404()
    {
        FakePayloadsService service(*m_server);
        PayloadsRestClient client(service.baseUrl());
        const auto error = errorAs<HttpError>(await(client.getPayload("nope")));
        // The response is checked before it is read on the next line.
        QVERIFY(error && error->response());
        QCOMPARE(error->response()->statusCode, 404);
    }

    // Removes one deeply nested field and expects the error to name its full path.
    void incompletePayloadReplyFails()
    {
        QJsonObject root = TestFixtures::rootPayload();
        QJsonObject payload = root.value("payload").toObject();
        QJsonObject info = payload.value("terminal_info").toObject();
        QJsonObject restaurant = info.value("restaurant").toObject();
        restaurant.remove("address");
        // toObject() returns copies, so the change has to be inserted again at each level, from
        // the innermost outwards. Leaving out one step would send the reply with the address still
        // in it.
        info.insert("restaurant", restaurant);
        payload.insert("terminal_info", info);
        root.insert("payload", payload);
        FakePayloadsService service(*m_server);
        service.addCode("1", root);
        PayloadsRestClient client(service.baseUrl());
        const auto error = errorAs<JsonReadError>(await(client.getPayload("1")));
        QVERIFY(error);
        QCOMPARE(error->path(), QStringLiteral("payload.terminal_info.restaurant.address"));
    }

private:
    std::unique_ptr<FakeHttpServer> m_server;
};

GS_TEST_MAIN(TestRestClients)
#include "tst_RestClients.moc"
