/*
 * Checks what the token service and the payload service keep in memory, in the protected store, in
 * plain storage and in the log, with a fake HTTP server on the other end. Before each test, init
 * starts the fakes, writes a settings file with their addresses and fills the Registry, through
 * which the tests then reach the services. Answers come through callbacks or futures, so the tests
 * wait with await, QTRY_VERIFY or qWaitFor. Token writes end asynchronously; storedToken reads
 * behind them and so doubles as the wait that must come before a Registry reset.
 */
#include "ApiUnknownError.h"
#include "AppSettings.h"
#include "AppSupport.h"
#include "AuthRestClient.h"
#include "BackendDI.h"
#include "FakeAuthService.h"
#include "FakeHttpServer.h"
#include "FakePayloadsService.h"
#include "PayloadsRestClient.h"
#include "Registry.h"
#include "Request.h"
#include "RestTestSupport.h"
#include "SecretStore.h"
#include "ServiceAuth.h"
#include "ServicePayloads.h"
#include "SupportDI.h"
#include "TerminalsRestClient.h"
#include "TestErrorPresenter.h"
#include "TestFixtures.h"
#include "TestMain.h"
#include "ToolsFlushbar.h"
#include "ToolsProgressIndicator.h"
#include "ToolsStorage.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

using namespace RestTestSupport;

namespace {
// Shared by the fake token service, the settings file and the log check. Its punctuation has to
// survive form encoding and decoding unchanged, which newTokenIsFetchedAndKept compares.
const QString kPassword = QStringLiteral("Zq7!xR2#kP9@mW4$tY");
}

