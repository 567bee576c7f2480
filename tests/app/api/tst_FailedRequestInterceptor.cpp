/*
 * Checks how a failed HTTP exchange becomes an error report and how that report is sent. Most
 * cases make an HttpError with the failed helper, pass it to buildReport and compare the fields of
 * the result. The last case goes through onError instead, with a recording reporter placed in the
 * registry.
 */
#include "FailedRequestInterceptor.h"
#include "Registry.h"
#include "TestErrorReporter.h"
#include "TestMain.h"

namespace {
using BodySize = FailedRequestInterceptor::BodySize;

// Makes the error for a fixed POST with a query and two headers, one of them a credential. The
// cases vary the status, the bodies and the response headers.
HttpError failed(int status, const QByteArray &responseBody, const QByteArray &requestBody = {},
                 QList<HttpResponse::HeaderEntry> responseHeaders = {})
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl("http://h:1/api/v1/terminals/t1/tasks?sync=true");
    request.headers.set("Content-Type", "application/json");
    request.headers.set("Authorization", "Bearer secret-token");
    // A default QByteArray is null and leaves the request with no body; an empty but non-null one
    // would set an empty body.
    if (!requestBody.isNull())
        request.body = requestBody;
    HttpResponse response;
    response.request = request;
    response.statusCode = status;
    response.body = responseBody;
    response.headers = std::move(responseHeaders);
    return HttpError::badResponse(response);
}
} // namespace

