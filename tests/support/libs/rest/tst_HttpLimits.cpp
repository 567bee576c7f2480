/*
 * Checks the limits on a single exchange over real local sockets: its total time, the size of its
 * response and the part of an error body that is kept. A test prepares a request, sets a limit on
 * it where needed, fetches from a server in the same process and inspects the outcome. The servers
 * answer through the event loop, so they make progress while await() waits.
 */
#include "FakeHttpServer.h"
#include "HttpClient.h"
#include "RestTestSupport.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace RestTestSupport;

namespace {

// Answers every connection with headers for a long body and then one byte every 20 ms:
// a receive time-out that restarts on every chunk never fires.
class DripServer : public QTcpServer
{
public:
    DripServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // The request is read and thrown away; the method and path make no difference
                    // to the answer.
                    socket->readAll();
                    // At one byte every 20 ms the promised 100000 bytes would take about 2000
                    // seconds, so the body cannot be complete within the test.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                  "Content-Length: 100000\r\n\r\n");
                    // The socket owns the timer, so the drip stops when the socket is destroyed.
                    auto *timer = new QTimer(socket);
                    connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
                    timer->start(20);
                });
            }
        });
    }
};

} // namespace

// The bounds of one REST exchange: a total deadline that a slow drip cannot push back, a cap
// on the response size, and error bodies kept only up to a limit.
class TestHttpLimits : public QObject
{
    Q_OBJECT

private slots:
    void slowDripMeetsTheTotalDeadline()
    {
        DripServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        HttpClient client;
        client.options().baseUrl
            = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
        // A byte arrives about every 20 ms, well inside these 300 ms, so this time-out keeps
        // restarting and the 800 ms total below has to end the call.
        client.setAllTimeouts(std::chrono::milliseconds(300));
        HttpRequest request = client.prepare("GET", QStringLiteral("/drip"));
        request.totalTimeout = std::chrono::milliseconds(800);
        QElapsedTimer elapsed;
        elapsed.start();
        const auto outcome = await(client.fetch(request), 10000);
        QVERIFY(outcome.done);
        const std::optional<HttpError> error = errorAs<HttpError>(outcome);
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::ReceiveTimeout);
        // A plain receive time-out has the same kind, so the text is what proves that the total
        // deadline ended the call.
        QCOMPARE(error->cause(), QStringLiteral("No complete answer within 800 ms"));
        // The wide margin above 800 ms allows for a slow machine and is still far from the full
        // length of the drip.
        QVERIFY(elapsed.elapsed() < 5000);
    }

    void responseSizeIsCapped_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        // The cap itself is allowed: 65536 bytes pass with a limit of 65536. The next row sends
        // 196608 bytes and must fail.
        QTest::newRow("at the cap") << 64 * 1024 << true;
        QTest::newRow("over the cap") << 3 * 64 * 1024 << false;
    }

    void responseSizeIsCapped()
    {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        FakeHttpServer server;
        QVERIFY(server.start());
        server.on("GET", QStringLiteral("/big"), FakeReply::text(QByteArray(size, 'b')));
        HttpClient client;
        client.options().baseUrl = server.url();
        HttpRequest request = client.prepare("GET", QStringLiteral("/big"));
        request.maxResponseBytes = 64 * 1024;
        const auto outcome = await(client.fetch(request));
        QVERIFY(outcome.done);
        // An oversized response gives no value at all, not a shortened one.
        QCOMPARE(outcome.value.has_value(), accepted);
        if (accepted) {
            QCOMPARE(outcome.value->body.size(), size);
        } else {
            const std::optional<HttpError> error = errorAs<HttpError>(outcome);
            QVERIFY(error);
            QCOMPARE(error->cause(), QStringLiteral("Response larger than 65536 bytes"));
        }
    }

    void errorBodyIsReadUpToALimit()
    {
        FakeHttpServer server;
        QVERIFY(server.start());
        // With the JSON around the filler this is 1048589 bytes.
        const QByteArray body = "{\"detail\":\"" + QByteArray(1024 * 1024, 'e') + "\"}";
        server.on("GET", QStringLiteral("/fail"), FakeReply::json(body, 500));
        HttpClient client;
        client.options().baseUrl = server.url();
        const auto outcome = await(client.fetch(client.prepare("GET", QStringLiteral("/fail"))));
        const std::optional<HttpError> error = errorAs<HttpError>(outcome);
        QVERIFY(error && error->response());
        QCOMPARE(error->response()->statusCode, 500);
        // An error body over the limit is cut, where responseSizeIsCapped() expects a failure. The
        // status survives, but a caller must be ready for JSON that breaks off in the middle.
        QCOMPARE(error->response()->body, body.left(HttpRequest::kMaxErrorBodyBytes));
    }
};

GS_TEST_MAIN(TestHttpLimits)
#include "tst_HttpLimits.moc"
