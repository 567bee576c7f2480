/*
 * Runs the REST clients against a local fake HTTP server to check what becomes of requests
 * answered with 401. The set-up before each case sends the scripted provider's refresh to the stub
 * token endpoint and lets the payload stub accept only the token issued last, so a stale token
 * leads to a 401, one refresh and one repeat. Each case then changes a part of this, such as the
 * stored token, the token check or the refresh function. The results are judged by counts of
 * requests, refreshes, log lines and reports.
 */
#include "AppSupport.h"
#include "AuthRestClient.h"
#include "CompactLogInterceptor.h"
#include "ErrorReportingInterceptor.h"
#include "FakeAuthService.h"
#include "FakeHttpServer.h"
#include "FakePayloadsService.h"
#include "PayloadsRestClient.h"
#include "RefreshTokenInterceptor.h"
#include "Registry.h"
#include "RequestConfigureInterceptor.h"
#include "RestTestSupport.h"
#include "SupportDI.h"
#include "TerminalsRestClient.h"
#include "TestAuthProvider.h"
#include "TestErrorReporter.h"
#include "TestFixtures.h"
#include "TestMain.h"

using namespace RestTestSupport;

namespace {
// The cast also accepts a class derived from T, and a null link gives false.
template<class T> bool isA(const std::shared_ptr<HttpInterceptor> &link)
{
    return std::dynamic_pointer_cast<T>(link) != nullptr;
}
} // namespace

