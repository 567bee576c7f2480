/*
 * Runs HttpClient against a local FakeHttpServer and checks how a call passes through its
 * interceptors and how it ends. Small interceptors record, rescue, refuse, throw or delay; a test
 * adds them to a client, prepares a request, fetches it and waits for the outcome. That outcome
 * holds either a response or an HttpError, whose kind, cause and attached response tell the
 * failures apart. The last tests check the chain and time-outs set up by HttpClientBuilder, whose
 * time-out is shared by the process and is put back in cleanup().
 */
#include "CompactLogInterceptor.h"
#include "DetailedLogInterceptor.h"
#include "FakeHttpServer.h"
#include "HttpClient.h"
#include "HttpClientBuilder.h"
#include "QueuedHttpInterceptor.h"
#include "Registry.h"
#include "RestTestSupport.h"
#include "SupportDI.h"
#include "TestMain.h"

#include <QTimer>

using namespace RestTestSupport;

namespace {

// Writes what passes each hook into a shared journal.
class JournalInterceptor : public HttpInterceptor
{
public:
    // The journal is borrowed. It must outlive the clients that hold the interceptor, so the tests
    // declare the list before the client and it is destroyed later.
    JournalInterceptor(QString name, QStringList *journal)
        : m_name(std::move(name))
        , m_journal(journal)
    {
    }

