#include "LimitedConsoleOutput.h"
#include "Registry.h"
#include "SentryClient.h"
#include "SentryStubServer.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "UtilsClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QThread>
#include <memory>

namespace {
constexpr qint64 kSecond = 1000000;
constexpr qint64 kStart = 1700000000 * kSecond; // 2023-11-14T22:13:20Z
const QString kKey = QStringLiteral("pubkey-7f3a");

struct Envelope
{
    QJsonObject header;
    QJsonObject item;
    QByteArray payloadLine;
    QJsonObject payload;
};

Envelope parseEnvelope(const QByteArray &body)
{
    const QList<QByteArray> lines = body.split('\n');
    Envelope e;
    e.header = QJsonDocument::fromJson(lines.value(0)).object();
    e.item = QJsonDocument::fromJson(lines.value(1)).object();
    e.payloadLine = lines.value(2);
    e.payload = QJsonDocument::fromJson(e.payloadLine).object();
    return e;
}

QString eventIdOf(const SentryStubServer::Request &request)
{
    return parseEnvelope(request.body).payload.value("event_id").toString();
}

SentryStubServer::Reply reply(int status, QList<QPair<QByteArray, QByteArray>> headers = {})
{
    SentryStubServer::Reply r;
    r.status = status;
    r.headers = std::move(headers);
    return r;
}

QStringList logLines()
{
    QStringList lines;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines << event.lines.join(QLatin1Char('\n'));
    return lines;
}

// A loopback port nobody listens on.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
} // namespace

class TestSentryClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendsEnvelopeWithAuthHeader();
    void nothingIsSentBeforeStart();
    void invalidDsnLeavesClientOffAndKeyOutOfLog();
    void failedRequestIsReportedWithoutSecrets();
    void retryAfterDropsEventsUntilItPasses_data();
    void retryAfterDropsEventsUntilItPasses();
    void queuedEventsAreDroppedWhenLimitArrives();
    void sentryRateLimitsHeader_data();
    void sentryRateLimitsHeader();
    void queueKeepsNewestEvents();
    void unreachableEndpointNeitherCrashesNorBlocks();
    void silentServerTimesOutAndQueueMovesOn();
    void flushReportsTimeoutWhileBusy();
    void sampleRate_data();
    void sampleRate();
    void unhandledErrorReporter();
    void captureFromAnotherThread();
    void breadcrumbsAreBounded();

private:
    SentryOptions options(quint16 port) const;
    std::unique_ptr<SentryClient> startedClient(SentryOptions options);
    bool drain(SentryClient &client, int timeoutMs = 5000);

    std::unique_ptr<SentryStubServer> m_server;
    qint64 m_now = kStart;
};

void TestSentryClient::init()
{
    setupSupportDI({});
    m_now = kStart;
    UtilsClock::setSource([this] { return m_now; });
    m_server = std::make_unique<SentryStubServer>();
    QVERIFY(m_server->listen() != 0);
}

void TestSentryClient::cleanup()
{
    m_server.reset();
    UtilsClock::setSource({});
    Registry::instance().reset();
}

SentryOptions TestSentryClient::options(quint16 port) const
{
    SentryOptions o;
    o.dsn = QStringLiteral("http://%1@127.0.0.1:%2/sentry/5").arg(kKey).arg(port);
    o.release = QStringLiteral("guest-screen@1.0.0");
    o.environment = QStringLiteral("test");
    return o;
}

std::unique_ptr<SentryClient> TestSentryClient::startedClient(SentryOptions o)
{
    auto client = std::make_unique<SentryClient>();
    if (!client->start(o))
        qWarning("client did not start");
    return client;
}

bool TestSentryClient::drain(SentryClient &client, int timeoutMs)
{
    std::optional<bool> drained;
    client.flush(timeoutMs, [&drained](bool d) { drained = d; });
    if (!QTest::qWaitFor([&drained] { return drained.has_value(); }, timeoutMs + 2000))
        return false;
    return drained.value_or(false);
}

