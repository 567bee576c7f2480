/*
 * Runs ToolsFigma against a local HTTP stub and checks the way from a Figma link to a decoded
 * picture. A link is split into file key and node id, the API stub answers with a picture address,
 * and the picture is then fetched from the same stub. Loading is asynchronous, so the tests set a
 * link and then spin the event loop with QTRY_VERIFY until the wanted state is reached. The server
 * member and the global registry are shared state that init builds and cleanup clears around every
 * test function and data row.
 */
#include "AppSupport.h"
#include "EventFigmaUpdate.h"
#include "FakeHttpServer.h"
#include "FigmaLink.h"
#include "LimitedConsoleOutput.h"
#include "Registry.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "ToolsEventBus.h"
#include "ToolsFigma.h"
#include "ToolsStorage.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {
// Kept in one place because the picture test looks for this exact text twice: it must be in the
// API request header and must be absent from the log.
const QString kToken = QStringLiteral("figd_test_token_0123456789");

// Encodes a 4 by 2 picture of one colour in memory. PNG is lossless, so a test can compare a
// decoded pixel with the colour exactly. The byte array is declared before the buffer that writes
// into it and so outlives it.
QByteArray png(QColor color)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class TestToolsFigma : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeHttpServer> m_server;

    // The node is written with a hyphen, as in 1-2, while the API is expected to be asked for 1:2.
    // Filling both places in one arg call keeps a percent sign in the key from being taken for a
    // place marker.
    QString link(const QString &key, const QString &node) const
    {
        return QStringLiteral("https://www.figma.com/file/%1/Screen?node-id=%2").arg(key, node);
    }

    // The API answers a file key with the address of its picture on the same stub.
    void serve(const QString &key, const QByteArray &picture, int delayMs = 0)
    {
        const QString imagePath = QStringLiteral("/img/") + key + QStringLiteral(".png");
        const QString imageUrl = m_server->url(imagePath).toString();
        // The answer uses the requested ids value as the key of the picture address, so it fits
        // whatever node was asked for. A request with ids=1:2 gets an images object whose key is
        // 1:2.
        m_server->on(
            "GET", QStringLiteral("/v1/images/") + key,
            [imageUrl, delayMs](const FakeRequest &request) {
                QJsonObject images;
                images.insert(request.query.queryItemValue(QStringLiteral("ids")), imageUrl);
                FakeReply reply
                    = FakeReply::json(QJsonObject { { QStringLiteral("images"), images } });
                // The delay holds back only the API answer. The picture itself is served without
                // one.
                if (delayMs > 0)
                    reply.withDelay(delayMs);
                return reply;
            });
        FakeReply image = FakeReply::text(picture);
        image.contentType = "image/png";
        m_server->on("GET", imagePath, image);
    }

