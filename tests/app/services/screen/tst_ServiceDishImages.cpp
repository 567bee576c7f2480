/*
 * Checks the loading of dish pictures through a cache with a limited number of downloads at once,
 * and the card colour sampled from a loaded picture. init() registers the cache and the service
 * lazily, so a test can still store settings and set the design before the service exists. A test
 * then calls fetch(), runs the event loop until the outcome is done, and compares the answer with
 * the sampled colours, the announced events, the log and the requests the server saw.
 */
#include "AppSupport.h"
#include "BuildConfig.h"
#include "DishImageTestServer.h"
#include "EventDishImageLoaded.h"
#include "NetworkImageCache.h"
#include "Registry.h"
#include "ScreenTestSupport.h"
#include "ServiceDishImages.h"
#include "ServicePlumeBaseUrl.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "ToolsEventBus.h"
#include "ToolsStorage.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// A load that has not answered yet has done == false. A failed one has done == true, no file and
// an error text.
struct Outcome
{
    bool done = false;
    std::optional<ServiceDishImages::ImageFile> file;
    QString error;
};

// What getImageFile answered, filled in when the answer comes.
std::shared_ptr<Outcome> fetch(ServiceDishImages &service, const QString &url)
{
    // The callback holds its own reference, so an answer that arrives after the test function has
    // ended still writes to live memory.
    auto outcome = std::make_shared<Outcome>();
    service.getImageFile(
        url, [outcome](std::optional<ServiceDishImages::ImageFile> file, QString error) {
            outcome->done = true;
            outcome->file = std::move(file);
            outcome->error = error;
        });
    return outcome;
}

// Collects the lines logged at the end of a successful load. A failed load writes none of them.
QStringList loadedLogLines()
{
    QStringList lines;
    for (const QString &m : ScreenTest::logMessages()) {
        if (m.contains(QStringLiteral("Конец загрузки изображения.")))
            lines << m;
    }
    return lines;
}
} // namespace

class TestServiceDishImages : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_cacheDir;
    std::unique_ptr<DishImageTestServer> m_server;
    QStringList m_events;
    std::shared_ptr<EventBusSubscriber> m_subscription;

    // Looked up on each call, because every test has a new registry. The first call in a test
    // creates the service.
    ServiceDishImages &service() { return di<ServiceDishImages>(); }

    // Without a value the key is left out of the design, which is a different case from an empty
    // text.
    void setBackgroundDish(const std::optional<QString> &mode)
    {
        QJsonObject design;
        if (mode)
            design.insert(QStringLiteral("background_dish"), *mode);
        BuildConfig config;
        config.generalConfig.designConfig = DesignConfig::fromJson(JsonReader(design));
        di<ServicePlumeBuildConfig>().setBuildConfig(config);
    }