void TestSentryClient::sendsEnvelopeWithAuthHeader()
{
    auto client = startedClient(options(m_server->port()));
    QVERIFY(client->isStarted());
    const QString id = client->captureException(
        QStringLiteral("JsonReadError"), QStringLiteral("payload: not an object"),
        { { QStringLiteral("ServiceRabbit::onMessage"),
            QStringLiteral("ServiceRabbit.cpp"),
            120,
            {} } },
        { { QStringLiteral("source"), QStringLiteral("rabbit") } },
        { { QStringLiteral("body"), QStringLiteral("<junk>") } });
    QCOMPARE(id.size(), 32);
    QVERIFY(drain(*client));

    QCOMPARE(m_server->requests().size(), 1);
    const SentryStubServer::Request &request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/sentry/api/5/envelope/"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-sentry-envelope"));
    QCOMPARE(request.headers.value("x-sentry-auth"),
             "Sentry sentry_version=7, sentry_client=" + SentryClient::kClientName.toUtf8()
                 + ", sentry_key=" + kKey.toUtf8());

    const Envelope e = parseEnvelope(request.body);
    QCOMPARE(e.header.value("event_id").toString(), id);
    QCOMPARE(e.header.value("dsn").toString(), options(m_server->port()).dsn);
    QCOMPARE(e.header.value("sent_at").toString(), QStringLiteral("2023-11-14T22:13:20.000Z"));
    QCOMPARE(e.item.value("type").toString(), QStringLiteral("event"));
    QCOMPARE(e.item.value("length").toInteger(), qint64(e.payloadLine.size()));
    QCOMPARE(e.payload.value("event_id").toString(), id);
    QCOMPARE(e.payload.value("platform").toString(), QStringLiteral("native"));
    QCOMPARE(e.payload.value("level").toString(), QStringLiteral("error"));
    QCOMPARE(e.payload.value("release").toString(), QStringLiteral("guest-screen@1.0.0"));
    QCOMPARE(e.payload.value("environment").toString(), QStringLiteral("test"));
    QCOMPARE(e.payload.value("tags").toObject().value("source").toString(),
             QStringLiteral("rabbit"));
    QCOMPARE(e.payload.value("extra").toObject().value("body").toString(),
             QStringLiteral("<junk>"));
    const QJsonObject exception
        = e.payload.value("exception").toObject().value("values").toArray().at(0).toObject();
    QCOMPARE(exception.value("type").toString(), QStringLiteral("JsonReadError"));
    QCOMPARE(exception.value("stacktrace")
                 .toObject()
                 .value("frames")
                 .toArray()
                 .at(0)
                 .toObject()
                 .value("lineno")
                 .toInt(),
             120);
    // The key travels only in the auth header and the envelope header, never in the event.
    QVERIFY(!e.payloadLine.contains(kKey.toUtf8()));
}

void TestSentryClient::nothingIsSentBeforeStart()
{
    SentryClient client;
    QVERIFY(!client.isStarted());
    QVERIFY(client.captureMessage(QStringLiteral("early")).isEmpty());
    QVERIFY(client.captureException(QStringLiteral("E"), QStringLiteral("early")).isEmpty());
    QCOMPARE(client.pendingCount(), 0);

    QVERIFY(client.start(options(m_server->port())));
    QVERIFY(drain(client));
    QCOMPARE(m_server->requests().size(), 0);

    const QString id = client.captureMessage(QStringLiteral("late"));
    QVERIFY(!id.isEmpty());
    QVERIFY(drain(client));
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(eventIdOf(m_server->requests().first()), id);
}

void TestSentryClient::invalidDsnLeavesClientOffAndKeyOutOfLog()
{
    SentryClient client;
    SentryOptions o = options(m_server->port());
    o.dsn = QStringLiteral("htp://leaked-key@127.0.0.1/x");
    QVERIFY(!client.start(o));
    QVERIFY(!client.isStarted());
    QVERIFY(SentryClient::current() == nullptr);
    QVERIFY(client.captureMessage(QStringLiteral("x")).isEmpty());

    // A valid start, a refused event and debug output: still no key in any line.
    o = options(m_server->port());
    o.debug = true;
    m_server->setDefaultReply(reply(400));
    QVERIFY(client.start(o));
    client.captureMessage(QStringLiteral("x"));
    QVERIFY(drain(client));
    QCOMPARE(m_server->requests().size(), 1);

    const QStringList lines = logLines();
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(QStringLiteral("leaked-key")), qPrintable(line));
        QVERIFY2(!line.contains(kKey), qPrintable(line));
    }
}