private slots:
    void init()
    {
        setupSupportDI({});
        AppSupport::init();
        m_server = std::make_unique<FakeHttpServer>();
        // The stub has to be running before its address is handed to ToolsFigma below, and the
        // support services are set up before ToolsFigma is registered.
        QVERIFY(m_server->start());
        Registry::instance().registerLazySingleton<ToolsFigma>(
            [] { return std::make_unique<ToolsFigma>(); });
        di<ToolsFigma>().init(kToken, m_server->url().toString());
    }

    void cleanup()
    {
        // The registry is cleared while the stub still exists, so the registered objects are let
        // go before the server they were pointed at.
        Registry::instance().reset();
        m_server.reset();
    }

    // An empty fileKey column means that the link must be refused, not that an empty key is
    // returned.
    void linkParsing_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("fileKey");
        QTest::addColumn<QString>("nodeId");
        QTest::newRow("hyphen becomes colon")
            << "https://www.figma.com/file/AbC123/Name?node-id=1-2"
            << "AbC123"
            << "1:2";
        // Both /file/ and /design/ links are accepted. The encoded %3A is decoded to a colon, and
        // the extra parameter t has no effect on the node id.
        QTest::newRow("design link, encoded colon")
            << "https://www.figma.com/design/K9/x?node-id=10%3A20&t=z"
            << "K9"
            << "10:20";
        QTest::newRow("no node-id") << "https://www.figma.com/file/AbC123/Name"
                                    << ""
                                    << "";
        // The node id is present, but the path has a single segment with no file or design part
        // before the key, so nothing is extracted.
        QTest::newRow("one segment") << "https://www.figma.com/AbC123?node-id=1-2"
                                     << ""
                                     << "";
        QTest::newRow("not a link") << "::"
                                    << ""
                                    << "";
        // Decoded, this segment is ../admin. Such a key must not be extracted, because the key
        // becomes part of the API path.
        QTest::newRow("key with a path inside")
            << "https://www.figma.com/file/..%2Fadmin/x?node-id=1-2"
            << ""
            << "";
    }

    void linkParsing()
    {
        QFETCH(QString, link);
        QFETCH(QString, fileKey);
        QFETCH(QString, nodeId);
        const auto parsed = FigmaLink::extract(link);
        QCOMPARE(parsed.has_value(), !fileKey.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->fileKey, fileKey);
            QCOMPARE(parsed->nodeId, nodeId);
        }
    }

    void loadsThePicture()
    {
        const QByteArray picture = png(Qt::red);
        serve(QStringLiteral("AbC123"), picture);
        ToolsFigma &figma = di<ToolsFigma>();
        int events = 0;
        // The handler counts into a local variable by reference, so the subscription must end
        // before this function's variables go away. That is done in the last statement.
        auto subscription = di<ToolsEventBus>().subscribe<EventFigmaUpdate>(
            [&events](const EventFigmaUpdate &) { ++events; });
        figma.setFigmaUrl(link(QStringLiteral("AbC123"), QStringLiteral("1-2")));
        // The loading state is set inside setFigmaUrl, before the event loop runs. The first event
        // announces that start, the second the end of the load.
        QVERIFY(figma.isLoading());
        QCOMPARE(events, 1);
        QTRY_VERIFY(!figma.isLoading());
        QCOMPARE(events, 2);
        QVERIFY(figma.hasImage());
        // image() holds the served bytes unchanged, while picture() is the decoded form, so both
        // are checked.
        QCOMPARE(*figma.image(), picture);
        QCOMPARE(figma.picture().pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(figma.getFigmaUrl(), link(QStringLiteral("AbC123"), QStringLiteral("1-2")));

        const auto api = m_server->requests("GET", QStringLiteral("/v1/images/AbC123"));
        // One link must cause exactly one API request, with the node id in colon form and the
        // token in its header.
        QCOMPARE(api.size(), 1);
        QCOMPARE(api.first().query.queryItemValue(QStringLiteral("ids")), QStringLiteral("1:2"));
        QCOMPARE(api.first().query.queryItemValue(QStringLiteral("format")), QStringLiteral("png"));
        QCOMPARE(api.first().header("X-Figma-Token"), kToken.toUtf8());
        // The picture's own address gets no token.
        const auto image = m_server->requests("GET", QStringLiteral("/img/AbC123.png"));
        QCOMPARE(image.size(), 1);
        QVERIFY(!image.first().hasHeader("X-Figma-Token"));
        // The token never reaches the log.
        for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
            QVERIFY(!event.lines.join(QString()).contains(kToken));
        subscription->unsubscribe();
    }

    void failures_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("apiStatus");
        QTest::addColumn<bool>("withImageUrl");
        QTest::addColumn<int>("imageStatus");
        QTest::addColumn<QString>("error");
        // With an empty node the link ends in "?node-id=", and cutting that off leaves a valid
        // address without a node id. Extraction fails before the stub's answers matter.
        QTest::newRow("not extracted") << link(QStringLiteral("K1"), QString()).remove("?node-id=")
                                       << 200 << true << 200 << "Error: not extracted";
        // The body still contains a picture address, so it's the 403 status alone that must stop
        // the load.
        QTest::newRow("api refuses") << link(QStringLiteral("K1"), QStringLiteral("1-2")) << 403
                                     << true << 200 << "Error: UNKNOWN";
        QTest::newRow("no picture address") << link(QStringLiteral("K1"), QStringLiteral("1-2"))
                                            << 200 << false << 200 << "Error: imageUrl == null";
        // The API step succeeds and the picture request fails. The error text carries the body of
        // the 404 answer, "gone".
        QTest::newRow("picture missing") << link(QStringLiteral("K1"), QStringLiteral("1-2")) << 200
                                         << true << 404 << "Error: gone";
    }

    void failures()
    {
        QFETCH(QString, link);
        QFETCH(int, apiStatus);
        QFETCH(bool, withImageUrl);
        QFETCH(int, imageStatus);
        QFETCH(QString, error);
        const QString imageUrl = m_server->url(QStringLiteral("/img/K1.png")).toString();
        m_server->on("GET", QStringLiteral("/v1/images/K1"), [=](const FakeRequest &request) {
            QJsonObject images;
            if (withImageUrl)
                images.insert(request.query.queryItemValue(QStringLiteral("ids")), imageUrl);
            return FakeReply::json(QJsonObject { { QStringLiteral("images"), images } }, apiStatus);
        });
        m_server->on("GET", QStringLiteral("/img/K1.png"),
                     imageStatus == 200 ? FakeReply::text(png(Qt::blue))
                                        : FakeReply::text("gone", imageStatus));
        ToolsFigma &figma = di<ToolsFigma>();
        figma.setFigmaUrl(link);
        QTRY_VERIFY(!figma.isLoading());
        QVERIFY(!figma.hasImage());
        QCOMPARE(figma.errorText(), error);
    }

    void noTokenNoRequest()
    {
        // A second init replaces the token set up for the test with an empty one. The address
        // stays valid, so the missing token is the only reason for the failure.
        di<ToolsFigma>().init(QString(), m_server->url().toString());
        di<ToolsFigma>().setFigmaUrl(link(QStringLiteral("K1"), QStringLiteral("1-2")));
        QTRY_VERIFY(!di<ToolsFigma>().isLoading());
        QCOMPARE(
            di<ToolsFigma>().errorText(),
            QStringLiteral("figmaToken is Empty. Please call ToolsFigma.init with figmaToken."));
        // Counts requests of any path, so neither the API nor a picture may have been asked for.
        QCOMPARE(m_server->requests().size(), 0);
    }

    void latestLinkWins()
    {
        // The 400 ms delay keeps the first load unfinished when the second link is set right after
        // it.
        serve(QStringLiteral("Slow1"), png(Qt::red), 400);
        serve(QStringLiteral("Fast2"), png(Qt::green));
        ToolsFigma &figma = di<ToolsFigma>();
        int slowDone = 0;
        std::optional<QByteArray> slowResult;
        figma.setFigmaUrl(link(QStringLiteral("Slow1"), QStringLiteral("1-1")),
                          [&](std::optional<QByteArray> bytes) {
                              ++slowDone;
                              slowResult = bytes;
                          });
        figma.setFigmaUrl(link(QStringLiteral("Fast2"), QStringLiteral("2-2")), {});
        // The replaced load must still call its callback, once and with no bytes. The counter is
        // needed because slowResult is empty from the start and wouldn't show whether the call
        // came.
        QTRY_VERIFY(slowDone == 1);
        QVERIFY(!slowResult);
        // There is no waiting here: by the time the first callback has run, the second picture
        // must already be in place.
        QVERIFY(!figma.isLoading());
        QVERIFY(figma.hasImage());
        QCOMPARE(figma.picture().pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(figma.url(), link(QStringLiteral("Fast2"), QStringLiteral("2-2")));
    }

    void switchIsStoredAndAnnounced()
    {
        ToolsFigma &figma = di<ToolsFigma>();
        QSignalSpy spy(&figma, &ToolsFigma::updated);
        QVERIFY(!figma.isFigmaEnabled());
        figma.setFigmaEnabled(true);
        // Reads the stored value directly, so a switch that only changed the object in memory
        // would fail here.
        QVERIFY(di<ToolsStorage>().getBool(ToolsFigma::kKeyEnabled));
        QCOMPARE(spy.count(), 1);
        QVERIFY(figma.isFigmaEnabled());
    }
};

GS_TEST_MAIN(TestToolsFigma)
#include "tst_ToolsFigma.moc"
