#include "SentryDsn.h"
#include "SentryEnvelope.h"
#include "SentryRateLimiter.h"
#include "SentryScrubber.h"
#include "SentryStackTrace.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
constexpr qint64 kSecond = 1000000;
constexpr qint64 kNow = 1700000000 * kSecond; // 2023-11-14T22:13:20Z

QJsonObject parseObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qWarning("not a JSON object: %s", bytes.constData());
    return doc.object();
}

SentryException exceptionWithFrames()
{
    SentryException exception;
    exception.type = QStringLiteral("JsonReadError");
    exception.value = QStringLiteral("order.items[2]: not a number");
    exception.mechanismType = QStringLiteral("generic");
    exception.handled = true;
    exception.frames
        = { { QStringLiteral("inner"), QStringLiteral("Reader.cpp"), 12, QString() },
            { QStringLiteral("outer"), QStringLiteral("Service.cpp"), 80, QString() } };
    return exception;
}
} // namespace

class TestSentryProtocol : public QObject
{
    Q_OBJECT

private slots:
    void dsn_data();
    void dsn();
    void dsnAuthHeaderAndRedaction();
    void envelopeLines();
    void eventPayloadFields();
    void messageEventHasNoException();
    void failedRequestContextsAreScrubbed();
    void scrubBody_data();
    void scrubBody();
    void rateLimits_data();
    void rateLimits();
    void rateLimitsOnlyExtend();
    void stackTrace_data();
    void stackTrace();
};

void TestSentryProtocol::dsn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("envelope");

    QTest::newRow("hosted") << "https://abc123@o1.ingest.sentry.io/42" << true << "abc123"
                            << "o1.ingest.sentry.io" << -1 << ""
                            << "42"
                            << "https://o1.ingest.sentry.io/api/42/envelope/";
    QTest::newRow("port") << "http://public@127.0.0.1:8765/1" << true << "public"
                          << "127.0.0.1" << 8765 << ""
                          << "1"
                          << "http://127.0.0.1:8765/api/1/envelope/";
    QTest::newRow("path prefix") << "https://k@example.com/sentry/eu/7" << true << "k"
                                 << "example.com" << -1 << "/sentry/eu"
                                 << "7"
                                 << "https://example.com/sentry/eu/api/7/envelope/";
    QTest::newRow("trailing slash") << "https://k@example.com:9000/7/" << true << "k"
                                    << "example.com" << 9000 << ""
                                    << "7"
                                    << "https://example.com:9000/api/7/envelope/";
    QTest::newRow("blanks around") << "  https://k@example.com/7 \n"
                                   << true << "k"
                                   << "example.com" << -1 << ""
                                   << "7"
                                   << "https://example.com/api/7/envelope/";
    QTest::newRow("upper-case scheme") << "HTTPS://k@Example.COM/7" << true << "k"
                                       << "example.com" << -1 << ""
                                       << "7"
                                       << "https://example.com/api/7/envelope/";
    QTest::newRow("legacy secret") << "https://k:s3cr3t@example.com/7" << true << "k"
                                   << "example.com" << -1 << ""
                                   << "7"
                                   << "https://example.com/api/7/envelope/";

    const auto invalid = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << false << ""
                            << "" << -1 << ""
                            << ""
                            << "";
    };
    invalid("empty", QString());
    invalid("not a url", QStringLiteral("not a dsn"));
    invalid("other scheme", QStringLiteral("ftp://k@example.com/7"));
    invalid("no key", QStringLiteral("https://example.com/7"));
    invalid("no host", QStringLiteral("https://k@/7"));
    invalid("no project", QStringLiteral("https://k@example.com"));
    invalid("only a slash", QStringLiteral("https://k@example.com/"));
    invalid("project not a number", QStringLiteral("https://k@example.com/abc"));
    invalid("query", QStringLiteral("https://k@example.com/7?x=1"));
    invalid("bad port", QStringLiteral("https://k@example.com:99999/7"));
}

void TestSentryProtocol::dsn()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto dsn = SentryDsn::parse(text);
    QCOMPARE(dsn.has_value(), valid);
    if (!valid)
        return;
    QFETCH(QString, key);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, prefix);
    QFETCH(QString, project);
    QFETCH(QString, envelope);
    QCOMPARE(dsn->publicKey(), key);
    QCOMPARE(dsn->host(), host);
    QCOMPARE(dsn->port(), port);
    QCOMPARE(dsn->pathPrefix(), prefix);
    QCOMPARE(dsn->projectId(), project);
    QCOMPARE(dsn->envelopeUrl().toString(), envelope);
    QCOMPARE(dsn->text(), text.trimmed());
}