void TestSentryClient::failedRequestIsReportedWithoutSecrets()
{
    auto client = startedClient(options(m_server->port()));
    SentryException exception;
    exception.type = QStringLiteral("HttpClientError");
    exception.value = QStringLiteral(
        "Failed PUT http://127.0.0.1/api/v1/terminals/t1/connect,  status code: 500");
    exception.mechanismType = QStringLiteral("http_client");
    SentryRequestContext request;
    request.method = QStringLiteral("PUT");
    request.url = QUrl(QStringLiteral("http://127.0.0.1/api/v1/terminals/t1/connect?code=1"));
    request.headers = { { QStringLiteral("Authorization"), QStringLiteral("Bearer tok-9") },
                        { QStringLiteral("Cookie"), QStringLiteral("sid=ck-9") },
                        { QStringLiteral("X-Trace"), QStringLiteral("abc") } };
    request.body = QStringLiteral(R"({"password":"pw-9"})");
    SentryResponseContext response;
    response.statusCode = 500;
    response.body = QStringLiteral(R"({"detail":"db down","error_code":"E42"})");
    response.bodySize = 38;
    const QString id
        = client->captureFailedRequest(exception, request, response,
                                       { { QStringLiteral("status_code"), QStringLiteral("500") },
                                         { QStringLiteral("error_code"), QStringLiteral("E42") } });
    QVERIFY(!id.isEmpty());
    QVERIFY(drain(*client));
    QCOMPARE(m_server->requests().size(), 1);

    const QByteArray body = m_server->requests().first().body;
    for (const char *secret : { "tok-9", "ck-9", "pw-9" })
        QVERIFY2(!body.contains(secret), secret);
    const Envelope e = parseEnvelope(body);
    QCOMPARE(e.payload.value("transaction").toString(),
             QStringLiteral("/api/v1/terminals/t1/connect"));
    QCOMPARE(e.payload.value("tags").toObject().value("error_code").toString(),
             QStringLiteral("E42"));
    const QJsonObject req = e.payload.value("request").toObject();
    QCOMPARE(req.value("method").toString(), QStringLiteral("PUT"));
    QCOMPARE(req.value("url").toString(),
             QStringLiteral("http://127.0.0.1/api/v1/terminals/t1/connect"));
    QCOMPARE(req.value("query_string").toString(), QStringLiteral("code=1"));
    QCOMPARE(req.value("headers").toObject().keys(), QStringList { QStringLiteral("X-Trace") });
    const QJsonObject res = e.payload.value("contexts").toObject().value("response").toObject();
    QCOMPARE(res.value("status_code").toInt(), 500);
    QCOMPARE(res.value("body_size").toInteger(), 38);
}

void TestSentryClient::retryAfterDropsEventsUntilItPasses_data()
{
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("seconds");
    QTest::newRow("given") << QByteArray("30") << 30;
    QTest::newRow("absent: 60 s") << QByteArray() << 60;
}

void TestSentryClient::retryAfterDropsEventsUntilItPasses()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, seconds);
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!retryAfter.isEmpty())
        headers.append({ "Retry-After", retryAfter });
    m_server->queueReply(reply(429, headers));
    auto client = startedClient(options(m_server->port()));

    QVERIFY(!client->captureMessage(QStringLiteral("first")).isEmpty());
    QVERIFY(drain(*client));
    QCOMPARE(m_server->requests().size(), 1);

    QVERIFY(client->captureMessage(QStringLiteral("dropped")).isEmpty());
    m_now += (seconds - 1) * kSecond;
    QVERIFY(client->captureMessage(QStringLiteral("still dropped")).isEmpty());
    QVERIFY(drain(*client));
    QCOMPARE(m_server->requests().size(), 1);

    m_now += 2 * kSecond;
    const QString id = client->captureMessage(QStringLiteral("after"));
    QVERIFY(!id.isEmpty());
    QVERIFY(drain(*client));
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(eventIdOf(m_server->requests().last()), id);
}

void TestSentryClient::queuedEventsAreDroppedWhenLimitArrives()
{
    m_server->setMode(SentryStubServer::Mode::Hold);
    auto client = startedClient(options(m_server->port()));
    client->captureMessage(QStringLiteral("in flight"));
    QTRY_COMPARE(m_server->heldCount(), 1);
    client->captureMessage(QStringLiteral("queued 1"));
    client->captureMessage(QStringLiteral("queued 2"));
    QCOMPARE(client->pendingCount(), 3);

    m_server->queueReply(reply(429, { { "Retry-After", "30" } }));
    m_server->setMode(SentryStubServer::Mode::Answer);
    m_server->releaseHeld();
    QVERIFY(drain(*client));
    QCOMPARE(client->pendingCount(), 0);
    QCOMPARE(m_server->requests().size(), 1);
}

