/*
 * Runs the QML image provider against a local test server and checks its addresses, picture sizes,
 * failures and dropped requests. init() gives every test a fresh server, cache folder, cache and
 * service, and the tests that load a picture put a provider on that service. A request travels
 * from the provider through the service to the server, and the answer comes back later through the
 * event loop, so these tests wait for it. The last test takes the same path from a QML engine.
 */
#include "AppSupport.h"
#include "DishImageProvider.h"
#include "DishImageResponse.h"
#include "DishImageTestServer.h"
#include "NetworkImageCache.h"
#include "Registry.h"
#include "ServiceDishImages.h"
#include "SupportDI.h"
#include "TestMain.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

class TestDishImageProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_cacheDir;
    std::unique_ptr<DishImageTestServer> m_server;
    std::unique_ptr<NetworkImageCache> m_cache;
    // Built on a raw pointer to m_cache, so it is declared after the cache and is destroyed before
    // it.
    std::unique_ptr<ServiceDishImages> m_service;

private slots:
    void init()
    {
        setupSupportDI({});
        AppSupport::init();
        m_cacheDir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<DishImageTestServer>();
        m_cache = std::make_unique<NetworkImageCache>(m_cacheDir->path());
        m_service = std::make_unique<ServiceDishImages>(m_cache.get());
        // No design services are set up here, so the mode source is a function that gives no mode.
        // The pictures are then loaded without any colour sampling.
        m_service->setModeSource([] { return std::nullopt; });
    }

    // The service goes before the cache it points to, and the registry is emptied once both are
    // gone. The cache folder stays until the next init() replaces it.
    void cleanup()
    {
        m_service.reset();
        m_cache.reset();
        m_server.reset();
        Registry::instance().reset();
    }

    // Each address must come back exactly as it went in. In the encoded row %20 has to stay %20
    // and not turn into a space, and the ? and # of the query row must survive as part of the
    // address.
    void addressRoundTrip_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << "https://cdn.example/img/soup.png";
        QTest::newRow("query and fragment") << "https://cdn.example/i.png?w=10&h=5#top";
        QTest::newRow("already encoded") << "https://cdn.example/a%20b/%D0%B1.png";
        QTest::newRow("unicode") << "https://cdn.example/борщ.png";
    }
    void addressRoundTrip()
    {
        QFETCH(QString, url);
        const QString source = DishImageProvider::sourceFor(url);
        QVERIFY(source.startsWith(QStringLiteral("image://dish/")));
        // The id QML hands to the provider, as the engine derives it from the source.
        const QString id = QUrl(source).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        // Without scheme and authority the source still begins with a slash, which mid(1) cut off,
        // so the id is only the encoded address.
        QCOMPARE(DishImageProvider::imageUrlFromId(id), url);
    }

    // The served picture is 4 by 3. A width of 8 with height 0 leaves the height free, giving 8 *
    // 3 / 4 = 6. A box of 8 by 3 allows a factor of min(8 / 4, 3 / 3) = 1, so the picture stays 4
    // by 3.
    void answersWithThePicture_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("natural size") << QSize() << QSize(4, 3);
        QTest::newRow("width only") << QSize(8, 0) << QSize(8, 6);
        QTest::newRow("box keeps the ratio") << QSize(8, 3) << QSize(4, 3);
    }
    void answersWithThePicture()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        DishImageProvider provider(*m_service);
        // The caller owns the returned response. The id is passed percent-encoded, the form the
        // provider gets from QML.
        std::unique_ptr<QQuickImageResponse> response(
            provider.requestImageResponse(QString::fromLatin1(QUrl::toPercentEncoding(
                                              m_server->imageUrl(QStringLiteral("a.png")))),
                                          requested));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // wait() only counts a signal sent after it starts, so the answer has to come through the
        // event loop and not from inside requestImageResponse().
        QVERIFY(finished.wait(10000));
        QCOMPARE(response->errorString(), QString());
        // textureFactory() hands over a new object, which the test has to delete.
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        QVERIFY(texture);
        QCOMPARE(texture->image().size(), expected);
        QCOMPARE(m_server->requests().size(), 1);
    }

    void reportsFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("not found") << "/missing.png";
        QTest::newRow("not a picture") << "/text/x.png";
    }
    void reportsFailures()
    {
        QFETCH(QString, path);
        DishImageProvider provider(*m_service);
        // Watches the service as well as the response, because the two kinds of failure differ in
        // whether the service reports them.
        QSignalSpy failed(m_service.get(), &ServiceDishImages::imageFailed);
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(
            QString::fromLatin1(QUrl::toPercentEncoding(m_server->url(path).toString())), QSize()));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        QVERIFY(finished.wait(10000));
        QVERIFY(!response->errorString().isEmpty());
        // A fetch failure also reaches the service's listeners; a picture that does not
        // decode only fails the image.
        QCOMPARE(failed.count(), path == QLatin1String("/missing.png") ? 1 : 0);
    }

    // A response dropped before its answer is not touched by the answer.
    void droppedResponseIsSafe()
    {
        // The delay keeps the answer outstanding while the response is cancelled and deleted
        // below.
        m_server->delayMs = 200;
        DishImageProvider provider(*m_service);
        int answers = 0;
        {
            std::unique_ptr<QQuickImageResponse> response(
                provider.requestImageResponse(QString::fromLatin1(QUrl::toPercentEncoding(
                                                  m_server->imageUrl(QStringLiteral("late.png")))),
                                              QSize()));
            response->cancel();
        }
        // A second load of the same address gives the test something to wait for. Waiting for its
        // answer and for an empty queue keeps the test running past the moment when the dropped
        // load could still be answered.
        m_service->getImageFile(m_server->imageUrl(QStringLiteral("late.png")),
                                [&](auto, QString) { ++answers; });
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 10000);
        QTRY_COMPARE(m_service->queue(), 0);
    }

    // Through the QML engine and its loader thread, as a screen uses it.
    void qmlImageLoadsAndFails()
    {
        QQmlEngine engine;
        // The engine takes ownership of the provider. The engine is local, so both are gone before
        // cleanup() destroys the service the provider refers to.
        engine.addImageProvider(DishImageProvider::kProviderId, new DishImageProvider(*m_service));
        engine.rootContext()->setContextProperty(QStringLiteral("goodUrl"),
                                                 m_server->imageUrl(QStringLiteral("q.png")));
        engine.rootContext()->setContextProperty(
            QStringLiteral("badUrl"), m_server->url(QStringLiteral("/missing.png")).toString());
        QQmlComponent component(&engine);
        // encodeURIComponent keeps the slashes of the inner address inside the id. The aliases let
        // the test reach both images from the root item.
        component.setData(
            "import QtQuick\n"
            "Item {\n"
            "  property alias good: good\n"
            "  property alias bad: bad\n"
            "  Image { id: good; source: 'image://dish/' + encodeURIComponent(goodUrl) }\n"
            "  Image { id: bad; source: 'image://dish/' + encodeURIComponent(badUrl) }\n"
            "}\n",
            QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *good = root->property("good").value<QQuickItem *>();
        auto *bad = root->property("bad").value<QQuickItem *>();
        QVERIFY(good && bad);
        // Image.Ready is 1, Image.Error is 3.
        QTRY_COMPARE_WITH_TIMEOUT(good->property("status").toInt(), 1, 10000);
        // No source size is set, so the implicit width is the picture's own 4 pixels.
        QCOMPARE(good->property("implicitWidth").toDouble(), 4.0);
        QTRY_COMPARE_WITH_TIMEOUT(bad->property("status").toInt(), 3, 10000);
    }
};

GS_TEST_MAIN(TestDishImageProvider)
#include "tst_DishImageProvider.moc"