void TestSentryProtocol::dsnAuthHeaderAndRedaction()
{
    const auto plain = SentryDsn::parse(QStringLiteral("https://pubkey@example.com:9000/sub/7"));
    QVERIFY(plain);
    QCOMPARE(plain->authHeader(QStringLiteral("client/1.0")),
             QByteArray("Sentry sentry_version=7, sentry_client=client/1.0, sentry_key=pubkey"));
    QCOMPARE(plain->redacted(), QStringLiteral("https://***@example.com:9000/sub/7"));

    const auto legacy = SentryDsn::parse(QStringLiteral("https://pubkey:sec@example.com/7"));
    QVERIFY(legacy);
    QCOMPARE(legacy->secretKey(), QStringLiteral("sec"));
    QVERIFY(legacy->authHeader(QStringLiteral("c")).endsWith(", sentry_secret=sec"));
    QVERIFY(!legacy->redacted().contains(QStringLiteral("pubkey")));
    QVERIFY(!legacy->redacted().contains(QStringLiteral("sec@")));
}

void TestSentryProtocol::envelopeLines()
{
    const QString dsn = QStringLiteral("https://k@example.com/7");
    const QString eventId = SentryEnvelope::newEventId();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(eventId).hasMatch());
    QVERIFY(eventId != SentryEnvelope::newEventId());

    // Non-ASCII text: the item length counts bytes, not characters.
    SentryEvent event;
    event.message = QStringLiteral("Ошибка сети ✓");
    const QByteArray payload
        = QJsonDocument(SentryEnvelope::eventPayload(event, SentryOptions(), eventId, kNow))
              .toJson(QJsonDocument::Compact);
    const QByteArray envelope = SentryEnvelope::build(dsn, eventId, kNow + 1500, payload);

    QVERIFY(envelope.endsWith('\n'));
    const QList<QByteArray> lines = envelope.chopped(1).split('\n');
    QCOMPARE(lines.size(), 3);

    const QJsonObject header = parseObject(lines[0]);
    QCOMPARE(header.value("event_id").toString(), eventId);
    QCOMPARE(header.value("dsn").toString(), dsn);
    QCOMPARE(header.value("sent_at").toString(), QStringLiteral("2023-11-14T22:13:20.001Z"));

    const QJsonObject item = parseObject(lines[1]);
    QCOMPARE(item.value("type").toString(), QStringLiteral("event"));
    QCOMPARE(item.value("length").toInteger(), qint64(lines[2].size()));
    QVERIFY(lines[2].size() > QString::fromUtf8(lines[2]).size());

    const QJsonObject body = parseObject(lines[2]);
    QCOMPARE(body.value("event_id").toString(), eventId);
    QCOMPARE(body.value("message").toObject().value("formatted").toString(), event.message);
}