void TestSentryClient::sentryRateLimitsHeader_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("limits");
    QTest::addColumn<bool>("eventsLimited");
    QTest::newRow("error category") << 200 << QByteArray("60:error:key") << true;
    QTest::newRow("other category") << 200 << QByteArray("60:transaction:key") << false;
    QTest::newRow("all categories") << 200 << QByteArray("60::organization") << true;
    QTest::newRow("429 header decides") << 429 << QByteArray("60:transaction:key") << false;
}

void TestSentryClient::sentryRateLimitsHeader()
{
    QFETCH(int, status);
    QFETCH(QByteArray, limits);
    QFETCH(bool, eventsLimited);
    m_server->queueReply(
        reply(status, { { "X-Sentry-Rate-Limits", limits }, { "Retry-After", "600" } }));
    auto client = startedClient(options(m_server->port()));

    client->captureMessage(QStringLiteral("first"));
    QVERIFY(drain(*client));
    QCOMPARE(client->captureMessage(QStringLiteral("second")).isEmpty(), eventsLimited);
    QVERIFY(drain(*client));
    QCOMPARE(m_server->requests().size(), eventsLimited ? 1 : 2);

    m_now += 61 * kSecond;
    QVERIFY(!client->captureMessage(QStringLiteral("later")).isEmpty());
    QVERIFY(drain(*client));
    QCOMPARE(m_server->requests().size(), eventsLimited ? 2 : 3);
}

void TestSentryClient::queueKeepsNewestEvents()
{
    QCOMPARE(SentryOptions().maxQueueSize, 100);
    m_server->setMode(SentryStubServer::Mode::Hold);
    SentryOptions o = options(m_server->port());
    o.maxQueueSize = 10;
    auto client = startedClient(o);
    const QString first = client->captureMessage(QStringLiteral("first"));
    QTRY_COMPARE(m_server->heldCount(), 1);
    QStringList ids;
    for (int i = 0; i < 15; ++i)
        ids << client->captureMessage(QStringLiteral("event %1").arg(i));
    // The one in flight plus the newest ten.
    QCOMPARE(client->pendingCount(), 11);

    m_server->setMode(SentryStubServer::Mode::Answer);
    m_server->releaseHeld();
    QVERIFY(drain(*client));
    QStringList received;
    for (const auto &request : m_server->requests())
        received << eventIdOf(request);
    QCOMPARE(received, QStringList { first } + ids.mid(5));
}

void TestSentryClient::unreachableEndpointNeitherCrashesNorBlocks()
{
    auto client = startedClient(options(closedPort()));
    QStringList ids;
    for (int i = 0; i < 3; ++i)
        ids << client->captureMessage(QStringLiteral("nobody listens"));
    for (const QString &id : ids)
        QVERIFY(!id.isEmpty());
    // Nothing was sent inside the calls: the events wait for the event loop.
    QCOMPARE(client->pendingCount(), 3);
    QVERIFY(drain(*client));
    QCOMPARE(client->pendingCount(), 0);
    // Still usable afterwards.
    QVERIFY(!client->captureMessage(QStringLiteral("again")).isEmpty());
    QVERIFY(drain(*client));
}

void TestSentryClient::silentServerTimesOutAndQueueMovesOn()
{
    m_server->setMode(SentryStubServer::Mode::Silent);
    SentryOptions o = options(m_server->port());
    o.sendTimeoutMs = 200;
    auto client = startedClient(o);
    client->captureMessage(QStringLiteral("one"));
    client->captureMessage(QStringLiteral("two"));
    QVERIFY(drain(*client, 10000));
    QCOMPARE(m_server->requests().size(), 2);
}

void TestSentryClient::flushReportsTimeoutWhileBusy()
{
    m_server->setMode(SentryStubServer::Mode::Silent);
    auto client = startedClient(options(m_server->port()));
    client->captureMessage(QStringLiteral("stuck"));
    QTRY_COMPARE(m_server->requests().size(), 1);
    QVERIFY(!drain(*client, 50));
    QCOMPARE(client->pendingCount(), 1);
    // Going away with a request in flight is safe.
    client.reset();
    QVERIFY(SentryClient::current() == nullptr);
}