    void onRequest(HttpRequest request, const RequestHandler &handler) override
    {
        *m_journal << QStringLiteral("request ") + m_name;
        // The header is set before the request is handed on, so it reaches the server. Name "A"
        // gives X-Seen-A, which lets a test tell which links touched the request.
        request.headers.set(QStringLiteral("X-Seen-") + m_name, QStringLiteral("yes"));
        handler.next(std::move(request));
    }
    void onResponse(HttpResponse response, const ResponseHandler &handler) override
    {
        *m_journal << QStringLiteral("response ") + m_name;
        handler.next(std::move(response));
    }
    void onError(HttpError error, const ErrorHandler &handler) override
    {
        *m_journal << QStringLiteral("error ") + m_name;
        handler.next(std::move(error));
    }

private:
    QString m_name;
    // Several interceptors write to the same list, so the order of its entries is the order in
    // which the hooks ran.
    QStringList *m_journal;
};

// Answers every error with a made-up success.
class RescueInterceptor : public HttpInterceptor
{
public:
    void onError(HttpError error, const ErrorHandler &handler) override
    {
        HttpResponse response;
        response.request = error.request();
        // The server is not told to send 299, so finding it in the outcome proves that the answer
        // came from this hook.
        response.statusCode = 299;
        response.body = "rescued";
        // resolve() turns the failure into a success: the caller receives a value and no error.
        handler.resolve(response);
    }
};

// Throws without using the handler, so the call can finish only if the client catches the
// exception and turns it into an error.
class ThrowingInterceptor : public HttpInterceptor
{
public:
    void onRequest(HttpRequest, const RequestHandler &) override
    {
        throw std::runtime_error("broken link");
    }
};

// Ends the call in the request hook, before anything is sent, and therefore has no response to
// attach.
class RejectingInterceptor : public HttpInterceptor
{
public:
    void onRequest(HttpRequest request, const RequestHandler &handler) override
    {
        handler.reject(HttpError(HttpError::Kind::Cancelled, request, std::nullopt,
                                 QStringLiteral("refused locally")));
    }
};

// Holds each error for a while before passing it on, noting overlaps.
class SlowQueuedInterceptor : public QueuedHttpInterceptor
{
public:
    // active is the number of errors held at this moment, maxActive its highest value and handled
    // the number passed on. Two errors held together would raise maxActive to 2.
    int active = 0;
    int maxActive = 0;
    int handled = 0;

protected:
    // Returns at once, while the error stays held until handler.next() runs 50 ms later. Keeping
    // errors apart therefore means waiting for that call and not for this method's return.
    void onQueuedError(HttpError error, const ErrorHandler &handler) override
    {
        ++active;
        maxActive = std::max(maxActive, active);
        // error and handler are copied because the parameters are gone when the timer fires. The
        // interceptor itself is captured as a plain pointer and must live until then; the test
        // holds a shared_ptr to it while it awaits the calls.
        QTimer::singleShot(50, [this, error, handler] {
            // Lowered before next(), because next() may let the following error in straight away,
            // and that one would then be counted as an overlap.
            --active;
            ++handled;
            handler.next(error);
        });
    }
};

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setupSupportDI({});
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->start());
    }
    void cleanup()
    {
        drainEvents();
        m_server.reset();
        // The time-out is static. Without this, the 150 ms from
        // builderAppliesConfigureRequestAndTimeout() would stay in force for clients built later,
        // while builderMakesTheChain() expects 30000 ms.
        HttpClientBuilder::setTimeout({});
        Registry::instance().reset();
    }

    // Answers and errors pass the links in the order they were added, the same as requests. They
    // do not run backwards as nested wrappers would.
    void hooksRunInOrder_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("success") << 200
                                 << QStringList { "request A", "request B", "response A",
                                                  "response B" };
        QTest::newRow("error status")
            << 500 << QStringList { "request A", "request B", "error A", "error B" };
    }
    void hooksRunInOrder()
    {
        QFETCH(int, status);
        QFETCH(QStringList, expected);
        m_server->on("GET", "/x", FakeReply::json(QByteArray("{}"), status));
        QStringList journal;
        HttpClient client;
        client.options().baseUrl = m_server->url();
        client.addInterceptor(std::make_shared<JournalInterceptor>("A", &journal));
        client.addInterceptor(std::make_shared<JournalInterceptor>("B", &journal));
        const auto outcome = await(client.fetch(client.prepare("GET", "/x")));
        QVERIFY(outcome.done);
        QCOMPARE(journal, expected);
        // Two links still make one exchange on the wire.
        QCOMPARE(m_server->requests().size(), 1);
        // What a request hook changes is what leaves.
        QCOMPARE(m_server->requests().first().header("X-Seen-A"), QByteArray("yes"));
        QCOMPARE(m_server->requests().first().header("X-Seen-B"), QByteArray("yes"));
    }

    void insertPutsALinkFirst()
    {
        QStringList journal;
        HttpClient client;
        client.options().baseUrl = m_server->url();
        client.addInterceptor(std::make_shared<JournalInterceptor>("B", &journal));
        // B is already in the list, and index 0 puts A in front of it, so A must come first in the
        // journal for requests and errors alike.
        client.insertInterceptor(0, std::make_shared<JournalInterceptor>("A", &journal));
        // No route is set for this path, so the call ends as an error and the error hooks run.
        await(client.fetch(client.prepare("GET", "/missing")));
        QCOMPARE(journal, (QStringList { "request A", "request B", "error A", "error B" }));
    }

    void errorHookCanResolve()
    {
        HttpClient client;
        client.options().baseUrl = m_server->url();
        client.addInterceptor(std::make_shared<RescueInterceptor>());
        const auto outcome = await(client.fetch(client.prepare("GET", "/missing")));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->statusCode, 299);
        QCOMPARE(outcome.value->body, QByteArray("rescued"));
    }

    void requestHookCanReject()
    {
        HttpClient client;
        client.options().baseUrl = m_server->url();
        client.addInterceptor(std::make_shared<RejectingInterceptor>());
        const auto outcome = await(client.fetch(client.prepare("GET", "/x")));
        const auto error = errorAs<HttpError>(outcome);
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::Cancelled);
        // The rejection stops the call before the network: the server has recorded no request.
        QCOMPARE(m_server->requests().size(), 0);
    }

    void throwingLinkFailsTheCallOnly()
    {
        HttpClient client;
        client.options().baseUrl = m_server->url();
        client.addInterceptor(std::make_shared<ThrowingInterceptor>());
        const auto outcome = await(client.fetch(client.prepare("GET", "/x")));
        const auto error = errorAs<HttpError>(outcome);
        QVERIFY(error);
        // An exception from a hook has no kind of its own, so it arrives as Unknown, with the
        // exception's text kept in the cause.
        QCOMPARE(error->kind(), HttpError::Kind::Unknown);
        QVERIFY(error->cause().contains("broken link"));
    }

    void errorStatusCarriesResponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("400") << 400;
        QTest::newRow("401") << 401;
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
        QTest::newRow("503") << 503;
    }
    void errorStatusCarriesResponse()
    {
        QFETCH(int, status);
        m_server->on("POST", "/x", FakeReply::json(QByteArray(R"({"detail":"nope"})"), status));
        HttpClient client;
        client.options().baseUrl = m_server->url();
        const auto outcome = await(client.fetch(client.prepare("POST", "/x", QByteArray("{}"))));
        const auto error = errorAs<HttpError>(outcome);
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::BadResponse);
        // The answer stays attached to the error, so a caller can still read the status and the
        // server's explanation.
        QVERIFY(error->response());
        QCOMPARE(error->response()->statusCode, status);
        QCOMPARE(error->response()->body, QByteArray(R"({"detail":"nope"})"));
        QCOMPARE(error->request().method, QByteArray("POST"));
    }

    void successStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("201") << 201;
        QTest::newRow("204") << 204;
    }
    void successStatuses()
    {
        QFETCH(int, status);
        // A 204 answer carries no body, so that row uses the empty reply instead of JSON.
        m_server->on("GET", "/x",
                     status == 204 ? FakeReply::empty()
                                   : FakeReply::json(QByteArray("{}"), status));
        HttpClient client;
        client.options().baseUrl = m_server->url();
        const auto outcome = await(client.fetch(client.prepare("GET", "/x")));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->statusCode, status);
    }

    void timeoutIsErrorWithoutResponse()
    {
        // The reply is due after 3000 ms and the client gives up after 200 ms, so the margin is
        // wide enough for a slow machine.
        m_server->on("GET", "/slow", FakeReply::json(QByteArray("{}")).withDelay(3000));
        HttpClient client;
        client.options().baseUrl = m_server->url();
        client.setAllTimeouts(std::chrono::milliseconds(200));
        const auto outcome = await(client.fetch(client.prepare("GET", "/slow")));
        const auto error = errorAs<HttpError>(outcome);
        QVERIFY(error);
        // Without a response, a caller can tell silence from an answer with an error status.
        QVERIFY(!error->response());
        QCOMPARE(error->kind(), HttpError::Kind::ReceiveTimeout);
    }

    void unreachableServiceIsConnectionError()
    {
        HttpClient client;
        client.options().baseUrl = QUrl(QStringLiteral("http://127.0.0.1:")
                                        + QString::number(FakeHttpServer::unusedPort()));
        const auto outcome = await(client.fetch(client.prepare("GET", "/x")));
        const auto error = errorAs<HttpError>(outcome);
        QVERIFY(error);
        QVERIFY(!error->response());
        QCOMPARE(error->kind(), HttpError::Kind::ConnectionError);
    }

    void droppedConnectionIsErrorWithoutResponse()
    {
        m_server->on("GET", "/x", FakeReply::drop());
        HttpClient client;
        client.options().baseUrl = m_server->url();
        const auto outcome = await(client.fetch(client.prepare("GET", "/x")));
        const auto error = errorAs<HttpError>(outcome);
        // Just the presence of an error and the lack of a response are required here; the kind is
        // left open.
        QVERIFY(error);
        QVERIFY(!error->response());
    }

    void hugeBodyArrivesWhole()
    {
        // This is 8388608 bytes, enough to arrive in many pieces. The fetch below is given its own
        // longer waiting limit.
        const QByteArray huge(8 * 1024 * 1024, 'x');
        m_server->on("GET", "/huge", FakeReply::text(huge));
        HttpClient client;
        client.options().baseUrl = m_server->url();
        const auto outcome = await(client.fetch(client.prepare("GET", "/huge")), 30000);
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->body.size(), huge.size());
    }

    // The first three rows lead to the same address: exactly one slash joins the parts, and a path
    // with a leading slash does not replace the "/auth" folder, as QUrl::resolved() would do.
    void prepareJoinsBaseAndPath_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("base with folder") << "http://h:1/auth"
                                          << "/realms/x"
                                          << "http://h:1/auth/realms/x";
        QTest::newRow("trailing slash") << "http://h:1/auth/"
                                        << "/realms/x"
                                        << "http://h:1/auth/realms/x";
        QTest::newRow("relative path") << "http://h:1/auth"
                                       << "realms/x"
                                       << "http://h:1/auth/realms/x";
        // The query must stay a query, with "?" and "=" left unencoded.
        QTest::newRow("host only") << "http://h:1"
                                   << "/a?sync=true"
                                   << "http://h:1/a?sync=true";
    }
    void prepareJoinsBaseAndPath()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        HttpClient client;
        client.options().baseUrl = QUrl(base);
        // prepare() only builds the request here. Nothing is fetched, so the made-up host does not
        // matter.
        QCOMPARE(client.prepare("GET", path).urlText(), expected);
    }

    void queuedErrorsAreHandledOneAtATime()
    {
        auto queued = std::make_shared<SlowQueuedInterceptor>();
        HttpClient client;
        client.options().baseUrl = m_server->url();
        client.addInterceptor(queued);
        // The four calls are started before the first is awaited, so their errors can pile up.
        // Awaiting inside the first loop would keep maxActive at 1 even without a queue.
        QList<RestFuture<HttpResponse>> futures;
        for (int i = 0; i < 4; ++i)
            futures << client.fetch(client.prepare("GET", QStringLiteral("/missing/%1").arg(i)));
        for (const auto &future : futures) {
            const auto outcome = await(future);
            QVERIFY(errorAs<HttpError>(outcome));
        }
        QCOMPARE(queued->handled, 4);
        QCOMPARE(queued->maxActive, 1);
    }

    // Log type 2 adds the compact logger, 3 the detailed one, and 1 leaves the configuring link
    // alone in the chain.
    void builderMakesTheChain_data()
    {
        QTest::addColumn<int>("logType");
        QTest::addColumn<QString>("secondLink");
        QTest::newRow("compact") << 2 << "compact";
        QTest::newRow("detailed") << 3 << "detailed";
        QTest::newRow("none") << 1 << "";
    }
    void builderMakesTheChain()
    {
        QFETCH(int, logType);
        QFETCH(QString, secondLink);
        bool configured = false;
        auto client = HttpClientBuilder::instanceClient([&](HttpClient &) { configured = true; },
                                                        [](HttpRequest &) {}, logType);
        // The callback must have run by the time instanceClient() returns, so callers get a client
        // that is already configured.
        QVERIFY(configured);
        QCOMPARE(client->options().connectTimeout, std::chrono::milliseconds(30000));
        QCOMPARE(client->options().sendTimeout, std::chrono::milliseconds(30000));
        QCOMPARE(client->options().receiveTimeout, std::chrono::milliseconds(30000));
        const auto &links = client->interceptors();
        // value(0) gives a null pointer for an empty list, so a missing link fails the check
        // instead of reading past the end.
        QVERIFY(std::dynamic_pointer_cast<RequestConfigureInterceptor>(links.value(0)));
        if (secondLink.isEmpty()) {
            QCOMPARE(links.size(), 1);
        } else {
            // The logger stands second. Request hooks run in list order, so it sees the headers
            // that the configuring link has added.
            QCOMPARE(links.size(), 2);
            if (secondLink == "compact")
                QVERIFY(std::dynamic_pointer_cast<CompactLogInterceptor>(links.at(1)));
            else
                QVERIFY(std::dynamic_pointer_cast<DetailedLogInterceptor>(links.at(1)));
        }
    }

    void builderAppliesConfigureRequestAndTimeout()
    {
        // Set before the client is built, so that the client's options can take it over. 150 ms is
        // far below the 3000 ms delay of the reply.
        HttpClientBuilder::setTimeout(std::chrono::milliseconds(150));
        m_server->on("GET", "/slow", FakeReply::json(QByteArray("{}")).withDelay(3000));
        auto client = HttpClientBuilder::instanceClient(
            [&](HttpClient &c) { c.options().baseUrl = m_server->url(); },
            [](HttpRequest &request) { request.headers.set("X-Configured", "1"); }, 1);
        const auto outcome = await(client->fetch(client->prepare("GET", "/slow")));
        // With the default 30 s the late reply would arrive as a success.
        const auto error = errorAs<HttpError>(outcome);
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::ReceiveTimeout);
        // The call timed out, yet the server had already received the request, so the configured
        // header can be checked there.
        QCOMPARE(m_server->requests().first().header("X-Configured"), QByteArray("1"));
    }

private:
    std::unique_ptr<FakeHttpServer> m_server;
};

GS_TEST_MAIN(TestHttpClient)
#include "tst_HttpClient.moc"