void TestSentryProtocol::eventPayloadFields()
{
    SentryOptions options;
    options.release = QStringLiteral("guest-screen@1.4.0");
    options.environment = QStringLiteral("production");
    // Tags of every event (the screen's id); an event's own tag of the same name wins.
    options.tags = { { QStringLiteral("guest_id"), QStringLiteral("0b6d-screen") },
                     { QStringLiteral("reason"), QStringLiteral("from-options") } };
    SentryEvent event;
    event.exception = exceptionWithFrames();
    event.tags = { { QStringLiteral("reason"), QStringLiteral("decode") } };
    event.extra
        = { { QStringLiteral("body"), QStringLiteral("{}") }, { QStringLiteral("count"), 3 } };
    SentryBreadcrumb crumb;
    crumb.timeMicros = kNow - kSecond;
    crumb.type = QStringLiteral("navigation");
    crumb.message = QStringLiteral("ScreenHome");

    const QString id = SentryEnvelope::newEventId();
    const QJsonObject p
        = SentryEnvelope::eventPayload(event, options, id, kNow + 123456, { crumb });
    QCOMPARE(p.value("event_id").toString(), id);
    QCOMPARE(p.value("timestamp").toString(), QStringLiteral("2023-11-14T22:13:20.123Z"));
    QCOMPARE(p.value("platform").toString(), QStringLiteral("native"));
    QCOMPARE(p.value("level").toString(), QStringLiteral("error"));
    QCOMPARE(p.value("logger").toString(), QStringLiteral("guest-screen"));
    QCOMPARE(p.value("release").toString(), options.release);
    QCOMPARE(p.value("environment").toString(), options.environment);
    QCOMPARE(p.value("tags").toObject().value("reason").toString(), QStringLiteral("decode"));
    QCOMPARE(p.value("tags").toObject().value("guest_id").toString(),
             QStringLiteral("0b6d-screen"));
    QCOMPARE(p.value("tags").toObject().size(), 2);
    QCOMPARE(p.value("extra").toObject().value("count").toInt(), 3);

    const QJsonObject exception
        = p.value("exception").toObject().value("values").toArray().at(0).toObject();
    QCOMPARE(exception.value("type").toString(), QStringLiteral("JsonReadError"));
    QCOMPARE(exception.value("value").toString(), QStringLiteral("order.items[2]: not a number"));
    QCOMPARE(exception.value("mechanism").toObject().value("handled").toBool(), true);
    // Outermost call first, as the server expects.
    const QJsonArray frames = exception.value("stacktrace").toObject().value("frames").toArray();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).toObject().value("function").toString(), QStringLiteral("outer"));
    QCOMPARE(frames.at(1).toObject().value("function").toString(), QStringLiteral("inner"));
    QCOMPARE(frames.at(1).toObject().value("filename").toString(), QStringLiteral("Reader.cpp"));
    QCOMPARE(frames.at(1).toObject().value("lineno").toInt(), 12);

    const QJsonArray crumbs = p.value("breadcrumbs").toObject().value("values").toArray();
    QCOMPARE(crumbs.size(), 1);
    QCOMPARE(crumbs.at(0).toObject().value("message").toString(), QStringLiteral("ScreenHome"));

    // Unset release and environment are left out rather than sent empty.
    const QJsonObject bare = SentryEnvelope::eventPayload(event, SentryOptions(), id, kNow);
    QVERIFY(!bare.contains("release"));
    QVERIFY(!bare.contains("environment"));
    QVERIFY(!bare.contains("breadcrumbs"));
}

void TestSentryProtocol::messageEventHasNoException()
{
    SentryEvent event;
    event.level = QStringLiteral("warning");
    event.logger = QStringLiteral("ServiceRabbit");
    event.message = QStringLiteral("consumer ended");
    const QJsonObject p
        = SentryEnvelope::eventPayload(event, SentryOptions(), QStringLiteral("x"), kNow);
    QCOMPARE(p.value("level").toString(), QStringLiteral("warning"));
    QCOMPARE(p.value("logger").toString(), QStringLiteral("ServiceRabbit"));
    QCOMPARE(p.value("message").toObject().value("formatted").toString(), event.message);
    QVERIFY(!p.contains("exception"));
    QVERIFY(!p.contains("request"));
    QVERIFY(!p.contains("contexts"));
}