class TestFailedRequestInterceptor : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and data row, so a reporter registered by one does not reach
    // the next.
    void cleanup() { Registry::instance().reset(); }

    void reportDescribesTheExchange()
    {
        // Both policies are Always, so no body is dropped for its size.
        const FailedRequestInterceptor interceptor(BodySize::Always, BodySize::Always);
        const FailedRequestReport report = interceptor.buildReport(
            failed(500, R"({"detail":"boom"})", R"({"a":1})", { { "content-length", { "17" } } }));
        QCOMPARE(report.exceptionType, QStringLiteral("HttpError"));
        QCOMPARE(
            report.exceptionText,
            QStringLiteral(
                "Failed POST http://h:1/api/v1/terminals/t1/tasks?sync=true,  status code: 500"));
        QCOMPARE(report.mechanismType, FailedRequestInterceptor::kMechanismType);
        QVERIFY(report.mechanismDescription.contains("500"));
        // The URL is split: "sync=true" goes to the query field, and the transaction below keeps
        // the path alone.
        QCOMPARE(report.request.url, QStringLiteral("http://h:1/api/v1/terminals/t1/tasks"));
        QCOMPARE(report.request.query, QStringLiteral("sync=true"));
        QCOMPARE(report.request.method, QStringLiteral("POST"));
        QCOMPARE(report.request.body, std::optional<QString>(R"({"a":1})"));
        QCOMPARE(report.response.statusCode, 500);
        QCOMPARE(report.response.body, std::optional<QString>(R"({"detail":"boom"})"));
        // The size is the content-length header's 17, which is also the length of the response
        // body.
        QCOMPARE(report.response.bodySize, std::optional<qint64>(17));
        QCOMPARE(report.transaction, QStringLiteral("/api/v1/terminals/t1/tasks"));
        // The message tag is the "detail" text of the response body.
        QCOMPARE(report.tag("error_message"), std::optional<QString>("boom"));
        QCOMPARE(report.tag("status_code"), std::optional<QString>("500"));
    }

    void credentialHeaderIsLeftOut()
    {
        const FailedRequestReport report
            = FailedRequestInterceptor().buildReport(failed(500, "{}"));
        // The helper set Content-Type and Authorization; just the first may remain.
        QCOMPARE(report.request.headers.size(), 1);
        QCOMPARE(report.request.headers.first().first, QStringLiteral("Content-Type"));
    }

    void sizePolicies_data()
    {
        // The policy travels as an int, so the enum needs no metatype declaration.
        QTest::addColumn<int>("policy");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("included");
        QTest::newRow("never") << int(BodySize::Never) << 10 << false;
        // The rows bracket the limits without pinning them: small takes 4000 and refuses 6000,
        // medium takes 6000 and refuses 10001.
        QTest::newRow("small, 4000") << int(BodySize::Small) << 4000 << true;
        QTest::newRow("small, 6000") << int(BodySize::Small) << 6000 << false;
        QTest::newRow("medium, 6000") << int(BodySize::Medium) << 6000 << true;
        QTest::newRow("medium, 10001") << int(BodySize::Medium) << 10001 << false;
        QTest::newRow("always, 6000") << int(BodySize::Always) << 6000 << true;
    }
    void sizePolicies()
    {
        QFETCH(int, policy);
        QFETCH(int, length);
        QFETCH(bool, included);
        const QByteArray body(length, 'x');
        // Braces are needed, because with parentheses this line would parse as a function
        // declaration.
        const FailedRequestInterceptor interceptor { BodySize(policy), BodySize(policy) };
        // The same bytes serve as request and response body, so each row checks both policies.
        const FailedRequestReport report = interceptor.buildReport(failed(500, body, body));
        QCOMPARE(report.request.body.has_value(), included);
        QCOMPARE(report.response.body.has_value(), included);
    }

    void tokenRequestBodyIsNeverReported()
    {
        HttpError error = failed(401, R"({"error":"invalid_grant"})", "password=pw-SECRET");
        HttpRequest request = error.request();
        // The mark sits on the request, and the error takes its request from the response, so the
        // response is given the marked copy and a new error is made from it.
        request.extras.insert(HttpRequest::kExtraSecretBodies, true);
        HttpResponse response = *error.response();
        response.request = request;
        const FailedRequestReport report
            = FailedRequestInterceptor(BodySize::Always, BodySize::Always)
                  .buildReport(HttpError::badResponse(response));
        // The mark wins even over the Always policy.
        QVERIFY(!report.request.body);
        QVERIFY(!report.exceptionText.contains("pw-SECRET"));
    }

    void errorCodeTag_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("errorCode");
        // A member counts only when it is text: the number 7 is passed over and "E7" is taken from
        // error_code.
        QTest::newRow("code number, error_code text")
            << QByteArray(R"({"code":7,"error_code":"E7"})") << "E7";
        QTest::newRow("code text wins") << QByteArray(R"({"code":"C","error_code":"E"})") << "C";
        QTest::newRow("neither is text") << QByteArray(R"({"code":1,"error_code":2})") << "";
        QTest::newRow("not JSON") << QByteArray("oops") << "";
    }
    void errorCodeTag()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, errorCode);
        const FailedRequestReport report
            = FailedRequestInterceptor().buildReport(failed(400, body));
        // A missing tag and an empty one look the same here; both match the rows that expect an
        // empty string.
        QCOMPARE(report.tag("error_code").value_or(QString()), errorCode);
        QCOMPARE(report.tag("status_code"), std::optional<QString>("400"));
    }

    void bodySize_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("number") << "120" << qint64(120);
        // An empty header text means that no header is sent; -1 stands for an absent size.
        QTest::newRow("missing") << "" << qint64(-1);
        QTest::newRow("not a number") << "many" << qint64(-1);
        QTest::newRow("negative") << "-4" << qint64(-1);
    }
    void bodySize()
    {
        QFETCH(QString, header);
        QFETCH(qint64, expected);
        QList<HttpResponse::HeaderEntry> headers;
        if (!header.isEmpty())
            headers.append({ "content-length", { header } });
        // The body is the two bytes "{}", so the expected 120 can come only from the header.
        const FailedRequestReport report
            = FailedRequestInterceptor().buildReport(failed(500, "{}", {}, headers));
        QCOMPARE(report.response.bodySize.value_or(-1), expected);
    }

    void reportsLaterThroughTheReporter()
    {
        auto reporter = std::make_unique<TestErrorReporter>();
        // The registry takes ownership below; this pointer stays good until cleanup resets the
        // registry.
        TestErrorReporter *raw = reporter.get();
        Registry::instance().registerSingleton<ErrorReporter>(std::move(reporter));
        // The interceptor is a temporary and is gone before the report arrives, so the postponed
        // work must not depend on it.
        FailedRequestInterceptor().onError(failed(500, "{}"));
        // The caller does not wait: nothing is reported inside the call.
        QVERIFY(raw->failedRequests.isEmpty());
        QTRY_COMPARE(raw->failedRequests.size(), 1);
        QCOMPARE(raw->spanErrors.size(), 1);

        HttpRequest request;
        request.url = QUrl("http://h:1/x");
        // This error has no response, so it is recorded as an exception and the count of failed
        // requests stays at 1.
        FailedRequestInterceptor().onError(
            HttpError(HttpError::Kind::ConnectionError, request, std::nullopt, "refused"));
        QTRY_COMPARE(raw->exceptions.size(), 1);
        QCOMPARE(raw->exceptions.first().typeName, QStringLiteral("HttpError"));
        QCOMPARE(raw->failedRequests.size(), 1);
    }
};

GS_TEST_MAIN(TestFailedRequestInterceptor)
#include "tst_FailedRequestInterceptor.moc"
