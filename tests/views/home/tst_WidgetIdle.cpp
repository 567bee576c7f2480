#include "FakeHttpServer.h"
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "TestMain.h"
#include "WidgetIdleModel.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QSignalSpy>

using namespace HomeTestEnv;

// The idle slide show: the page arithmetic and the auto-advance stepped by hand (the tick is
// what the 6-second timer runs), pictures that fail dropping out once, and the view on a
// loopback picture server with good, missing, garbage and hanging addresses.
class TestWidgetIdle : public QObject
{
    Q_OBJECT

    static QStringList urls(int n)
    {
        QStringList list;
        for (int i = 0; i < n; ++i)
            list << QStringLiteral("http://127.0.0.1:1/greeting-%1.png").arg(i);
        return list;
    }

    static void setIdleContext(const QStringList &images)
    {
        AppContext context;
        context.greetingPromoImages = images;
        di<ServiceAppContext>().setContext(context);
    }

    static QByteArray png(const QColor &color)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    static int linesWith(const QString &text)
    {
        int n = 0;
        for (const QString &line : errorLines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

private slots:
    void init() { HomeTestEnv::setUp(); }
    void cleanup() { HomeTestEnv::tearDown(); }

    void indexForPage_data()
    {
        QTest::addColumn<double>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::newRow("start") << 0.0 << 3 << 0;
        QTest::newRow("half way stays") << 0.5 << 3 << 0;
        QTest::newRow("past half way") << 0.51 << 3 << 1;
        QTest::newRow("second") << 1.0 << 3 << 1;
        QTest::newRow("wraps") << 3.0 << 3 << 0;
        QTest::newRow("page 7 of 3") << 7.0 << 3 << 1;
        QTest::newRow("never negative") << -1.0 << 3 << 2;
        QTest::newRow("one picture") << 5.7 << 1 << 0;
        QTest::newRow("no pictures") << 2.0 << 0 << 0;
        QTest::newRow("not a number") << qQNaN() << 3 << 0;
    }
    void indexForPage()
    {
        QFETCH(double, page);
        QFETCH(int, count);
        QFETCH(int, index);
        QCOMPARE(WidgetIdleModel::indexForPage(page, count), index);
    }

    void autoAdvance()
    {
        setIdleContext(urls(3));
        WidgetIdleModel model;
        QCOMPARE(model.count(), 3);
        QVERIFY(model.isTimerActive());
        QCOMPARE(model.timerInterval(), 6000);
        QSignalSpy animate(&model, &WidgetIdleModel::animateRequested);
        QSignalSpy jump(&model, &WidgetIdleModel::jumpRequested);

        // Six seconds: slide to page 1 in 500 ms.
        model.tick();
        QCOMPARE(animate.size(), 1);
        QCOMPARE(animate.at(0).at(0).toInt(), 1);
        QCOMPARE(animate.at(0).at(1).toInt(), 500);
        QCOMPARE(jump.size(), 0);
        // The slide runs: the second picture once past half way.
        model.onPageChanged(0.4);
        QCOMPARE(model.currentIndex(), 0);
        model.onPageChanged(0.6);
        QCOMPARE(model.currentIndex(), 1);
        model.onPageChanged(1.0);
        QCOMPARE(model.currentIndex(), 1);
        QVERIFY(model.isTimerActive());

        // Far past the end (page 7 with 3 pictures): jump to page 1, then slide to 2.
        model.onPageChanged(7.0);
        QCOMPARE(model.currentIndex(), 1);
        model.tick();
        QCOMPARE(jump.size(), 1);
        QCOMPARE(jump.at(0).at(0).toInt(), 1);
        QCOMPARE(animate.last().at(0).toInt(), 2);
        QCOMPARE(model.page(), 1.0);

        // Page 3 of 3 is not past the end: no jump.
        model.onPageChanged(3.0);
        model.tick();
        QCOMPARE(jump.size(), 1);
        QCOMPARE(animate.last().at(0).toInt(), 4);
    }

    void onePictureOrNone()
    {
        setIdleContext(urls(1));
        WidgetIdleModel one;
        QSignalSpy animate(&one, &WidgetIdleModel::animateRequested);
        one.tick();
        QCOMPARE(animate.size(), 1);
        QCOMPARE(animate.at(0).at(0).toInt(), 1);
        one.onPageChanged(1.0);
        QCOMPARE(one.currentIndex(), 0);

        setIdleContext({});
        WidgetIdleModel none;
        QSignalSpy noneAnimate(&none, &WidgetIdleModel::animateRequested);
        none.tick();
        QCOMPARE(noneAnimate.size(), 0);
    }

    void pageKeptModuloTheCurrentCount()
    {
        setIdleContext(urls(5));
        WidgetIdleModel model;
        model.onPageChanged(4.0);
        QCOMPARE(model.currentIndex(), 4);
        // A new set of pictures does not reset the page.
        setIdleContext(urls(3));
        model.rebuild();
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.currentIndex(), 1);
    }

    // The view stays on screen while the terminal sends a new list: it takes the list at once,
    // both ways, and a context with the same pictures changes nothing.
    void newPictureListWhileShown()
    {
        setIdleContext(urls(1));
        WidgetIdleModel model;
        QSignalSpy changed(&model, &WidgetIdleModel::changed);
        QSignalSpy animate(&model, &WidgetIdleModel::animateRequested);
        QCOMPARE(model.count(), 1);

        setIdleContext(urls(7));
        QCOMPARE(model.count(), 7);
        QCOMPARE(model.images(), urls(7));
        QCOMPARE(changed.size(), 1);
        model.onPageChanged(3.0);
        QCOMPARE(model.currentIndex(), 3);
        model.tick();
        QCOMPARE(animate.last().at(0).toInt(), 4);

        setIdleContext(urls(7));
        QCOMPARE(changed.size(), 1);

        // Back to one: no longer cycling through six that are gone.
        setIdleContext(urls(1));
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.images(), urls(1));
        QCOMPARE(model.currentIndex(), 0);
        model.onPageChanged(4.0);
        QCOMPARE(model.currentIndex(), 0);
        // A tick reads the list too: after 7 pages with one picture it jumps back, then moves on.
        QSignalSpy jump(&model, &WidgetIdleModel::jumpRequested);
        model.onPageChanged(7.0);
        model.tick();
        QCOMPARE(jump.size(), 1);
        QCOMPARE(jump.last().at(0).toInt(), 0);
        QCOMPARE(animate.last().at(0).toInt(), 1);
    }