void TestSentryProtocol::failedRequestContextsAreScrubbed()
{
    SentryEvent event;
    event.exception = exceptionWithFrames();
    SentryRequestContext request;
    request.method = QStringLiteral("post");
    request.url = QUrl(QStringLiteral(
        "https://user:pw@api.example.com/api/v1/terminals/t1/connect?page=2&access_token=tok-123"));
    request.headers = { { QStringLiteral("Authorization"), QStringLiteral("Bearer tok-123") },
                        { QStringLiteral("cookie"), QStringLiteral("sid=cookie-1") },
                        { QStringLiteral("Api-Key"), QStringLiteral("api-1") },
                        { QStringLiteral("Accept"), QStringLiteral("application/json") },
                        { QStringLiteral("Accept"), QStringLiteral("text/plain") } };
    request.body = QStringLiteral(R"({"login":"guest","user":{"password":"pw-123"}})");
    SentryResponseContext response;
    response.statusCode = 500;
    response.headers = { { QStringLiteral("Set-Cookie"), QStringLiteral("sid=cookie-2") },
                         { QStringLiteral("Content-Type"), QStringLiteral("application/json") } };
    response.body = QStringLiteral(R"({"detail":"boom"})");
    response.bodySize = 17;
    event.request = request;
    event.response = response;

    const QJsonObject p
        = SentryEnvelope::eventPayload(event, SentryOptions(), QStringLiteral("x"), kNow);
    const QByteArray text = QJsonDocument(p).toJson();
    for (const char *secret : { "tok-123", "cookie-1", "cookie-2", "api-1", "pw-123", "user:pw" })
        QVERIFY2(!text.contains(secret), secret);

    const QJsonObject req = p.value("request").toObject();
    QCOMPARE(req.value("url").toString(),
             QStringLiteral("https://api.example.com/api/v1/terminals/t1/connect"));
    QCOMPARE(req.value("query_string").toString(),
             QStringLiteral("page=2&access_token=[Filtered]"));
    QCOMPARE(req.value("method").toString(), QStringLiteral("POST"));
    const QJsonObject headers = req.value("headers").toObject();
    QCOMPARE(headers.keys(), QStringList { QStringLiteral("Accept") });
    QCOMPARE(headers.value("Accept").toString(), QStringLiteral("application/json, text/plain"));
    QCOMPARE(parseObject(req.value("data").toString().toUtf8())
                 .value("user")
                 .toObject()
                 .value("password")
                 .toString(),
             QStringLiteral("[Filtered]"));

    const QJsonObject res = p.value("contexts").toObject().value("response").toObject();
    QCOMPARE(res.value("status_code").toInt(), 500);
    QCOMPARE(res.value("body_size").toInteger(), 17);
    QCOMPARE(res.value("data").toString(), QStringLiteral(R"({"detail":"boom"})"));
    QCOMPARE(res.value("headers").toObject().keys(),
             QStringList { QStringLiteral("Content-Type") });

    // Unknown sizes and bodies the policy left out stay out.
    response.bodySize.reset();
    response.body.reset();
    event.response = response;
    const QJsonObject bare
        = SentryEnvelope::eventPayload(event, SentryOptions(), QStringLiteral("x"), kNow)
              .value("contexts")
              .toObject()
              .value("response")
              .toObject();
    QVERIFY(!bare.contains("body_size"));
    QVERIFY(!bare.contains("data"));
}

void TestSentryProtocol::scrubBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("json nested") << R"({"a":[{"refresh_token":"r"}],"n":1})"
                                 << R"({"a":[{"refresh_token":"[Filtered]"}],"n":1})";
    QTest::newRow("json untouched keeps its text") << R"({ "b": 1 })"
                                                   << R"({ "b": 1 })";
    QTest::newRow("form") << "grant_type=password&username=u&password=p%20w&client_id=c"
                          << "grant_type=password&username=u&password=[Filtered]&client_id=c";
    QTest::newRow("form encoded name") << "pass%77ord=x"
                                       << "pass%77ord=[Filtered]";
    QTest::newRow("plain text") << "Internal Server Error"
                                << "Internal Server Error";
    QTest::newRow("broken json") << R"({"password": )"
                                 << R"({"password": )";
    // "pin" as a word of the name is the settings PIN; inside a word it is not.
    QTest::newRow("json pin words")
        << R"({"settings_pin":"4321","settingsPin":"4321","pin_code":"4321","spinner":true,"shipping":"x"})"
        << R"({"pin_code":"[Filtered]","settingsPin":"[Filtered]","settings_pin":"[Filtered]","shipping":"x","spinner":true})";
    QTest::newRow("form pin") << "settings_pin=4321&spin=2"
                              << "settings_pin=[Filtered]&spin=2";
    // A body cut short is no JSON, yet its credentials are masked as the log masks them.
    QTest::newRow("json cut short")
        << R"({"login":"guest","password":"pw-123","settings_pin": 4321,"note":"ke)"
        << R"({"login":"guest","password":"[Filtered]","settings_pin": "[Filtered]","note":"ke)";
    QTest::newRow("cut inside the password") << R"({"login":"guest","password":"pw-1)"
                                             << R"({"login":"guest","password":"[Filtered]")";
    QTest::newRow("text quoting json")
        << R"(bad request: {"user": {"password" : "p\"w"}, "spinner": "on"} (truncated)"
        << R"(bad request: {"user": {"password" : "[Filtered]"}, "spinner": "on"} (truncated)";
}

void TestSentryProtocol::scrubBody()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(SentryScrubber::body(body), expected);
}