class TestRefreshTokenInterceptor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and data row, so the server, the stored token
    // and the counters start anew.
    void init()
    {
        setupSupportDI({});
        AppSupport::init();
        Registry &r = Registry::instance();
        auto auth = std::make_unique<TestAuthProvider>();
        // The registry owns the provider and the reporter; these raw pointers let the cases script
        // the one and read the other.
        m_auth = auth.get();
        r.registerSingleton<AuthProvider>(std::move(auth));
        auto reporter = std::make_unique<TestErrorReporter>();
        m_reporter = reporter.get();
        r.registerSingleton<ErrorReporter>(std::move(reporter));

        m_server = std::make_unique<FakeHttpServer>();
        // When a check fails in init, Qt Test does not run the case, so none goes on without a
        // server.
        QVERIFY(m_server->start());
        m_authService = std::make_unique<FakeAuthService>(*m_server);
        m_payloads = std::make_unique<FakePayloadsService>(*m_server);
        m_payloads->addCode("CODE", TestFixtures::rootPayload());
        m_authClient = std::make_unique<AuthRestClient>(m_authService->baseUrl());
        m_client = std::make_unique<PayloadsRestClient>(m_payloads->baseUrl());
        // The token source behind the scripted provider is the stub's token endpoint.
        m_auth->newToken = [this](bool) {
            // The client is looked up when a refresh happens. The request really goes to the stub,
            // which is why tokenRequests can count it apart from newTokenCalls.
            return m_authClient->getToken(FakeAuthService::kPassword, "master", "guest-screen-app");
        };
        // Only the token the stub issued last is valid.
        m_payloads->setTokenCheck([this](const QString &token) {
            // The emptiness test keeps a request without a token refused even while no token has
            // been issued.
            return !token.isEmpty() && token == m_authService->lastToken();
        });
    }
    void cleanup()
    {
        // Pending events run out while the objects they may use still exist. The clients then go
        // before the stub services, and the services before the server they were given by
        // reference.
        drainEvents();
        m_client.reset();
        m_authClient.reset();
        m_payloads.reset();
        m_authService.reset();
        m_server.reset();
        Registry::instance().reset();
    }

    void chainsAreInTheirOrder()
    {
        // The two clients place the refresh link differently: first for payloads, third for
        // terminals, after the configuring and logging links.
        const auto &payloads = m_client->client().interceptors();
        QCOMPARE(payloads.size(), 4);
        QVERIFY(isA<RefreshTokenInterceptor>(payloads.at(0)));
        QVERIFY(isA<RequestConfigureInterceptor>(payloads.at(1)));
        QVERIFY(isA<CompactLogInterceptor>(payloads.at(2)));
        QVERIFY(isA<ErrorReportingInterceptor>(payloads.at(3)));

        // No request is sent to this address; only the chain of the client is read.
        TerminalsRestClient terminals(QUrl("http://127.0.0.1:1/terminals"));
        const auto &links = terminals.client().interceptors();
        QCOMPARE(links.size(), 4);
        QVERIFY(isA<RequestConfigureInterceptor>(links.at(0)));
        QVERIFY(isA<CompactLogInterceptor>(links.at(1)));
        QVERIFY(isA<RefreshTokenInterceptor>(links.at(2)));
        QVERIFY(isA<ErrorReportingInterceptor>(links.at(3)));

        // The retry clients have no refresh link, so an error met there cannot start a further
        // refresh.
        for (HttpClient *retry : { &m_client->retryClient(), &terminals.retryClient() }) {
            const auto &r = retry->interceptors();
            QCOMPARE(r.size(), 3);
            QVERIFY(isA<RequestConfigureInterceptor>(r.at(0)));
            QVERIFY(isA<CompactLogInterceptor>(r.at(1)));
            QVERIFY(isA<ErrorReportingInterceptor>(r.at(2)));
        }
        // The token client has none either; otherwise a refused token request could ask for a
        // refresh of its own.
        const auto &authLinks = m_authClient->client().interceptors();
        QCOMPARE(authLinks.size(), 3);
        QVERIFY(isA<RequestConfigureInterceptor>(authLinks.at(0)));
        QVERIFY(isA<CompactLogInterceptor>(authLinks.at(1)));
        QVERIFY(isA<ErrorReportingInterceptor>(authLinks.at(2)));
    }

    void bearerHeader_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("notAuth");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("token held") << "t1" << false << QByteArray("Bearer t1");
        QTest::newRow("no token") << "" << false << QByteArray();
        // The not_auth mark keeps the header off even though a token is held.
        QTest::newRow("not_auth") << "t1" << true << QByteArray();
    }
    void bearerHeader()
    {
        QFETCH(QString, token);
        QFETCH(bool, notAuth);
        QFETCH(QByteArray, header);
        // Replaces the check set in init. The outcome of the fetch is not looked at, only the
        // header that the server received.
        m_payloads->setTokenCheck({});
        if (!token.isEmpty())
            m_auth->data = TestAuthProvider::authData(token);
        QVariantMap extras;
        if (notAuth)
            extras.insert(HttpRequest::kExtraNotAuth, true);
        HttpClient &client = m_client->client();
        await(client.fetch(client.prepare("GET", "/api/v1/payload/CODE", std::nullopt, extras)));
        const FakeRequest sent = m_server->requests().last();
        // Presence is checked as well as the value, since an empty header and a missing one could
        // read alike.
        QCOMPARE(sent.hasHeader("Authorization"), !header.isEmpty());
        QCOMPARE(sent.header("Authorization"), header);
    }

    void withoutAuthDataTheErrorPassesOn()
    {
        // Nothing is stored in the provider, so the request goes out without a token, and its 401
        // comes back with no attempt to refresh.
        const auto outcome = await(m_client->getPayload("CODE"));
        const auto error = errorAs<HttpError>(outcome);
        QVERIFY(error && error->response());
        QCOMPARE(error->response()->statusCode, 401);
        QCOMPARE(m_auth->newTokenCalls, 0);
        QCOMPARE(m_authService->tokenRequests(), 0);
    }

    void burstOf401sCausesOneTokenRequest()
    {
        m_auth->data = TestAuthProvider::authData("stale");
        QList<RestFuture<RootPayload>> calls;
        // All three calls are started before one is awaited, so they overlap and share the stale
        // token.
        for (int i = 0; i < 3; ++i)
            calls << m_client->getPayload("CODE");
        for (const auto &call : calls) {
            const auto outcome = await(call);
            QVERIFY(outcome.value);
            QCOMPARE(outcome.value->payload.connection.terminalId,
                     QStringLiteral("iiko-terminal-1"));
        }
        QCOMPARE(m_authService->tokenRequests(), 1);
        QCOMPARE(m_auth->newTokenCalls, 1);
        const QList<FakeRequest> sent = m_server->requests("GET", "/payloads/api/v1/payload/*");
        // Three refused requests and three repeats make six.
        QCOMPARE(sent.size(), 6);
        int repeated = 0;
        for (const FakeRequest &request : sent)
            repeated += request.header("Authorization") == "Bearer token-1" ? 1 : 0;
        // The repeats are told apart by "token-1", the token that the single refresh brought.
        QCOMPARE(repeated, 3);
        // One call does the refresh and repeats after it. The other two find the token already
        // changed and repeat for that reason, so the log lines below add up to 1 + 2 = 3 repeats.
        QCOMPARE(linesContaining("[RefreshTokenInterceptor] Try refresh token on error").size(), 1);
        QCOMPARE(
            linesContaining("[RefreshTokenInterceptor] Repeat request after refresh token").size(),
            1);
        QCOMPARE(linesContaining(
                     "[RefreshTokenInterceptor] Repeat request on error, because token changed")
                     .size(),
                 2);
    }

    void tokenRenewedWhileInFlightRepeatsWithoutRefresh()
    {
        m_auth->data = TestAuthProvider::authData("old");
        m_payloads->setAcceptedToken("new");
        // The delay keeps the first answer pending long enough to change the stored token
        // meanwhile.
        m_server->setDelay(200);
        auto call = m_client->getPayload("CODE");
        // Wait until the server has the request: changing the token sooner could send "new" at
        // once, and there would be no 401 to handle.
        QTRY_COMPARE(m_server->requests().size(), 1);
        m_auth->data = TestAuthProvider::authData("new");
        const auto outcome = await(call);
        QVERIFY(outcome.value);
        // The refused request carried "old" while "new" is stored by then, so it is repeated with
        // the stored token and nothing is refreshed.
        QCOMPARE(m_auth->newTokenCalls, 0);
        QCOMPARE(m_server->requests().last().header("Authorization"), QByteArray("Bearer new"));
        QCOMPARE(linesContaining(
                     "[RefreshTokenInterceptor] Repeat request on error, because token changed")
                     .size(),
                 1);
    }

    void failedRefreshPassesThe401On()
    {
        // The stub now refuses token requests, so the refresh itself fails with an HTTP error.
        m_authService->setAccepting(false);
        m_auth->data = TestAuthProvider::authData("stale");
        const auto outcome = await(m_client->getPayload("CODE"));
        const auto error = errorAs<HttpError>(outcome);
        QVERIFY(error && error->response());
        QCOMPARE(error->response()->statusCode, 401);
        // The caller gets the error of its own payload request, not that of the token request.
        QCOMPARE(error->request().urlText(),
                 m_payloads->baseUrl().toString() + "/api/v1/payload/CODE");
        QCOMPARE(m_authService->tokenRequests(), 1);
        // The stored token is left for the request framework to deal with.
        QCOMPARE(m_auth->data->accessToken, QStringLiteral("stale"));
        QCOMPARE(m_auth->clearAppCalls, 0);
        QCOMPARE(linesContaining("[RefreshTokenInterceptor] Failed refresh token "
                                 + error->request().urlText())
                     .size(),
                 1);
        // An HTTP failure of the refresh reports the request that failed.
        QTRY_COMPARE(m_reporter->failedRequests.size(), 1);
        // The transaction is the payload path, so the report too describes the original request.
        QCOMPARE(m_reporter->failedRequests.first().transaction,
                 QStringLiteral("/payloads/api/v1/payload/CODE"));
        QVERIFY(!m_reporter->failedRequests.first().request.body);
    }

    void otherRefreshFailuresAreReportedAsExceptions()
    {
        m_auth->data = TestAuthProvider::authData("stale");
        // This failure is not an HttpError, so it is recorded as an exception with its own text
        // and not as a failed request.
        m_auth->newToken = [](bool) {
            return RestFuture<AuthData>::failed(
                std::make_exception_ptr(std::runtime_error("no way")));
        };
        // The caller still receives the HttpError of its request, whatever made the refresh fail.
        QVERIFY(errorAs<HttpError>(await(m_client->getPayload("CODE"))));
        QTRY_COMPARE(m_reporter->exceptions.size(), 1);
        QCOMPARE(m_reporter->exceptions.first().text, QStringLiteral("no way"));
        QVERIFY(m_reporter->failedRequests.isEmpty());
    }

    void failedRefreshAfterAnotherSucceededRepeats()
    {
        m_auth->data = TestAuthProvider::authData("stale");
        m_payloads->setAcceptedToken("fresh");
        // Another refresh lands while this one fails.
        m_auth->newToken = [this](bool) {
            // The stored token changes before the failure is returned. When the failure is
            // handled, "fresh" differs from the "stale" that was sent, so the request is repeated
            // instead of passing the 401 on.
            m_auth->data = TestAuthProvider::authData("fresh");
            return RestFuture<AuthData>::failed(
                std::make_exception_ptr(std::runtime_error("late")));
        };
        const auto outcome = await(m_client->getPayload("CODE"));
        QVERIFY(outcome.value);
        QCOMPARE(linesContaining("[RefreshTokenInterceptor] Repeat request on error after failed "
                                 "refresh, because token changed")
                     .size(),
                 1);
    }

    void repeatedRequestIsNotRefreshedAgain()
    {
        m_auth->data = TestAuthProvider::authData("stale");
        // Refuses every token, the refreshed one included, so the repeat meets a 401 as well.
        m_payloads->setTokenCheck([](const QString &) { return false; });
        const auto outcome = await(m_client->getPayload("CODE"));
        const auto error = errorAs<HttpError>(outcome);
        QVERIFY(error && error->response());
        QCOMPARE(error->response()->statusCode, 401);
        QCOMPARE(m_authService->tokenRequests(), 1);
        // The original and one repeat: a second 401 ends the matter instead of starting a loop.
        QCOMPARE(m_server->count("GET", "/payloads/api/v1/payload/*"), 2);
        // The new token in the header shows that the error passed on is the repeat's, not the
        // first one.
        QCOMPARE(error->request().headers.value("Authorization").value_or(""),
                 QStringLiteral("Bearer token-1"));
    }

    void errorsThatAreNotTheirsPassUntouched_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("status");
        // The first two rows mark a 401 that must be left alone; the last two carry no mark, and
        // their status alone rules out a refresh.
        QTest::newRow("public") << HttpRequest::kExtraPublic << 401;
        QTest::newRow("ignoreTokenError") << HttpRequest::kExtraIgnoreTokenError << 401;
        QTest::newRow("not 401") << "" << 500;
        QTest::newRow("404") << "" << 404;
    }
    void errorsThatAreNotTheirsPassUntouched()
    {
        QFETCH(QString, extra);
        QFETCH(int, status);
        m_auth->data = TestAuthProvider::authData("stale");
        // This route answers with the row's status whatever token is sent, so the stored "stale"
        // plays no part in the reply.
        m_server->on("GET", "/payloads/api/v1/other", FakeReply::json(QByteArray("{}"), status));
        QVariantMap extras;
        if (!extra.isEmpty())
            extras.insert(extra, true);
        HttpClient &client = m_client->client();
        const auto outcome
            = await(client.fetch(client.prepare("GET", "/api/v1/other", std::nullopt, extras)));
        const auto error = errorAs<HttpError>(outcome);
        QVERIFY(error && error->response());
        QCOMPARE(error->response()->statusCode, status);
        QCOMPARE(m_auth->newTokenCalls, 0);
        // A single request shows that nothing was repeated.
        QCOMPARE(m_server->requests().size(), 1);
    }

private:
    // Members are destroyed in reverse order, so the clients would go first and the server last,
    // the same order as in cleanup.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<FakeAuthService> m_authService;
    std::unique_ptr<FakePayloadsService> m_payloads;
    std::unique_ptr<AuthRestClient> m_authClient;
    std::unique_ptr<PayloadsRestClient> m_client;
    // Not owned: both point into the registry and are valid only from init until cleanup resets
    // it.
    TestAuthProvider *m_auth = nullptr;
    TestErrorReporter *m_reporter = nullptr;
};

GS_TEST_MAIN(TestRefreshTokenInterceptor)
#include "tst_RefreshTokenInterceptor.moc"