private slots:
    void init()
    {
        m_cacheDir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<DishImageTestServer>();
        // Port 0 would mean that the server is not listening.
        QVERIFY(m_server->port() != 0);
        ScreenTest::registerDesignServices(QString());
        Registry &registry = Registry::instance();
        // Copied into the lambda below, which runs only when the cache is first asked for, after
        // init() has returned.
        const QString dir = m_cacheDir->path();
        registry.registerLazySingleton<NetworkImageCache>(
            [dir] { return std::make_unique<NetworkImageCache>(dir); });
        registry.registerLazySingleton<ServiceDishImages>(
            [] { return std::make_unique<ServiceDishImages>(); });
        // One test object serves all tests and rows, so the events of the previous one have to be
        // cleared.
        m_events.clear();
        m_subscription = di<ToolsEventBus>().subscribe<EventDishImageLoaded>(
            [this](const EventDishImageLoaded &event) { m_events << event.imageUrl; });
    }

    // Goes from user to used: first the subscription, then the registry with the service and the
    // cache, then the server, and last the folder the cache writes to.
    void cleanup()
    {
        m_subscription.reset();
        Registry::instance().reset();
        m_server.reset();
        m_cacheDir.reset();
    }

    // The card colour by the design's "background_dish" mode.
    void colorByMode_data()
    {
        // A QVariant can also hold no value at all, which keeps "not set" apart from the empty
        // text.
        QTest::addColumn<QVariant>("mode");
        QTest::addColumn<QColor>("expected"); // invalid: none
        QTest::newRow("not set") << QVariant() << QColor();
        QTest::newRow("empty") << QVariant(QString()) << QColor();
        QTest::newRow("default") << QVariant(QStringLiteral("default")) << QColor();
        // With eight digits the alpha comes first: 20 is alpha 0x20, FF is red, and green and blue
        // are 0.
        QTest::newRow("colour with alpha")
            << QVariant(QStringLiteral("#20FF0000")) << QColor(255, 0, 0, 0x20);
        QTest::newRow("colour without #")
            << QVariant(QStringLiteral("00ff00")) << QColor(0, 255, 0);
        QTest::newRow("not a colour") << QVariant(QStringLiteral("chequered")) << QColor();
        QTest::newRow("sampling, nothing sampled yet")
            << QVariant(QStringLiteral("color_right")) << QColor();
    }
    void colorByMode()
    {
        QFETCH(QVariant, mode);
        QFETCH(QColor, expected);
        setBackgroundDish(mode.isNull() ? std::nullopt : std::optional(mode.toString()));
        // Nothing was ever loaded from this address. A fixed colour needs no picture, while a
        // sampling mode has nothing to offer yet.
        const std::optional<QColor> color
            = service().getColor(QStringLiteral("http://127.0.0.1/any.png"));
        // A mismatch ends the test here, so the colour below is only read when there is one.
        QCOMPARE(color.has_value(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(color->rgba(), expected.rgba());
    }

    // The picture is asked for with the image types, and the bottom pixel of the chosen side
    // becomes the card colour, announced once.
    void samplesTheColour_data()
    {
        // The served picture has opaque red at its bottom right and green with alpha 128 at its
        // bottom left. The second row shows that the alpha is not lost in sampling.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("right") << "color_right" << QColor(255, 0, 0);
        QTest::newRow("left keeps alpha") << "color_left" << QColor(0, 255, 0, 128);
    }
    void samplesTheColour()
    {
        QFETCH(QString, mode);
        QFETCH(QColor, expected);
        setBackgroundDish(mode);
        const QString url = m_server->imageUrl(QStringLiteral("soup.png"));
        auto outcome = fetch(service(), url);
        QVERIFY(!outcome->done); // never answered inside the call
        QTRY_VERIFY(outcome->done);
        QVERIFY2(outcome->file, qPrintable(outcome->error));
        // The caller gets the bytes as the server sent them, not a re-encoded picture.
        QCOMPARE(outcome->file->bytes, m_server->png);
        QVERIFY(!outcome->file->fromCache);

        const QList<FakeRequest> requests = m_server->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("accept"),
                 QByteArray("image/png,image/bmp,image/jpg,image/tiff,image/gif,image/jpeg,"
                            "image/webp"));
        const std::optional<QColor> color = service().getColor(url);
        QVERIFY(color);
        // Compared as 8-bit rgba values, because comparing QColor objects would also take their
        // internal form into account.
        QCOMPARE(color->rgba(), expected.rgba());
        QCOMPARE(m_events, QStringList { url });
        QCOMPARE(service().queue(), 0);

        const QStringList lines = loadedLogLines();
        QCOMPARE(lines.size(), 1);
        // The finished load is still counted when the line is written, hence Очередь[1], although
        // queue() is 0 afterwards. The time must be under a minute and has six decimals. The
        // address is captured and compared separately, so it needs no escaping in the pattern.
        static const QRegularExpression pattern(
            QStringLiteral(R"(Конец загрузки изображения\. Время\[0:00:\d\d\.\d{6}\] Кеш\[false\] )"
                           R"(Очередь\[1\] url\[(.*)\]$)"));
        const QRegularExpressionMatch match = pattern.match(lines.first());
        QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
        QCOMPARE(match.captured(1), url);
    }

    // Without a sampling mode nothing is decoded or announced.
    void noSamplingWithoutTheMode()
    {
        // A fixed colour is known from the design alone, so the picture is handed over without
        // being sampled.
        setBackgroundDish(QStringLiteral("#20FF0000"));
        auto outcome = fetch(service(), m_server->imageUrl(QStringLiteral("soup.png")));
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->file);
        QVERIFY(!service().hasColor(m_server->imageUrl(QStringLiteral("soup.png"))));
        QVERIFY(m_events.isEmpty());
    }

    void secondLoadComesFromTheCache()
    {
        setBackgroundDish(QStringLiteral("color_right"));
        const QString url = m_server->imageUrl(QStringLiteral("cached.png"));
        auto first = fetch(service(), url);
        QTRY_VERIFY(first->done);
        QVERIFY2(first->file, qPrintable(first->error));
        // Started only after the first load has finished, so the picture is already stored. The
        // single request counted below proves that the server was not asked again.
        auto second = fetch(service(), url);
        QTRY_VERIFY(second->done);
        QVERIFY2(second->file, qPrintable(second->error));
        QVERIFY(second->file->fromCache);
        QCOMPARE(second->file->bytes, m_server->png);
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_events, QStringList { url }); // once per address
        QVERIFY(loadedLogLines().last().contains(QStringLiteral("Кеш[true]")));

        // A new cache object on the same folder (the next run) finds it too.
        NetworkImageCache again(m_cacheDir->path());
        // value_or turns a cache miss into empty bytes, so it shows up as a failed comparison.
        QCOMPARE(again.getFileFromCache(QUrl(url)).value_or(QByteArray()), m_server->png);
    }

    void colourMapIsBoundedOldestFirst()
    {
        setBackgroundDish(QStringLiteral("color_left"));
        // With room for three colours and five loads, the fourth pushes out dish0 and the fifth
        // dish1, which leaves dish2 to dish4.
        service().setMaxColors(3);
        QStringList urls;
        for (int i = 0; i < 5; ++i) {
            urls << m_server->imageUrl(QStringLiteral("dish%1.png").arg(i));
            auto outcome = fetch(service(), urls.last());
            // Each load is awaited before the next one starts, so the order in which the colours
            // are stored is certain.
            QTRY_VERIFY(outcome->done);
            QVERIFY(outcome->file);
        }
        QVERIFY(!service().hasColor(urls[0]));
        QVERIFY(!service().hasColor(urls[1]));
        for (int i = 2; i < 5; ++i)
            QVERIFY2(service().hasColor(urls[i]), qPrintable(urls[i]));
    }

    void changedModeSamplesAgain()
    {
        setBackgroundDish(QStringLiteral("color_left"));
        const QString url = m_server->imageUrl(QStringLiteral("pie.png"));
        auto first = fetch(service(), url);
        QTRY_VERIFY(first->done);
        QCOMPARE(service().getColor(url)->rgba(), QColor(0, 255, 0, 128).rgba());

        setBackgroundDish(QStringLiteral("color_right"));
        // A sampled colour belongs to the mode it was taken with. Asking for it after the change
        // finds nothing, and hasColor() confirms that the old entry is gone and not just hidden.
        QVERIFY(!service().getColor(url)); // emptied by the change
        QVERIFY(!service().hasColor(url));
        auto second = fetch(service(), url);
        QTRY_VERIFY(second->done);
        QCOMPARE(service().getColor(url)->rgba(), QColor(255, 0, 0).rgba());
        // The address is announced a second time because it was sampled anew. With an unchanged
        // mode it would be announced once.
        QCOMPARE(m_events, (QStringList { url, url }));
        QCOMPARE(service().backgroundDishMode().value_or(QString()), QStringLiteral("color_right"));
    }

    // Only the kind is given here, since the real addresses depend on the server's port and the
    // temporary folder, which are known inside the test.
    void failuresReachTheCaller_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not found") << "404";
        QTest::newRow("refused") << "refused";
        QTest::newRow("not a picture") << "text";
        QTest::newRow("not a network address") << "file";
    }
    void failuresReachTheCaller()
    {
        QFETCH(QString, kind);
        // The sampling mode matters for the text row. The download itself succeeds there, and the
        // load fails because the bytes cannot be decoded for sampling. With no mode set, the
        // service does not report such a file as failed.
        setBackgroundDish(QStringLiteral("color_right"));
        QString url;
        if (kind == QLatin1String("404"))
            url = m_server->url(QStringLiteral("/missing.png")).toString();
        else if (kind == QLatin1String("refused"))
            url = QStringLiteral("http://127.0.0.1:%1/img/x.png").arg(FakeHttpServer::unusedPort());
        else if (kind == QLatin1String("text"))
            url = m_server->url(QStringLiteral("/text/x.png")).toString();
        else
            url = QUrl::fromLocalFile(m_cacheDir->path()).toString();
        QSignalSpy failed(&service(), &ServiceDishImages::imageFailed);
        auto outcome = fetch(service(), url);
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->file);
        QVERIFY(!outcome->error.isEmpty());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), url);
        // A failed load has to give back its place in the queue and its download slot, or the
        // loads behind it would wait for ever.
        QCOMPARE(service().queue(), 0);
        QCOMPARE(service().activeDownloads(), 0);
        QVERIFY(!service().hasColor(url));
        QVERIFY(m_events.isEmpty());
        QVERIFY(loadedLogLines().isEmpty());
        const QStringList messages = ScreenTest::logMessages();
        QVERIFY(std::any_of(messages.begin(), messages.end(), [&](const QString &m) {
            return m.endsWith(QStringLiteral("Ошибка при загрузке изображения: ") + url);
        }));
    }

    // No more downloads at once than the stored limit; the rest wait their turn.
    void concurrencyLimit_data()
    {
        // The limit is stored as text. A text that is no number, a zero and a missing value all
        // give the default of 6.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<int>("limit");
        QTest::newRow("stored 2") << "2" << 5 << 2;
        QTest::newRow("stored 1") << "1" << 3 << 1;
        QTest::newRow("unreadable: default") << "many" << 4 << 6;
        QTest::newRow("zero: default") << "0" << 3 << 6;
        QTest::newRow("not stored: default") << "" << 3 << 6;
    }
    void concurrencyLimit()
    {
        QFETCH(QString, stored);
        QFETCH(int, fetches);
        QFETCH(int, limit);
        // Stored before service() is called for the first time in this test, so the new service
        // finds it.
        if (!stored.isEmpty())
            di<ToolsStorage>().putString(ServiceDishImages::kKeyConcurrentFetches, stored);
        QCOMPARE(service().concurrentFetches(), limit);
        // The delay keeps downloads open long enough to overlap, otherwise the highest number at
        // once could not be observed.
        m_server->delayMs = 300;
        QList<std::shared_ptr<Outcome>> outcomes;
        auto finished = [&] {
            return int(std::count_if(outcomes.begin(), outcomes.end(),
                                     [](const auto &o) { return o->done; }));
        };
        int maxActive = 0;
        bool startedTooEarly = false;
        connect(m_server.get(), &FakeHttpServer::requestReceived, this, [&] {
            // The request is already in the list when the signal arrives, so its index is the size
            // minus one. With limit 2 the fourth request has index 3 and may only come when at
            // least 3 - 2 + 1 = 2 loads have finished.
            const int index = int(m_server->requests().size()) - 1;
            maxActive = std::max(maxActive, service().activeDownloads());
            // Request i can only leave once i - limit + 1 earlier ones have finished.
            if (finished() < index - limit + 1)
                startedTooEarly = true;
        });
        for (int i = 0; i < fetches; ++i)
            outcomes << fetch(service(), m_server->imageUrl(QStringLiteral("%1.png").arg(i)));
        // The queue counts the running loads as well as the waiting ones, and none has been
        // answered yet because the event loop has not run.
        QCOMPARE(service().queue(), fetches);
        QTRY_COMPARE_WITH_TIMEOUT(finished(), fetches, 20000);
        for (const auto &outcome : outcomes)
            QVERIFY2(outcome->file, qPrintable(outcome->error));
        QCOMPARE(int(m_server->requests().size()), fetches);
        QVERIFY(!startedTooEarly);
        QVERIFY(maxActive <= limit);
        // The limit must also be used in full: 5 loads with limit 2 reach 2 at once, and 4 loads
        // with limit 6 reach 4.
        QCOMPARE(maxActive, std::min(limit, fetches));
        QCOMPARE(service().queue(), 0);
        QCOMPARE(service().activeDownloads(), 0);
    }

    void extractColorRejectsNonPictures()
    {
        // Called directly, the extraction throws. In a normal load the same kind of content ends
        // as an error text for the caller.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 service().extractColor(QByteArrayLiteral("not a picture")));
    }
};

GS_TEST_MAIN(TestServiceDishImages)
#include "tst_ServiceDishImages.moc"