void TestSentryProtocol::rateLimits_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<QByteArray>("rateLimits");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("limitedSeconds"); // 0: not limited

    QTest::newRow("429 retry-after") << 429 << QByteArray("30") << QByteArray() << "error" << 30;
    QTest::newRow("429 no retry-after") << 429 << QByteArray() << QByteArray() << "error" << 60;
    QTest::newRow("429 bad retry-after")
        << 429 << QByteArray("soon") << QByteArray() << "error" << 60;
    QTest::newRow("429 http date")
        << 429 << QByteArray("Tue, 14 Nov 2023 22:14:50 GMT") << QByteArray() << "error" << 90;
    QTest::newRow("200 retry-after ignored")
        << 200 << QByteArray("30") << QByteArray() << "error" << 0;
    QTest::newRow("category limited")
        << 200 << QByteArray() << QByteArray("60:error:key") << "error" << 60;
    QTest::newRow("other category free")
        << 200 << QByteArray() << QByteArray("60:error:key") << "transaction" << 0;
    QTest::newRow("no categories: all")
        << 200 << QByteArray() << QByteArray("60::organization") << "transaction" << 60;
    QTest::newRow("longest wins") << 200 << QByteArray()
                                  << QByteArray("10:error;default:key, 120::organization")
                                  << "error" << 120;
    QTest::newRow("per category") << 200 << QByteArray()
                                  << QByteArray("120:transaction:key, 10:error:key") << "error"
                                  << 10;
    QTest::newRow("header wins over retry-after")
        << 429 << QByteArray("600") << QByteArray("5:transaction:key") << "error" << 0;
    QTest::newRow("header wins, its category")
        << 429 << QByteArray("600") << QByteArray("5:transaction:key") << "transaction" << 5;
    QTest::newRow("category case")
        << 200 << QByteArray() << QByteArray("30:Error:key") << "error" << 30;
    QTest::newRow("garbage entry skipped")
        << 200 << QByteArray() << QByteArray("x:error, 20:error") << "error" << 20;
}

void TestSentryProtocol::rateLimits()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(QByteArray, rateLimits);
    QFETCH(QString, category);
    QFETCH(int, limitedSeconds);

    SentryRateLimiter limiter;
    limiter.update(status, retryAfter, rateLimits, kNow);
    if (limitedSeconds == 0) {
        QVERIFY(!limiter.isLimited(category, kNow));
        return;
    }
    QVERIFY(limiter.isLimited(category, kNow));
    QVERIFY(limiter.isLimited(category, kNow + limitedSeconds * kSecond - 1));
    QVERIFY(!limiter.isLimited(category, kNow + limitedSeconds * kSecond));
}

void TestSentryProtocol::rateLimitsOnlyExtend()
{
    SentryRateLimiter limiter;
    limiter.update(429, "60", QByteArray(), kNow);
    limiter.update(429, "10", QByteArray(), kNow);
    QVERIFY(limiter.isLimited(QStringLiteral("error"), kNow + 30 * kSecond));
    limiter.clear();
    QVERIFY(!limiter.isLimited(QStringLiteral("error"), kNow));
}

void TestSentryProtocol::stackTrace_data()
{
    QTest::addColumn<QString>("trace");
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("qt message context")
        << "qrc:/Home/ScreenHome.qml:41 onCompleted" << QStringList { "onCompleted" }
        << QStringList { "qrc:/Home/ScreenHome.qml" } << QList<int> { 41 };
    QTest::newRow("gdb style")
        << "#0  0x00005555 in Foo::bar() at foo.cpp:12\n#1 main at main.cpp:3"
        << QStringList { "Foo::bar()", "main" } << QStringList { "foo.cpp", "main.cpp" }
        << QList<int> { 12, 3 };
    QTest::newRow("backtrace_symbols")
        << "./app(_ZN3Foo3barEv+0x1f) [0x55d0]\n\n"
        << QStringList { "_ZN3Foo3barEv" } << QStringList { "" } << QList<int> { 0 };
    QTest::newRow("free text") << "somewhere odd" << QStringList { "somewhere odd" }
                               << QStringList { "" } << QList<int> { 0 };
    QTest::newRow("empty") << "" << QStringList {} << QStringList {} << QList<int> {};
}

void TestSentryProtocol::stackTrace()
{
    QFETCH(QString, trace);
    QFETCH(QStringList, functions);
    QFETCH(QStringList, files);
    QFETCH(QList<int>, lines);
    const QList<SentryFrame> frames = SentryStackTrace::parse(trace);
    QCOMPARE(frames.size(), functions.size());
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames[i].function, functions[i]);
        QCOMPARE(frames[i].file, files[i]);
        QCOMPARE(frames[i].line, lines[i]);
    }
}

GS_TEST_MAIN(TestSentryProtocol)
#include "tst_SentryProtocol.moc"
