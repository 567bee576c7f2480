/*
 * Sends single requests to a local fake HTTP server and checks what the caller, the alert
 * presenter and the error reporter see of each outcome. init() fills the registry with test
 * doubles before a test, and cleanup() empties it afterwards, so tests share no state through it.
 * A typical test sets a route on the server, wraps call() in a Request, attaches a Journal, sends,
 * and waits with await(). It then compares the returned details with the journal entries and the
 * recorded alerts. Callbacks have to be attached before send(), and the overlay is polled because
 * it hides with a delay.
 */
#include "AppSupport.h"
#include "FakeHttpServer.h"
#include "HttpClient.h"
#include "JsonReader.h"
#include "Registry.h"
#include "Request.h"
#include "RequestTexts.h"
#include "RestTestSupport.h"
#include "SupportDI.h"
#include "TestAuthProvider.h"
#include "TestErrorPresenter.h"
#include "TestErrorReporter.h"
#include "TestMain.h"
#include "ToolsFlushbar.h"
#include "ToolsProgressIndicator.h"

#include <QSignalSpy>

using namespace RestTestSupport;

namespace {
using Details = ResponseDetails<QJsonObject>;

// Records every callback of one request in the order they ran.
struct Journal
{
    // Tests compare the whole list, so a missing, repeated or swapped callback fails just as a
    // wrong one does.
    QStringList entries;

    // The callbacks hold a pointer to this Journal, so the request has to be finished before the
    // Journal goes out of scope. They are appended, which lets them run beside callbacks a test
    // has added itself.
    void attach(Request<QJsonObject> &request)
    {
        request.onResponse.append([this](const QJsonObject &) { entries << "response"; });
        request.onFinishWithError.append([this](const Details &) { entries << "finishWithError"; });
        request.onFinish.append([this](const Details &) { entries << "finish"; });
    }
};
} // namespace