class TestServiceAuth : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The order matters: the fakes attach to a running server, the settings take their
        // addresses from it, and startApp builds services that read those settings.
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->start());
        m_authService = std::make_unique<FakeAuthService>(*m_server, "/auth", kPassword);
        m_payloads = std::make_unique<FakePayloadsService>(*m_server);
        m_payloads->addCode("CODE", TestFixtures::rootPayload());
        // Accepts just the token issued last, so one set by hand, such as "stale", is refused
        // until a refresh has run. The check reads m_authService at call time and therefore
        // follows each new token.
        m_payloads->setTokenCheck([this](const QString &token) {
            return !token.isEmpty() && token == m_authService->lastToken();
        });
        writeSettings({ { "services/authUrl", m_server->url("/auth").toString() },
                        { "services/payloadsUrl", m_server->url("/payloads").toString() },
                        { "services/terminalsUrl", m_server->url("/terminals").toString() },
                        { "auth/password", kPassword } });
        startApp();
    }
    void cleanup()
    {
        // Lets events that are still queued run while the objects they may touch exist.
        drainEvents();
        (void)storedToken(); // pending writes end before the store goes
        // The services go before their files, so none is left to write into the storage file or
        // the secrets folder removed next.
        Registry::instance().reset();
        QFile::remove(ToolsStorage::defaultFilePath());
        QDir(secretsDir()).removeRecursively();
        // The reverse of init: the payload fake holds a check that reads m_authService, and both
        // fakes were built on the server.
        m_payloads.reset();
        m_authService.reset();
        m_server.reset();
    }

    void clientsTakeTheirBaseUrlsFromSettings()
    {
        QCOMPARE(di<AuthRestClient>().client().options().baseUrl, m_server->url("/auth"));
        QCOMPARE(di<PayloadsRestClient>().client().options().baseUrl, m_server->url("/payloads"));
        // The retrying client is a separate object with options of its own, so its address is
        // compared too.
        QCOMPARE(di<PayloadsRestClient>().retryClient().options().baseUrl,
                 m_server->url("/payloads"));
        QCOMPARE(di<TerminalsRestClient>().client().options().baseUrl, m_server->url("/terminals"));
        QCOMPARE(di<TerminalsRestClient>().retryClient().options().baseUrl,
                 m_server->url("/terminals"));
        QVERIFY(Registry::instance().isRegistered<AuthProvider>());
    }

    void storedTokenAtInit_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("inClear"); // as an older version kept it
        QTest::addColumn<bool>("kept");
        // toJson indents by default, while setAuthData stores compact text. The final comparison
        // with this string therefore also shows that init keeps a readable token's text as it
        // found it.
        const QString valid
            = QString::fromUtf8(QJsonDocument(FakeAuthService::authDataJson("a")).toJson());
        QTest::newRow("valid") << valid << false << true;
        QTest::newRow("valid in clear") << valid << true << true;
        QTest::newRow("not JSON") << "{broken" << false << false;
        QTest::newRow("not JSON in clear") << "{broken" << true << false;
        QTest::newRow("incomplete") << R"({"access_token":"a"})" << false << false;
        QTest::newRow("list") << "[]" << true << false;
    }
    void storedTokenAtInit()
    {
        QFETCH(QString, stored);
        QFETCH(bool, inClear);
        QFETCH(bool, kept);
        if (inClear) {
            di<ToolsStorage>().putString(ServiceAuth::kKeyStorageAuthData, stored);
        } else {
            bool written = false;
            // The write reports its end through the callback. Without the wait below, init could
            // be tested against a store that does not hold the text yet.
            di<SecretStore>().write(ServiceAuth::kKeyStorageAuthData, stored,
                                    [&written](const SecretResult &) { written = true; });
            QTRY_VERIFY(written);
        }
        // A fresh service is needed because startApp has already run init on the registered one,
        // when the store was still empty.
        ServiceAuth service;
        bool ready = false;
        service.init([&ready] { ready = true; });
        QTRY_VERIFY(ready);
        QCOMPARE(service.hasAuthData(), kept);
        // Never in clear afterwards; in the protected store while it reads.
        QVERIFY(!di<ToolsStorage>().getStringNullable(ServiceAuth::kKeyStorageAuthData));
        // For "valid in clear" this shows the move: the text has left the plain storage and now
        // sits in the protected store. For an unreadable text both places end up empty.
        QCOMPARE(storedToken(), kept ? stored : QString());
        // One log line for a dropped token and none for a kept one, so a silent loss would fail
        // here.
        QCOMPARE(linesContaining("Сохранённый токен не читается").size(), kept ? 0 : 1);
    }

    void isContainsToken_data()
    {
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing") << false << ""
                                 << "" << false;
        QTest::newRow("both empty") << true << ""
                                    << "" << false;
        QTest::newRow("access only") << true << "a"
                                     << "" << true;
        QTest::newRow("refresh only") << true << ""
                                      << "r" << true;
    }
    void isContainsToken()
    {
        QFETCH(bool, hasData);
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        QFETCH(bool, expected);
        ServiceAuth &service = di<ServiceAuth>();
        if (hasData) {
            // Starts from complete data and overwrites both tokens, so the rows differ in nothing
            // else.
            AuthData data = AuthData::fromJson(FakeAuthService::authDataJson("x"));
            data.accessToken = access;
            data.refreshToken = refresh;
            service.setAuthData(data);
        }
        QCOMPARE(service.isContainsToken(), expected);
        // Asked through the AuthProvider registration as well, which has to answer from the same
        // data as the service.
        QCOMPARE(di<AuthProvider>().isContainsToken(), expected);
        // An empty access token counts as no token: the "refresh only" row has isContainsToken
        // true and accessToken without a value.
        QCOMPARE(service.accessToken().has_value(), !access.isEmpty());
    }

    void storedTextKeepsKeyOrderAndLogHasNoToken()
    {
        const AuthData data = AuthData::fromJson(FakeAuthService::authDataJson("acc-SECRET"));
        di<ServiceAuth>().setAuthData(data);
        QVERIFY(!di<ToolsStorage>().getStringNullable(ServiceAuth::kKeyStorageAuthData));
        const QString stored = storedToken();
        // QJsonObject sorts its keys, which would put not-before-policy ahead of refresh_token.
        // The order expected here can thus not come from a plain QJsonObject dump. Only the two
        // ends are compared; the refresh token's value between them is left open.
        QVERIFY(stored.startsWith(
            R"({"access_token":"acc-SECRET","expires_in":300,"refresh_expires_in":1800,)"
            R"("refresh_token":)"));
        QVERIFY(stored.endsWith(
            R"("not-before-policy":0,"session_state":"session-1","scope":"profile email"})"));
        QVERIFY(logMessages().contains("[ServiceAuth.setAuthData] Вызван "));
        // The access token contains SECRET, so this search finds any log line that prints it. The
        // call itself is still logged, without its argument.
        QVERIFY(linesContaining("SECRET").isEmpty());
    }

    void clearAppForgetsTokenAndPayload()
    {
        // Both services are filled first; otherwise the checks after clearApp would pass on empty
        // ones.
        di<ServiceAuth>().setAuthData(AuthData::fromJson(FakeAuthService::authDataJson("a")));
        di<ServicePayloads>().setData(RootPayload::fromJson(TestFixtures::rootPayload()));
        di<ServiceAuth>().clearApp();
        QVERIFY(!di<ServiceAuth>().hasAuthData());
        QVERIFY(!di<ServicePayloads>().data());
        QCOMPARE(storedToken(), QString());
        QVERIFY(!di<ToolsStorage>().getStringNullable(ServicePayloads::kKeyPayload));
        // A restart finds neither.
        restartApp();
        QVERIFY(!di<ServiceAuth>().hasAuthData());
        QVERIFY(!di<ServicePayloads>().data());
    }

    void payloadSurvivesRestartAndLogsItsText()
    {
        const RootPayload root = RootPayload::fromJson(TestFixtures::rootPayload("t-5"));
        di<ServicePayloads>().setData(root);
        // Unlike the token, the payload is logged in full, as the same JSON text that toJsonString
        // gives.
        QVERIFY(logMessages().contains("[ServicePayloads.setData] Вызван " + root.toJsonString()));
        restartApp();
        QVERIFY(di<ServicePayloads>().data());
        // Compares by value: after the restart this is a new object read back from the storage.
        QVERIFY(*di<ServicePayloads>().data() == root);
        di<ServicePayloads>().clear();
        // clear leaves the log line of setData with null, so emptying and setting share one log
        // form.
        QVERIFY(logMessages().contains("[ServicePayloads.setData] Вызван null"));
        QVERIFY(!di<ToolsStorage>().getStringNullable(ServicePayloads::kKeyPayload));
    }

    void brokenStoredPayloadIsDropped()
    {
        QJsonObject root = TestFixtures::rootPayload();
        // One missing required field is enough to make the stored text unreadable, although it is
        // still valid JSON.
        root.remove("seconds_left");
        di<ToolsStorage>().putString(ServicePayloads::kKeyPayload,
                                     QString::fromUtf8(QJsonDocument(root).toJson()));
        // A separate instance again, since the registered service ran its init before the broken
        // text was stored.
        ServicePayloads service;
        service.init();
        QVERIFY(!service.data());
        // The key is removed as well, so the next start does not meet the same broken text again.
        QVERIFY(!di<ToolsStorage>().getStringNullable(ServicePayloads::kKeyPayload));
        QCOMPARE(linesContaining("Сохранённый payload не читается").size(), 1);
    }

    void newTokenIsFetchedAndKept_data()
    {
        QTest::addColumn<bool>("withProgress");
        QTest::newRow("quiet") << false;
        QTest::newRow("with overlay") << true;
    }
    void newTokenIsFetchedAndKept()
    {
        QFETCH(bool, withProgress);
        QSignalSpy shown(&di<ToolsProgressIndicator>(), &ToolsProgressIndicator::shownChanged);
        const auto outcome = await(di<ServiceAuth>().getNewToken(withProgress));
        QVERIFY(outcome.value);
        // The fake numbers the tokens it issues from 1, and each test has a new fake, so the first
        // one is "token-1".
        QCOMPARE(outcome.value->accessToken, QStringLiteral("token-1"));
        QCOMPARE(di<ServiceAuth>().accessToken(), std::optional<QString>("token-1"));
        QVERIFY(storedToken().contains("token-1"));
        QVERIFY(!di<ToolsStorage>().getStringNullable(ServiceAuth::kKeyStorageAuthData));
        // The overlay may close a little after the future has ended, hence the retrying check. The
        // counter below tells "never shown" from "shown and closed again".
        QTRY_VERIFY(!di<ToolsProgressIndicator>().isShown());
        QCOMPARE(di<ToolsProgressIndicator>().timesShown(), withProgress ? 1 : 0);
        QVERIFY(linesContaining(kPassword).isEmpty());
        // Fully decoded, the form field must equal the password character for character.
        const QUrlQuery form = m_server->requests().first().form();
        QCOMPARE(form.queryItemValue("password", QUrl::FullyDecoded), kPassword);
    }

    void rejectedTokenRequestFailsQuietly()
    {
        m_authService->setAccepting(false);
        // An earlier token is set so that the test can tell a failed refresh from one that wipes
        // data: "old" must still be there afterwards.
        di<ServiceAuth>().setAuthData(AuthData::fromJson(FakeAuthService::authDataJson("old")));
        const auto outcome = await(di<ServiceAuth>().getNewToken(false));
        const auto error = errorAs<RequestException>(outcome);
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 401);
        QCOMPARE(di<ServiceAuth>().accessToken(), std::optional<QString>("old"));
        // The service hands the error to its caller and shows nothing itself, neither an alert nor
        // a flushbar.
        QVERIFY(m_presenter->alerts.isEmpty());
        QVERIFY(!di<ToolsFlushbar>().isVisible());
    }

    void unreachableTokenServiceFails()
    {
        // The settings still hold the address, but nobody listens there now. The outcome is an
        // HttpError, with no status code to compare, and cleanup later resets a pointer that is
        // already empty.
        m_server.reset();
        const auto outcome = await(di<ServiceAuth>().getNewToken(false));
        QVERIFY(outcome.done && !outcome.value);
        QVERIFY(errorAs<HttpError>(outcome));
    }

    void cancelledTokenRequestFails()
    {
        // Holds the answer back for 500 ms, so the cancel below meets a request that is still
        // open.
        m_server->setDelay(500);
        auto future = di<ServiceAuth>().getNewToken(true);
        // Checked without waiting: the overlay is up as soon as getNewToken returns, and the
        // cancel goes through it.
        QVERIFY(di<ToolsProgressIndicator>().isShown());
        di<ToolsProgressIndicator>().userTryCancel();
        const auto outcome = await(future);
        QVERIFY(outcome.done && !outcome.value);
        QVERIFY(errorAs<ApiUnknownError>(outcome));
        QVERIFY(!di<ServiceAuth>().hasAuthData());
    }

    void burstOf401sRefreshesOnceThroughTheService()
    {
        di<ServiceAuth>().setAuthData(AuthData::fromJson(FakeAuthService::authDataJson("stale")));
        QList<RestFuture<RootPayload>> calls;
        // All four calls start before the first await, each with the stale token, so their 401
        // answers overlap. Awaiting inside this loop would let the first call refresh alone and
        // prove nothing about sharing.
        for (int i = 0; i < 4; ++i)
            calls << di<PayloadsRestClient>().getPayload("CODE");
        for (const auto &call : calls)
            QVERIFY(await(call).value);
        QCOMPARE(m_authService->tokenRequests(), 1);
        QCOMPARE(di<ServiceAuth>().accessToken(), std::optional<QString>("token-1"));
    }

    void concurrentRefreshesShareOneRequest_data()
    {
        QTest::addColumn<bool>("accepting");
        QTest::newRow("token given") << true;
        QTest::newRow("token refused") << false;
    }
    void concurrentRefreshesShareOneRequest()
    {
        QFETCH(bool, accepting);
        m_authService->setAccepting(accepting);
        QList<RestFuture<AuthData>> calls;
        // Only the second call asks for the overlay, which shows that quiet and visible calls join
        // the same request.
        for (int i = 0; i < 3; ++i)
            calls << di<ServiceAuth>().getNewToken(i == 1);
        for (const auto &call : calls) {
            const auto outcome = await(call);
            QVERIFY(outcome.done);
            // The shared request gives every caller the same end: three tokens when it is
            // accepted, three failures when it is refused.
            QCOMPARE(outcome.value.has_value(), accepting);
            if (accepting)
                QCOMPARE(outcome.value->accessToken, QStringLiteral("token-1"));
        }
        QCOMPARE(m_authService->tokenRequests(), 1);
        // Once it has ended, the next call asks again.
        m_authService->setAccepting(true);
        const auto next = await(di<ServiceAuth>().getNewToken(false));
        QVERIFY(next.value);
        QCOMPARE(m_authService->tokenRequests(), 2);
        // The fake numbers issued tokens, not requests. After an accepted first request the second
        // one gives "token-2"; after a refused one nothing was issued yet, so the second request
        // still gives "token-1".
        QCOMPARE(next.value->accessToken,
                 accepting ? QStringLiteral("token-2") : QStringLiteral("token-1"));
    }

    void lasting401WipesTokenAndPayload()
    {
        // The payload call gets a 401 for "stale", and the refresh is refused as well, so the 401
        // stays and reaches Request.
        m_authService->setAccepting(false);
        di<ServiceAuth>().setAuthData(AuthData::fromJson(FakeAuthService::authDataJson("stale")));
        di<ServicePayloads>().setData(RootPayload::fromJson(TestFixtures::rootPayload()));
        auto request = Request<RootPayload>::create(di<PayloadsRestClient>().getPayload("CODE"));
        const auto details = await(request->send()).value;
        QVERIFY(details && details->errorApi);
        QCOMPARE(details->errorApi->statusCode(), 401);
        // Two alerts in this order: the authorization error first, then the error of the request
        // itself.
        QCOMPARE(m_presenter->titles(),
                 (QStringList { RequestTexts::authErrorTitle(), "Unauthorized" }));
        // Memory and storage are checked separately, because data left in either would come back
        // or stay in use.
        QVERIFY(!di<ServiceAuth>().hasAuthData());
        QVERIFY(!di<ServicePayloads>().data());
        QCOMPARE(storedToken(), QString());
        QVERIFY(!di<ToolsStorage>().getStringNullable(ServicePayloads::kKeyPayload));
    }