    void failedPicturesDropOutOnce()
    {
        const QStringList images = urls(4);
        setIdleContext(images);
        WidgetIdleModel model;
        QSignalSpy gone(&model, &WidgetIdleModel::picturesGone);

        // From the image itself: recorded, rebuilt after a zero-length delay.
        model.onImageBuildFailed(images[1], QStringLiteral("broken"));
        QCOMPARE(model.count(), 4);
        QTRY_COMPARE(model.count(), 3);
        QVERIFY(!model.images().contains(images[1]));
        QCOMPARE(linesWith(QStringLiteral("errorWidget ") + images[1]), 1);
        // Again: logged, not recorded twice.
        model.onImageBuildFailed(images[1], QStringLiteral("broken"));
        QCOMPARE(di<ServiceAppContext>().failedImageUrls().count(images[1]), 1);
        QCOMPARE(linesWith(QStringLiteral("errorWidget ") + images[1]), 2);

        // From the loading: rebuilt at once.
        model.onImageShowFailed(images[0], QStringLiteral("404"));
        QCOMPARE(model.count(), 2);
        QCOMPARE(linesWith(QStringLiteral("Failed show ") + images[0]), 1);
        QCOMPARE(gone.size(), 0);

        model.onImageShowFailed(images[2], QStringLiteral("404"));
        model.onImageShowFailed(images[3], QStringLiteral("404"));
        QCOMPARE(model.count(), 0);
        QCOMPARE(gone.size(), 1);
        QCOMPARE(di<ServiceAppContext>().failedImageUrls().size(), 4);
    }

    void disposedViewIgnoresLateFailures()
    {
        const QStringList images = urls(2);
        setIdleContext(images);
        WidgetIdleModel model;
        model.dispose();
        QVERIFY(!model.isTimerActive());
        model.onImageShowFailed(images[0], QStringLiteral("late"));
        QVERIFY(di<ServiceAppContext>().failedImageUrls().isEmpty());
        QSignalSpy animate(&model, &WidgetIdleModel::animateRequested);
        model.tick();
        QCOMPARE(animate.size(), 0);
    }