class TestRequest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setupSupportDI({});
        AppSupport::init();
        Registry &r = Registry::instance();
        // The two tools are registered as factories. The doubles below are built here instead,
        // because the tests need pointers to them.
        r.registerLazySingleton<ToolsProgressIndicator>(
            [] { return std::make_unique<ToolsProgressIndicator>(); });
        r.registerLazySingleton<ToolsFlushbar>([] { return std::make_unique<ToolsFlushbar>(); });
        auto presenter = std::make_unique<TestErrorPresenter>();
        // Taken before the move, since the unique_ptr is null afterwards. The same order is kept
        // for the reporter and the auth provider.
        m_presenter = presenter.get();
        r.registerSingleton<ErrorPresenter>(std::move(presenter));
        auto reporter = std::make_unique<TestErrorReporter>();
        m_reporter = reporter.get();
        r.registerSingleton<ErrorReporter>(std::move(reporter));
        auto auth = std::make_unique<TestAuthProvider>();
        m_auth = auth.get();
        r.registerSingleton<AuthProvider>(std::move(auth));

        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->start());
        m_client = std::make_unique<HttpClient>();
        // Read after start(), so the URL belongs to a server that is already listening.
        m_client->options().baseUrl = m_server->url();
    }
    void cleanup()
    {
        // Pending events are run while the client, the server and the registry still exist. The
        // client is then dropped before the server it talks to, and the registry goes last. After
        // that the raw pointers to the doubles must not be used until init() sets them again.
        drainEvents();
        m_client.reset();
        m_server.reset();
        Registry::instance().reset();
    }

    void successRunsResponseThenFinish()
    {
        m_server->on("GET", "/ok", FakeReply::json(QByteArray(R"({"a":1})")));
        auto request = Request<QJsonObject>::create(call("/ok"));
        Journal journal;
        journal.attach(*request);
        const auto details = await(request->send()).value;
        // QVERIFY leaves the function when it fails, so the lines below can dereference details.
        QVERIFY(details);
        QVERIFY(!details->isError);
        QCOMPARE(details->data->value("a").toInt(), 1);
        QCOMPARE(journal.entries, (QStringList { "response", "finish" }));
        QVERIFY(m_presenter->alerts.isEmpty());
    }

    void timeoutIsNetworkError()
    {
        m_server->on("GET", "/slow", FakeReply::json(QByteArray("{}")).withDelay(3000));
        // 200 ms against a reply held back for 3000 ms, so the client gives up long before the
        // answer is due.
        m_client->setAllTimeouts(std::chrono::milliseconds(200));
        auto request = Request<QJsonObject>::create(call("/slow"));
        Journal journal;
        journal.attach(*request);
        const auto details = await(request->send()).value;
        QVERIFY(details && details->errorNetwork);
        // A failure fills just one of the three error fields, and no data comes with it.
        QVERIFY(!details->errorApi && !details->errorInternal && !details->data);
        QCOMPARE(journal.entries, (QStringList { "finishWithError", "finish" }));
        QCOMPARE(m_presenter->titles(), QStringList { RequestTexts::errorConnection() });
        // Each alert is a pair: the title shown to the user, then the debug text. Here the second
        // part has to name the kind of timeout and match the request's own debugMessage.
        QVERIFY(m_presenter->alerts.first().second.contains("receive timeout"));
        QCOMPARE(request->debugMessage, m_presenter->alerts.first().second);
        QCOMPARE(m_reporter->exceptions.size(), 1);
        QCOMPARE(m_reporter->exceptions.first().typeName, QStringLiteral("HttpError"));
    }

    void unreachableServiceIsNetworkError()
    {
        // Points the client away from the running fake server to a port where nothing listens, so
        // the connection itself fails.
        m_client->options().baseUrl
            = QUrl("http://127.0.0.1:" + QString::number(FakeHttpServer::unusedPort()));
        auto request = Request<QJsonObject>::create(call("/x"));
        const auto details = await(request->send()).value;
        QVERIFY(details && details->errorNetwork);
        QCOMPARE(m_presenter->titles(), QStringList { RequestTexts::errorConnection() });
    }

    // These bodies arrive intact but cannot become a JSON object. The list and the text are valid
    // JSON and still have to be refused, because call() needs an object.
    void badRepliesAreNetworkErrors_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>oops</html>");
        QTest::newRow("JSON list") << QByteArray("[1,2,3]");
        QTest::newRow("JSON text") << QByteArray("\"text\"");
        QTest::newRow("empty") << QByteArray();
        // 6 MiB of opening braces, 6291456 in a row: a large body that nests ever deeper and never
        // closes.
        QTest::newRow("huge, not JSON") << QByteArray(6 * 1024 * 1024, '{');
    }
    void badRepliesAreNetworkErrors()
    {
        QFETCH(QByteArray, body);
        m_server->on("GET", "/bad", FakeReply::text(body));
        auto request = Request<QJsonObject>::create(call("/bad"));
        Journal journal;
        journal.attach(*request);
        // The longer limit of 30000 leaves room for the 6 MiB row.
        const auto details = await(request->send(), 30000).value;
        QVERIFY(details && details->errorNetwork);
        // Parsing happens inside the future, before the request has a result, so "response" must
        // not appear.
        QCOMPARE(journal.entries, (QStringList { "finishWithError", "finish" }));
        QCOMPARE(m_presenter->titles(), QStringList { RequestTexts::errorConnection() });
    }

    // The same handler, bound to 404, is tried with two statuses. With 404 it runs once and no
    // alert is shown; with 500 it stays silent and the default alert shows the reply's detail
    // text.
    void callerHandlerReplacesDefault_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("handlerCalls");
        QTest::addColumn<QStringList>("alerts");
        QTest::newRow("404 goes to the handler") << 404 << 1 << QStringList();
        QTest::newRow("500 gets the default alert") << 500 << 0 << QStringList { "Сервер устал" };
    }
    void callerHandlerReplacesDefault()
    {
        QFETCH(int, status);
        QFETCH(int, handlerCalls);
        QFETCH(QStringList, alerts);
        m_server->on("GET", "/code",
                     FakeReply::json(QByteArray(R"({"detail":"Сервер устал"})"), status));
        auto request = Request<QJsonObject>::create(call("/code"), false);
        int calls = 0;
        // The lambda captures calls by reference, which is fine because await() below finishes the
        // request within this scope.
        request->onErrorApi(
            [&](const RequestException &e) {
                ++calls;
                // A failing QCOMPARE returns only from the lambda, but the test is still marked as
                // failed.
                QCOMPARE(e.statusCode(), 404);
            },
            404);
        Journal journal;
        journal.attach(*request);
        const auto details = await(request->send()).value;
        QVERIFY(details && details->errorApi);
        QCOMPARE(calls, handlerCalls);
        QCOMPARE(m_presenter->titles(), alerts);
        // The handler replaces the alert only. Both finish callbacks run in either row.
        QCOMPARE(journal.entries, (QStringList { "finishWithError", "finish" }));
    }

    // The display text is taken from "error" if it is non-blank text, then from "detail" under the
    // same condition, and otherwise is the unknown-error default. The key is "error_code" when
    // present, else the raw body. For example, a blank "error" with detail "D" shows "D", and its
    // key is the complete JSON text.
    void errorTexts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("displayText");
        QTest::addColumn<QString>("key");
        const QString unknown = RequestTexts::defaultText("errorUnknown");
        QTest::newRow("error wins")
            << QByteArray(R"({"error":"E","detail":"D","error_code":"K"})") << "E"
            << "K";
        QTest::newRow("blank error, detail") << QByteArray(R"({"error":"  ","detail":"D"})") << "D"
                                             << R"({"error":"  ","detail":"D"})";
        QTest::newRow("error not text") << QByteArray(R"({"error":5,"detail":"D"})") << "D"
                                        << R"({"error":5,"detail":"D"})";
        QTest::newRow("blank detail")
            << QByteArray(R"({"detail":" "})") << unknown << R"({"detail":" "})";
        QTest::newRow("not JSON") << QByteArray("Bad Gateway") << unknown << "Bad Gateway";
        QTest::newRow("JSON list") << QByteArray("[1,2]") << unknown << "[1,2]";
        // An empty body gives no key at all, which the test writes as "null".
        QTest::newRow("empty") << QByteArray() << unknown << "null";
        // An explicit null also means no key, unlike a missing "error_code", which falls back to
        // the body.
        QTest::newRow("null error_code") << QByteArray(R"({"error_code":null,"error":"E"})") << "E"
                                         << "null";
    }
    void errorTexts()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, displayText);
        QFETCH(QString, key);
        m_server->on("GET", "/e", FakeReply::text(body, 400));
        auto request = Request<QJsonObject>::create(call("/e"));
        const auto details = await(request->send()).value;
        QVERIFY(details && details->errorApi);
        QCOMPARE(details->errorApi->displayText(), displayText);
        // value_or turns an absent key into the text "null", so one string column can cover both
        // cases.
        QCOMPARE(details->errorApi->key().value_or("null"), key);
        QCOMPARE(m_presenter->titles(), QStringList { displayText });
        // For the first row this gives "RequestException displayText[E] key[K]".
        const QString expectedDebug
            = "RequestException displayText[" + displayText + "] key[" + key + "]";
        QCOMPARE(m_presenter->alerts.first().second, expectedDebug);
    }

    // A numeric error_code breaks the decoding of the error reply itself. The result is therefore
    // an internal error with the unknown-error title, and the readable "error" text "E" is not
    // shown.
    void errorCodeNotTextIsInternalError()
    {
        m_server->on("GET", "/e",
                     FakeReply::json(QByteArray(R"({"error":"E","error_code":42})"), 400));
        auto request = Request<QJsonObject>::create(call("/e"));
        Journal journal;
        journal.attach(*request);
        const auto details = await(request->send()).value;
        QVERIFY(details && details->errorInternal);
        QVERIFY(!details->errorApi);
        QCOMPARE(journal.entries, (QStringList { "finishWithError", "finish" }));
        QCOMPARE(m_presenter->titles(), QStringList { RequestTexts::errorUnknown() });
        QVERIFY(!linesContaining("RequestBase catchInternalError").isEmpty());
        QVERIFY(!m_reporter->exceptions.isEmpty());
    }

    // One row for each error kind, because each could reach the user by its own way. The internal
    // error comes from a numeric error_code, as in errorCodeNotTextIsInternalError().
    void defaultErrorsOffShowNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("api error") << "/e";
        QTest::newRow("network error") << "/drop";
        QTest::newRow("internal error") << "/internal";
    }
    void defaultErrorsOffShowNothing()
    {
        QFETCH(QString, path);
        // All three routes are set for every row, and the path column picks the one that is used.
        m_server->on("GET", "/e", FakeReply::json(QByteArray(R"({"detail":"D"})"), 500));
        m_server->on("GET", "/drop", FakeReply::drop());
        m_server->on("GET", "/internal", FakeReply::json(QByteArray(R"({"error_code":1})"), 500));
        // The second argument is auto catch and the third is default errors, so only the default
        // alerts are switched off here.
        auto request = Request<QJsonObject>::create(call(path), true, false);
        Journal journal;
        journal.attach(*request);
        const auto details = await(request->send()).value;
        QVERIFY(details && details->isError);
        // Silence concerns the user only; the caller's callbacks still run in full.
        QCOMPARE(journal.entries, (QStringList { "finishWithError", "finish" }));
        QVERIFY(m_presenter->alerts.isEmpty());
        QVERIFY(!di<ToolsFlushbar>().isVisible());
    }

    void defaultErrorsOffStillRunCallerHandler()
    {
        m_server->on("GET", "/e", FakeReply::json(QByteArray(R"({"detail":"D"})"), 500));
        auto request = Request<QJsonObject>::create(call("/e"), true, false);
        QString seen;
        // Registered without a status code, so it also receives this 500, unlike the handler bound
        // to 404 in callerHandlerReplacesDefault().
        request->onErrorApi([&](const RequestException &e) { seen = e.displayText(); });
        await(request->send());
        QCOMPARE(seen, QStringLiteral("D"));
        QVERIFY(m_presenter->alerts.isEmpty());
    }

    // On a 401 the app is cleared only if a token is held and auto catch is on. With default
    // errors on, the auth title then comes before the reply's own text. Switching default errors
    // off removes both alerts but does not stop the clearing, so clearApp stays 1 in the last row.
    void unauthorizedReaction_data()
    {
        QTest::addColumn<bool>("tokenHeld");
        QTest::addColumn<bool>("autoCatch");
        QTest::addColumn<bool>("defaultErrors");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<int>("clearApp");
        const QString auth = RequestTexts::authErrorTitle();
        QTest::newRow("token held")
            << true << true << true << QStringList { auth, "Нет доступа" } << 1;
        QTest::newRow("no token") << false << true << true << QStringList { "Нет доступа" } << 0;
        QTest::newRow("auto catch off")
            << true << false << true << QStringList { "Нет доступа" } << 0;
        QTest::newRow("default errors off") << true << true << false << QStringList() << 1;
    }
    void unauthorizedReaction()
    {
        QFETCH(bool, tokenHeld);
        QFETCH(bool, autoCatch);
        QFETCH(bool, defaultErrors);
        QFETCH(QStringList, alerts);
        QFETCH(int, clearApp);
        // The "no token" row leaves the provider as init() created it.
        if (tokenHeld)
            m_auth->data = TestAuthProvider::authData("", "refresh-only");
        m_server->on("GET", "/p", FakeReply::json(QByteArray(R"({"detail":"Нет доступа"})"), 401));
        auto request = Request<QJsonObject>::create(call("/p"), autoCatch, defaultErrors);
        request->withProgressDialog();
        const auto details = await(request->send()).value;
        QVERIFY(details && details->errorApi);
        QCOMPARE(details->errorApi->statusCode(), 401);
        QCOMPARE(m_presenter->titles(), alerts);
        QCOMPARE(m_auth->clearAppCalls, clearApp);
        if (!defaultErrors) {
            // Without default errors the auth text still reaches the user, as a toast.
            QVERIFY(di<ToolsFlushbar>().isVisible());
            QCOMPARE(di<ToolsFlushbar>().text(), RequestTexts::authErrorTitle());
        }
        // The overlay goes away some time after the request has finished, so this has to poll.
        QTRY_VERIFY(!di<ToolsProgressIndicator>().isShown());
        // The request's own reporter sends the failed exchange.
        QTRY_COMPARE(m_reporter->failedRequests.size(), 1);
        QCOMPARE(m_reporter->failedRequests.first().response.statusCode, 401);
    }

    // The replies are due after 100 ms and 500 ms, so the first request ends while the second is
    // still running. Two entries must give one continuous overlay, not one that closes and opens
    // again.
    void overlappingRequestsShareOneOverlay()
    {
        m_server->on("GET", "/short", FakeReply::json(QByteArray("{}")).withDelay(100));
        m_server->on("GET", "/long", FakeReply::json(QByteArray("{}")).withDelay(500));
        ToolsProgressIndicator &indicator = di<ToolsProgressIndicator>();
        // Created before the first send(), otherwise the signal for the overlay appearing would be
        // missed.
        QSignalSpy shown(&indicator, &ToolsProgressIndicator::shownChanged);
        auto first = Request<QJsonObject>::create(call("/short"));
        auto second = Request<QJsonObject>::create(call("/long"));
        first->withProgressDialog();
        second->withProgressDialog();
        auto firstDone = first->send();
        auto secondDone = second->send();
        // Both entries exist as soon as send() returns, before any reply can have been handled.
        QCOMPARE(indicator.entryCount(), 2);
        QVERIFY(await(firstDone).value);
        // The first entry goes after the hide delay; the overlay stays for the second.
        QTRY_COMPARE(indicator.entryCount(), 1);
        QVERIFY(indicator.isShown());
        QVERIFY(await(secondDone).value);
        // Removed only after the hide delay.
        QVERIFY(indicator.isShown());
        QTRY_VERIFY(!indicator.isShown());
        QCOMPARE(indicator.timesShown(), 1);
        // One change when the overlay appears and one when it goes. A flicker between the two
        // requests would add more.
        QCOMPARE(shown.count(), 2);
    }

    // Both ways of cancelling must end alike: the future completes with skipped details, while
    // callbacks, handlers and alerts stay untouched.
    void cancelledRequestDeliversNothing_data()
    {
        QTest::addColumn<bool>("throughOverlay");
        QTest::newRow("cancel()") << false;
        QTest::newRow("back action on the overlay") << true;
    }
    void cancelledRequestDeliversNothing()
    {
        QFETCH(bool, throughOverlay);
        // An error reply is used on purpose: if cancelling failed, the handler, the journal and
        // the presenter would all have something to show.
        m_server->on("GET", "/slow",
                     FakeReply::json(QByteArray(R"({"detail":"x"})"), 500).withDelay(300));
        auto request = Request<QJsonObject>::create(call("/slow"));
        request->withProgressDialog();
        int executorCalls = 0;
        request->onErrorApi([&](const RequestException &) { ++executorCalls; });
        Journal journal;
        journal.attach(*request);
        auto done = request->send();
        // The overlay is up right after send(), so the back action has something to act on well
        // before the reply, which is held for 300 ms.
        QVERIFY(di<ToolsProgressIndicator>().isShown());
        if (throughOverlay)
            di<ToolsProgressIndicator>().userTryCancel();
        else
            request->cancel();
        // Cancelling still completes the future, so code waiting on it is not left hanging.
        const auto details = await(done).value;
        QVERIFY(details);
        QVERIFY(details->isSkipped());
        QCOMPARE(details->errorInternal->text(), QStringLiteral("Was Skip"));
        QVERIFY(journal.entries.isEmpty());
        QCOMPARE(executorCalls, 0);
        QVERIFY(m_presenter->alerts.isEmpty());
        QTRY_VERIFY(!di<ToolsProgressIndicator>().isShown());
        // Cancelling does not lead to a second attempt.
        QCOMPARE(m_server->requests().size(), 1);
    }

    void throwingCallbackDoesNotStopTheOthers()
    {
        m_server->on("GET", "/ok", FakeReply::json(QByteArray("{}")));
        auto request = Request<QJsonObject>::create(call("/ok"));
        // Appended before the journal, so the "response" entry below proves that callbacks after
        // the throwing one still run.
        request->onResponse.append(
            [](const QJsonObject &) { throw std::runtime_error("callback broke"); });
        Journal journal;
        journal.attach(*request);
        const auto details = await(request->send()).value;
        // An exception from a callback is logged once and does not turn a good reply into an
        // error.
        QVERIFY(details && !details->isError);
        QCOMPARE(journal.entries, (QStringList { "response", "finish" }));
        QCOMPARE(linesContaining("callback broke").size(), 1);
    }

    // Two ways an alert can fail: there is no context to show it in, or showing it throws. The
    // second row needs context set to true, so that the lack of a screen is not what stops the
    // alert.
    void alertFailuresAreSwallowed_data()
    {
        QTest::addColumn<bool>("context");
        QTest::addColumn<bool>("throws");
        QTest::newRow("no screen yet") << false << false;
        QTest::newRow("alert fails") << true << true;
    }
    void alertFailuresAreSwallowed()
    {
        QFETCH(bool, context);
        QFETCH(bool, throws);
        m_presenter->context = context;
        m_presenter->throwOnShow = throws;
        m_server->on("GET", "/e", FakeReply::json(QByteArray(R"({"detail":"D"})"), 500));
        auto request = Request<QJsonObject>::create(call("/e"));
        Journal journal;
        journal.attach(*request);
        const auto details = await(request->send()).value;
        QVERIFY(details && details->errorApi);
        QVERIFY(m_presenter->alerts.isEmpty());
        QCOMPARE(journal.entries, (QStringList { "finishWithError", "finish" }));
    }

    void withoutPresenterTheErrorIsLogged()
    {
        // init() handed the presenter to the registry, so m_presenter must not be used in this
        // test after this line.
        Registry::instance().unregister<ErrorPresenter>();
        m_server->on("GET", "/e", FakeReply::json(QByteArray(R"({"detail":"Сломалось"})"), 500));
        auto request = Request<QJsonObject>::create(call("/e"));
        await(request->send());
        // With nobody to show the alert, its title goes to the log instead, once and at error
        // level.
        const QStringList lines = linesContaining("Ошибка запроса [Сломалось]");
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(" [E] "));
    }

    void translationsReplaceDefaults()
    {
        // Returning nullopt for a key makes the built-in default text apply, as the second
        // comparison checks for errorUnknown.
        RequestTexts::setSource([](const QString &key) -> std::optional<QString> {
            if (key == "errorConnection")
                return QStringLiteral("No internet");
            return std::nullopt;
        });
        // The request is never sent, so an empty future is enough. The texts are copied into the
        // request when it is created.
        auto request = Request<QJsonObject>::create(RestFuture<QJsonObject>());
        // Reset before the comparisons, because a failing QCOMPARE returns at once and would leave
        // this source in place for later tests.
        RequestTexts::setSource({});
        QCOMPARE(request->errorConnectionText, QStringLiteral("No internet"));
        QCOMPARE(request->errorUnknownText, RequestTexts::defaultText("errorUnknown"));
    }

private:
    // Fetches the path with the client's current options and parses the body in a map step. A body
    // that is not an object therefore fails the same future as a lost connection would, and the
    // request reports both as errorNetwork.
    RestFuture<QJsonObject> call(const QString &path)
    {
        return m_client->fetch(m_client->prepare("GET", path))
            .map([](const HttpResponse &response) {
                return JsonReader::parseObject(response.body);
            });
    }

    // Declared before the client, so the client is also destroyed first if cleanup() has not run.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<HttpClient> m_client;
    // These three do not own their objects; the registry does.
    TestErrorPresenter *m_presenter = nullptr;
    TestErrorReporter *m_reporter = nullptr;
    TestAuthProvider *m_auth = nullptr;
};

GS_TEST_MAIN(TestRequest)
#include "tst_Request.moc"