private:
    void writeSettings(const QList<QPair<QString, QString>> &values)
    {
        QVERIFY(m_dir.isValid());
        m_settingsPath = m_dir.filePath("guest-screen.ini");
        QSettings settings(m_settingsPath, QSettings::IniFormat);
        for (const auto &pair : values)
            settings.setValue(pair.first, pair.second);
        // AppSettings opens the same path by itself, so the values have to be in the file before
        // startApp runs.
        settings.sync();
    }

    void startApp()
    {
        Registry &r = Registry::instance();
        // Copied into the factory, which runs at the first di call and not here.
        const QString path = m_settingsPath;
        r.registerLazySingleton<AppSettings>(
            [path] { return std::make_unique<AppSettings>(path); });
        setupSupportDI({});
        r.registerLazySingleton<ToolsProgressIndicator>(
            [] { return std::make_unique<ToolsProgressIndicator>(); });
        r.registerLazySingleton<ToolsFlushbar>([] { return std::make_unique<ToolsFlushbar>(); });
        auto presenter = std::make_unique<TestErrorPresenter>();
        // The Registry takes ownership below. The raw pointer stays valid until the Registry is
        // reset, and the next startApp replaces it.
        m_presenter = presenter.get();
        r.registerSingleton<ErrorPresenter>(std::move(presenter));
        // The secrets live inside the temporary folder and so survive restartApp until cleanup
        // removes them.
        const QString secrets = secretsDir();
        r.registerLazySingleton<SecretStore>(
            [secrets] { return std::make_unique<SecretStore>(nullptr, secrets); });
        setupBackendDI();
        AppSupport::init();
        // ServiceAuth reads its token asynchronously, so tests may start only after its callback.
        // ServicePayloads::init takes none, and its data can be read right after the call.
        bool ready = false;
        di<ServiceAuth>().init([&ready] { ready = true; });
        QVERIFY(QTest::qWaitFor([&ready] { return ready; }, 10000));
        di<ServicePayloads>().init();
    }

    void restartApp()
    {
        (void)storedToken(); // pending writes end before the store goes
        // Drops the services but not their files: the settings, the secrets and the plain storage
        // are what the second start reads.
        Registry::instance().reset();
        startApp();
    }

    QString secretsDir() const { return m_dir.filePath("secrets"); }

    // What the protected store holds under the token's key ("" for nothing), after every
    // operation asked before.
    static QString storedToken()
    {
        // cleanup also runs when init failed early, before any store was registered.
        if (!Registry::instance().isRegistered<SecretStore>())
            return QString();
        // Shared with the callback, which may still fire after the wait below has given up and
        // this function has returned.
        auto result = std::make_shared<std::optional<SecretResult>>();
        di<SecretStore>().read(ServiceAuth::kKeyStorageAuthData,
                               [result](const SecretResult &r) { *result = r; });
        // The marker equals neither an empty string nor a token, so a timeout fails the comparison
        // and is not taken for an empty store.
        if (!QTest::qWaitFor([result] { return result->has_value(); }, 10000))
            return QStringLiteral("<no answer>");
        // A read that fails also gives an empty string, the same as an absent key.
        return (*result)->isOk() ? (*result)->value : QString();
    }

    // One folder for the whole run; init writes the settings again and cleanup empties the secrets
    // between tests.
    QTemporaryDir m_dir;
    QString m_settingsPath;
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<FakeAuthService> m_authService;
    std::unique_ptr<FakePayloadsService> m_payloads;
    TestErrorPresenter *m_presenter = nullptr;
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in this .cpp.
GS_TEST_MAIN(TestServiceAuth)
#include "tst_ServiceAuth.moc"