void TestSentryClient::sampleRate_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("sent");
    QTest::newRow("none") << 0.0 << 0;
    QTest::newRow("all") << 1.0 << 5;
}

void TestSentryClient::sampleRate()
{
    QFETCH(double, rate);
    QFETCH(int, sent);
    SentryOptions o = options(m_server->port());
    o.sampleRate = rate;
    auto client = startedClient(o);
    int accepted = 0;
    for (int i = 0; i < 5; ++i)
        accepted += client->captureMessage(QStringLiteral("e")).isEmpty() ? 0 : 1;
    QVERIFY(drain(*client));
    QCOMPARE(accepted, sent);
    QCOMPARE(m_server->requests().size(), sent);
}

void TestSentryClient::unhandledErrorReporter()
{
    // The shape the program's global error hooks take.
    void (*reporter)(const QString &, const QString &) = &SentryClient::reportUnhandledError;

    reporter(QStringLiteral("before any client"), QString());
    {
        SentryClient client;
        reporter(QStringLiteral("before start"), QString());
        QVERIFY(drain(client));
        QVERIFY(client.start(options(m_server->port())));
        QCOMPARE(SentryClient::current(), &client);
        reporter(QStringLiteral("QML: TypeError"),
                 QStringLiteral("qrc:/Home/ScreenHome.qml:41 onCompleted"));
        QVERIFY(drain(client));
    }
    QVERIFY(SentryClient::current() == nullptr);
    reporter(QStringLiteral("after the client"), QString());

    QCOMPARE(m_server->requests().size(), 1);
    const QJsonObject exception = parseEnvelope(m_server->requests().first().body)
                                      .payload.value("exception")
                                      .toObject()
                                      .value("values")
                                      .toArray()
                                      .at(0)
                                      .toObject();
    QCOMPARE(exception.value("type").toString(), QStringLiteral("UnhandledError"));
    QCOMPARE(exception.value("value").toString(), QStringLiteral("QML: TypeError"));
    QCOMPARE(exception.value("mechanism").toObject().value("handled").toBool(true), false);
    const QJsonObject frame
        = exception.value("stacktrace").toObject().value("frames").toArray().at(0).toObject();
    QCOMPARE(frame.value("filename").toString(), QStringLiteral("qrc:/Home/ScreenHome.qml"));
    QCOMPARE(frame.value("lineno").toInt(), 41);
}

void TestSentryClient::captureFromAnotherThread()
{
    auto client = startedClient(options(m_server->port()));
    QString id;
    std::unique_ptr<QThread> worker(QThread::create(
        [&] { id = client->captureMessage(QStringLiteral("from the broker thread")); }));
    worker->start();
    QVERIFY(worker->wait(5000));
    QVERIFY(!id.isEmpty());
    QTRY_COMPARE(m_server->requests().size(), 1);
    QVERIFY(drain(*client));
    QCOMPARE(eventIdOf(m_server->requests().first()), id);
}

void TestSentryClient::breadcrumbsAreBounded()
{
    SentryOptions o = options(m_server->port());
    o.maxBreadcrumbs = 2;
    auto client = startedClient(o);
    for (const char *page : { "ScreenHome", "DialogConnect", "DialogStatus" }) {
        SentryBreadcrumb crumb;
        crumb.type = QStringLiteral("navigation");
        crumb.message = QString::fromLatin1(page);
        client->addBreadcrumb(crumb);
    }
    client->captureMessage(QStringLiteral("with trail"));
    QVERIFY(drain(*client));
    QCOMPARE(m_server->requests().size(), 1);
    const QJsonArray crumbs = parseEnvelope(m_server->requests().first().body)
                                  .payload.value("breadcrumbs")
                                  .toObject()
                                  .value("values")
                                  .toArray();
    QCOMPARE(crumbs.size(), 2);
    QCOMPARE(crumbs.at(0).toObject().value("message").toString(), QStringLiteral("DialogConnect"));
    QCOMPARE(crumbs.at(1).toObject().value("message").toString(), QStringLiteral("DialogStatus"));
}

GS_TEST_MAIN(TestSentryClient)
#include "tst_SentryClient.moc"