    // The real view against a loopback picture server: garbage and missing pictures drop out,
    // a hanging one holds nothing up, the show advances and the indicator follows.
    void viewWithBadAddresses()
    {
        FakeHttpServer server;
        QVERIFY(server.start());
        const QColor colours[] = { Qt::red, Qt::green, Qt::blue };
        QStringList images;
        for (int i = 0; i < 3; ++i) {
            const QString path = QStringLiteral("/good-%1.png").arg(i);
            FakeReply reply;
            reply.body = png(colours[i]);
            reply.contentType = "image/png";
            server.on("GET", path, reply);
            images << server.url(path).toString();
        }
        FakeReply garbage;
        garbage.body = QByteArray(5000, '\x7f');
        garbage.contentType = "image/png";
        server.on("GET", QStringLiteral("/garbage.png"), garbage);
        FakeReply hang;
        hang.body = png(Qt::yellow);
        hang.contentType = "image/png";
        hang.delayMs = 120000;
        server.on("GET", QStringLiteral("/hang.png"), hang);
        const QString garbageUrl = server.url(QStringLiteral("/garbage.png")).toString();
        const QString missingUrl = server.url(QStringLiteral("/missing.png")).toString();
        const QString hangUrl = server.url(QStringLiteral("/hang.png")).toString();
        QStringList all = images;
        all.insert(1, garbageUrl);
        all << missingUrl << hangUrl;
        setIdleContext(all);

        Window window(QSize(1024, 768));
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1024, 768), 1);
        QElapsedTimer shown;
        shown.start();
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        QQuickItem *idle = window.find("widgetIdle");
        QVERIFY(idle);
        auto *model = idle->property("viewModel").value<WidgetIdleModel *>();
        QVERIFY(model);
        // The show holds still while the pictures fail.
        model->setTimerInterval(3600 * 1000);
        model->startAutoScroll();
        QTRY_COMPARE_WITH_TIMEOUT(model->count(), 4, 10000);
        const QStringList failed = di<ServiceAppContext>().failedImageUrls();
        QVERIFY(failed.contains(garbageUrl));
        QVERIFY(failed.contains(missingUrl));
        QVERIFY(!failed.contains(hangUrl));
        QQuickItem *indicator = window.find("idleIndicator");
        QCOMPARE(window.findAll("sliderDot").size() + window.findAll("sliderDotCurrent").size(), 4);
        // The first picture stays its 6 seconds (a machine slow enough to take longer to
        // get here has moved on already, which tells nothing).
        if (shown.elapsed() < WidgetIdleModel::kIntervalMs)
            QCOMPARE(indicator->property("current").toInt(), 0);

        // The show goes on (a short interval stands for the 6 seconds).
        model->setTimerInterval(600);
        model->startAutoScroll();
        QTRY_COMPARE(indicator->property("current").toInt(), 1);
        QTRY_COMPARE(indicator->property("current").toInt(), 2);
        // Raised by 20 above the bottom.
        QCOMPARE(indicator->mapToScene(QPointF(0, indicator->height())).y(), 768.0 - 20.0);

        // Every picture failing: back to the order layout.
        setIdleContext({ garbageUrl, missingUrl });
        QTRY_VERIFY(window.find("homeOrderLayout"));
        QTRY_VERIFY(!window.find("widgetIdle")); // its loader releases it on a later pass
    }

    // Pages are made for the view as laid out: none while it has no width (zero-wide pages
    // would be made by the thousand, each fetching its picture), then the page on screen and
    // at most the next one.
    void pagesWaitForTheViewsWidth()
    {
        setIdleContext(urls(3));
        Window window(QSize(1024, 768));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\n"
                            "Item { WidgetIdle { width: 0; height: 0 } }\n"));
        QQuickItem *idle = window.find("widgetIdle");
        QVERIFY(idle);
        QCOMPARE(window.findAll("idlePicture").size(), 0);

        idle->setSize(QSizeF(1024, 768));
        QTRY_VERIFY(!window.findAll("idlePicture").isEmpty());
        const QList<QQuickItem *> pages = window.findAll("idlePicture");
        QVERIFY2(pages.size() <= 2, qPrintable(QString::number(pages.size())));
        for (const QQuickItem *page : pages)
            QCOMPARE(page->width(), 1024.0);
    }

    void allPicturesFailingShowsTheOrderLayout()
    {
        FakeHttpServer server;
        QVERIFY(server.start());
        // Slow failures: the idle view is on screen before they arrive.
        server.setDelay(500);
        setIdleContext({ server.url(QStringLiteral("/a.png")).toString(),
                         server.url(QStringLiteral("/b.png")).toString() });
        Window window(QSize(1024, 768));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        QVERIFY(window.find("widgetIdle"));
        QTRY_VERIFY_WITH_TIMEOUT(window.find("homeOrderLayout"), 10000);
        QTRY_VERIFY(!window.find("widgetIdle")); // its loader releases it on a later pass
        QCOMPARE(di<ServiceAppContext>().failedImageUrls().size(), 2);
    }
};

GS_TEST_MAIN(TestWidgetIdle)
#include "tst_WidgetIdle.moc"
