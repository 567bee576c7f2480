/*
 * Checks the text that CompactLogInterceptor writes and the delay rule kept by
 * SlowRequestSettings. The formatting tests call the static line builders on requests, responses
 * and errors made by hand and compare the whole string. The live tests send requests through a
 * client from HttpClientBuilder to a local FakeHttpServer and then search the captured log lines.
 * The slow rule and the registry are shared by the process, so init() sets them up before a test
 * and cleanup() resets them after it.
 */
#include "AppSupport.h"
#include "CompactLogInterceptor.h"
#include "FakeHttpServer.h"
#include "HttpClientBuilder.h"
#include "Registry.h"
#include "RestTestSupport.h"
#include "SlowRequestSettings.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "ToolsStorage.h"

#include <QElapsedTimer>

using namespace RestTestSupport;

namespace {
// Headers and body keep their defaults, so a test adds just the parts it wants to see in the log
// line. Nothing is sent.
HttpRequest request(const QByteArray &method, const QString &url)
{
    HttpRequest r;
    r.method = method;
    r.url = QUrl(url);
    return r;
}
} // namespace

class TestCompactLogInterceptor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a slow rule
    // or server route set by one row does not reach the next.
    void init()
    {
        setupSupportDI({});
        AppSupport::init();
        SlowRequestSettings::reset();
        m_server = std::make_unique<FakeHttpServer>();
        // A failed check here makes Qt Test skip the test function, so no test runs without a
        // listening server.
        QVERIFY(m_server->start());
    }
    void cleanup()
    {
        // Comes before the teardown, so that work still waiting in the event loop meets a live
        // server and registry.
        drainEvents();
        m_server.reset();
        SlowRequestSettings::reset();
        Registry::instance().reset();
    }

    void requestLine()
    {
        // Authorization is set between two other headers. The expected text joins Content-Type and
        // X-Trace directly, so the dropped header leaves neither its name nor a stray comma.
        HttpRequest r = request("POST", "http://h:1/api/v1/x?sync=true");
        r.headers.set("Content-Type", "application/json");
        r.headers.set("Authorization", "Bearer secret-token");
        r.headers.set("X-Trace", "7");
        // Key "b" stands before "a", so a formatter that sorted keys would print {"a":[2],"b":1}
        // and fail.
        r.body = QByteArray(R"({"b":1,"a":[2]})");
        QCOMPARE(CompactLogInterceptor::requestLine(r),
                 QStringLiteral("=> [POST http://h:1/api/v1/x?sync=true] headers[{Content-Type: "
                                "application/json, X-Trace: 7}] data[{\"b\":1,\"a\":[2]}]"));
    }

    // A request without a body prints the word null, whereas an empty response body leaves data[]
    // blank, as the "empty" row of responseLine_data() shows.
    void requestWithoutBodyWritesNull()
    {
        QCOMPARE(CompactLogInterceptor::requestLine(request("GET", "http://h:1/a")),
                 QStringLiteral("=> [GET http://h:1/a] headers[{}] data[null]"));
    }

    // Each row pairs a raw body with the text expected between "data[" and "]". Objects and lists
    // of objects lose their spaces; the other bodies come out as they were sent.
    void responseLine_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("data");
        // Rebuilding this body through QJsonObject would sort the keys and put "a" first; the
        // expected text drops the spaces but keeps "z" in front.
        QTest::newRow("object keeps key order")
            << QByteArray("{ \"z\": 1, \"a\": {\"y\": 2} }") << QString(R"({"z":1,"a":{"y":2}})");
        QTest::newRow("list of objects")
            << QByteArray("[ {\"a\": 1} , {\"b\": 2} ]") << QString(R"([{"a":1},{"b":2}])");
        // The space after the comma survives: a list of numbers is printed as "[1, 2]", not as
        // "[1,2]".
        QTest::newRow("list of numbers as sent") << QByteArray("[1, 2]") << QString("[1, 2]");
        // Text that does not parse as JSON is printed unchanged, even though responseLine() labels
        // the body application/json.
        QTest::newRow("plain text") << QByteArray("not json {") << QString("not json {");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void responseLine()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, data);
        HttpResponse response;
        response.request = request("GET", "http://h:1/a");
        response.statusCode = 200;
        // The header with two values shows both separators: values of one header are joined with
        // ", " and headers with "; ". Request headers use ", " between headers instead.
        response.headers
            = { { "content-type", { "application/json" } }, { "x-many", { "1", "2" } } };
        response.body = body;
        QCOMPARE(CompactLogInterceptor::responseLine(response),
                 QStringLiteral("<= [GET http://h:1/a] code[200] headers[content-type: "
                                "application/json; x-many: 1, 2] data[")
                     + data + QLatin1Char(']'));
    }

    void errorLineWithoutResponse()
    {
        HttpRequest r = request("GET", "http://h:1/a");
        r.headers.set("Authorization", "Bearer secret-token");
        r.headers.set("Accept", "*/*");
        // The line break in the cause must come out as ", ", which keeps one error on one log
        // line.
        const HttpError error(HttpError::Kind::ConnectionError, r, std::nullopt,
                              QStringLiteral("Connection refused\nsecond line"));
        QCOMPARE(CompactLogInterceptor::errorLine(error),
                 QStringLiteral("Request <= [GET http://h:1/a] headers[{Accept: */*}] Exception "
                                "[HttpError] [HttpError [connection error]: GET http://h:1/a, "
                                "Connection refused, second line]"));
    }

    void errorLineWithResponse()
    {
        HttpRequest r = request("PUT", "http://h:1/c");
        // Being the sole header, it must leave an empty headers[{}] behind.
        r.headers.set("Authorization", "Bearer secret-token");
        HttpResponse response;
        // badResponse() is given no separate request, so the method and address in the expected
        // line can come only from this copy.
        response.request = r;
        response.statusCode = 500;
        response.body = R"({"detail":"boom"})";
        QCOMPARE(CompactLogInterceptor::errorLine(HttpError::badResponse(response)),
                 QStringLiteral("Request <= [PUT http://h:1/c] ERROR 500 headers[{}] [PUT "
                                "http://h:1/c] code[500] data[{\"detail\":\"boom\"}]"));
    }

    // Success and failure are logged by different hooks, so hiding the credentials has to be shown
    // for both.
    void liveExchangeIsLoggedWithoutCredentials_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("success") << 200;
        QTest::newRow("error") << 401;
    }
    // Sends one request marked as secret and one unmarked request through the same client. The log
    // must blank the bodies of the first and still print those of the second.
    void liveExchangeIsLoggedWithoutCredentials()
    {
        QFETCH(int, status);
        m_server->on("POST", "/token",
                     FakeReply::json(QByteArray(R"({"access_token":"tok-SECRET"})"), status));
        m_server->on("GET", "/plain", FakeReply::json(QByteArray(R"({"ok":true})"), status));
        auto client = HttpClientBuilder::instanceClient(
            [&](HttpClient &c) { c.options().baseUrl = m_server->url(); },
            [](HttpRequest &r) { r.headers.set("Authorization", "Bearer tok-HEADER"); });

        // The mark travels with the request and covers both directions: the form password that is
        // sent and the token in the reply.
        HttpRequest secret = client->prepare("POST", "/token", QByteArray("password=pw-SECRET"),
                                             { { HttpRequest::kExtraSecretBodies, true } });
        await(client->fetch(secret));
        await(client->fetch(client->prepare("GET", "/plain")));

        const QStringList lines = logLines();
        QVERIFY(!lines.filter("pw-SECRET").size());
        QVERIFY(!lines.filter("tok-SECRET").size());
        QVERIFY(!lines.filter("tok-HEADER").size());
        // Even the header name must be missing, not just its value.
        QVERIFY(!lines.filter("Authorization").size());
        const QString url = m_server->url("/token").toString();
        // The closing bracket in the search text ends the address, so a longer address cannot
        // match.
        QCOMPARE(lines.filter("Request => [POST " + url + "]").size(), 1);
        QVERIFY(lines.filter("Request => [POST " + url + "]").first().endsWith("data[]"));
        const QString plainUrl = m_server->url("/plain").toString();
        if (status == 200) {
            QVERIFY(
                lines.filter("Request <= [POST " + url + "] code[200]").first().endsWith("data[]"));
            QVERIFY(lines.filter("Request <= [GET " + plainUrl + "] code[200]")
                        .first()
                        .endsWith(R"(data[{"ok":true}])"));
        } else {
            // A 401 is logged as an error, so its line carries "ERROR 401" and the [E] mark. The
            // reply body is still blank because of the mark on the request.
            const QStringList errors = lines.filter("Request <= [POST " + url + "] ERROR 401");
            QCOMPARE(errors.size(), 1);
            QVERIFY(errors.first().contains(" [E] "));
            QVERIFY(errors.first().endsWith("code[401] data[]"));
            // The unmarked request shows its body even with status 401, so the blank above comes
            // from the mark and not from the error status.
            QVERIFY(lines.filter("Request <= [GET " + plainUrl + "] ERROR 401")
                        .first()
                        .endsWith(R"(data[{"ok":true}])"));
        }
    }

    // The rule takes effect when it is enabled, has a fragment and has a positive whole number. In
    // the other rows both results fall back to 0 and an empty string.
    void slowRule_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("ms");
        QTest::addColumn<int>("expectedMs");
        QTest::addColumn<QString>("expectedUrl");
        QTest::newRow("on") << true << "payload"
                            << "3000" << 3000 << "payload";
        QTest::newRow("off") << false << "payload"
                             << "3000" << 0 << "";
        QTest::newRow("no fragment") << true << ""
                                     << "3000" << 0 << "";
        QTest::newRow("zero") << true << "payload"
                              << "0" << 0 << "";
        QTest::newRow("negative") << true << "payload"
                                  << "-5" << 0 << "";
        QTest::newRow("not a number") << true << "payload"
                                      << "abc" << 0 << "";
        // A fraction switches the rule off; it is not rounded down to 1.
        QTest::newRow("fraction") << true << "payload"
                                  << "1.5" << 0 << "";
        QTest::newRow("empty") << true << "payload"
                               << "" << 0 << "";
    }
    void slowRule()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, url);
        QFETCH(QString, ms);
        QFETCH(int, expectedMs);
        QFETCH(QString, expectedUrl);
        // Sets a valid rule first, so the rows that expect 0 and "" prove that the old values are
        // cleared and not merely left unset.
        SlowRequestSettings::recompute(true, "stale", "999");
        SlowRequestSettings::recompute(enabled, url, ms);
        QCOMPARE(SlowRequestSettings::slowRequestsMs(), expectedMs);
        QCOMPARE(SlowRequestSettings::slowRequestsUrl(), expectedUrl);
    }

    void slowRuleFromStorage()
    {
        ToolsStorage &storage = di<ToolsStorage>();
        storage.putBool(SlowRequestSettings::kKeyEnabled, true);
        storage.putString(SlowRequestSettings::kKeyUrl, "terminals");
        storage.putString(SlowRequestSettings::kKeyMs, "1500");
        SlowRequestSettings::recomputeFromStorage();
        QCOMPARE(SlowRequestSettings::slowRequestsMs(), 1500);
        // The stored fragment "terminals" matches "Terminals", so case is ignored and the full
        // 1500 ms applies. An address without the fragment gets 0.
        QCOMPARE(SlowRequestSettings::delayFor(QUrl("http://h/API/Terminals/x")), 1500);
        QCOMPARE(SlowRequestSettings::delayFor(QUrl("http://h/api/payload/x")), 0);
    }

    void slowResponseIsHeldBack()
    {
        // The path is spelled "PayLoad" and the rule below "payload", so the delay depends on a
        // match that ignores case.
        m_server->on("GET", "/api/PayLoad/1", FakeReply::json(QByteArray("{}")));
        m_server->on("GET", "/api/other", FakeReply::json(QByteArray("{}")));
        SlowRequestSettings::recompute(true, "payload", "400");
        auto client = HttpClientBuilder::instanceClient(
            [&](HttpClient &c) { c.options().baseUrl = m_server->url(); }, [](HttpRequest &) {});

        QElapsedTimer timer;
        timer.start();
        QVERIFY(await(client->fetch(client->prepare("GET", "/api/PayLoad/1"))).value);
        // Just the lower bound is checked, since a busy machine may add time to the 400 ms.
        QVERIFY(timer.elapsed() >= 400);
        const QString url = m_server->url("/api/PayLoad/1").toString();
        // The "!=" marks the notice about a delayed request, next to "=>" for requests and "<="
        // for answers.
        const QStringList slow = linesContaining("Request != [GET " + url + "] headers[");
        QCOMPARE(slow.size(), 1);
        QVERIFY(slow.first().contains(" [E] "));
        QVERIFY(slow.first().endsWith("] Запрос замедлен!"));

        QVERIFY(await(client->fetch(client->prepare("GET", "/api/other"))).value);
        // The count still includes the notice of the first request, so 1 means that /api/other
        // added none.
        QCOMPARE(linesContaining("Запрос замедлен!").size(), 1);
    }

private:
    // New for each test, so routes and recorded requests do not carry over.
    std::unique_ptr<FakeHttpServer> m_server;
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after the class
// definition.
GS_TEST_MAIN(TestCompactLogInterceptor)
#include "tst_CompactLogInterceptor.moc"
