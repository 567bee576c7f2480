/*
 * Checks how a window's size and pixel ratio become the width, height and font factors, and how a
 * change reaches those who depend on it. updateFromWindow() is the centre: it picks the wide or
 * the square design grid, computes the factors, logs them and notifies the listeners and the
 * object that QML binds to. Many tests call it directly with plain sizes, while others attach a
 * real window and let its resizing drive the update.
 */
#include "DisplayScale.h"
#include "Registry.h"
#include "ScreenTestSupport.h"
#include "ServiceDisplayScale.h"
#include "SupportDI.h"
#include "TestMain.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QWindow>
#include <cmath>

class TestServiceDisplayScale : public QObject
{
    Q_OBJECT

    static bool hasMessage(const QString &text)
    {
        const QStringList messages = ScreenTest::logMessages();
        // Compares the end of each message, so a prefix added by the logger does not matter.
        return std::any_of(messages.begin(), messages.end(),
                           [&](const QString &m) { return m.endsWith(text); });
    }

private slots:
    // Only the support services are registered. The scale service is built inside the tests, and
    // only the test of the static helpers puts it into the registry.
    void init() { setupSupportDI({}); }
    void cleanup() { Registry::instance().reset(); }

    void startsNeutral()
    {
        // Before any update the factors are 1, so sizes pass through unchanged on the wide 1024 by
        // 768 grid.
        ServiceDisplayScale scale;
        QCOMPARE(scale.widthFactor(), 1.0);
        QCOMPARE(scale.heightFactor(), 1.0);
        QCOMPARE(scale.fontFactor(), 1.0);
        QCOMPARE(scale.defaultSize(), QSizeF(1024, 768));
        QVERIFY(scale.isWideScreen());
    }

    void factors_data()
    {
        // The logical size is multiplied by the ratio to get pixels, and the grid grows by the
        // same ratio, so the ratio cancels out. For 1920x1080 at ratio 2 the width factor is 3840
        // / 2048 = 1.875 and the height factor 2160 / 1536 = 1.40625.
        QTest::addColumn<QSizeF>("logical");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSizeF>("grid");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("font");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1920x1080") << QSizeF(1920, 1080) << 1.0 << QSizeF(1024, 768) << 1.875
                                   << 1.40625 << 1.40625 << true;
        // The same window at ratio 2: twice the pixels on a doubled grid, the same factors.
        QTest::newRow("1920x1080 at ratio 2") << QSizeF(1920, 1080) << 2.0 << QSizeF(2048, 1536)
                                              << 1.875 << 1.40625 << 1.40625 << true;
        QTest::newRow("1920x1080 at ratio 1.5") << QSizeF(1920, 1080) << 1.5 << QSizeF(1536, 1152)
                                                << 1.875 << 1.40625 << 1.40625 << true;
        QTest::newRow("design size")
            << QSizeF(1024, 768) << 1.0 << QSizeF(1024, 768) << 1.0 << 1.0 << 1.0 << true;
        // An aspect ratio of 1 selects the square grid, so both factors are 1024 / 768.
        QTest::newRow("square 1024")
            << QSizeF(1024, 1024) << 1.0 << QSizeF(768, 768) << 1.3333333333333333
            << 1.3333333333333333 << 1.3333333333333333 << false;
        QTest::newRow("square 1024 at ratio 2")
            << QSizeF(1024, 1024) << 2.0 << QSizeF(1536, 1536) << 1.3333333333333333
            << 1.3333333333333333 << 1.3333333333333333 << false;
        // 7/6 is exactly as far from 4/3 as from 1: the wide grid wins the tie.
        QTest::newRow("ratio 7/6 tie") << QSizeF(1400, 1200) << 1.0 << QSizeF(1024, 768)
                                       << 1400.0 / 1024 << 1200.0 / 768 << 1400.0 / 1024 << true;
        // 1399 / 1200 is about 1.1658, just below 7/6, so the square grid is now the closer one.
        // The width is then divided by 768 and no longer by 1024, which makes the width factor
        // jump.
        QTest::newRow("just past the tie") << QSizeF(1399, 1200) << 1.0 << QSizeF(768, 768)
                                           << 1399.0 / 768 << 1200.0 / 768 << 1200.0 / 768 << false;
        // The font factor is the smaller of the two.
        QTest::newRow("portrait") << QSizeF(800, 1280) << 1.0 << QSizeF(768, 768) << 800.0 / 768
                                  << 1280.0 / 768 << 800.0 / 768 << false;
        // Factors may also fall below 1: 720 / 768 = 0.9375, and the font follows this smaller
        // one.
        QTest::newRow("very wide")
            << QSizeF(2560, 720) << 1.0 << QSizeF(1024, 768) << 2.5 << 0.9375 << 0.9375 << true;
    }
    void factors()
    {
        QFETCH(QSizeF, logical);
        QFETCH(double, ratio);
        QFETCH(QSizeF, grid);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, font);
        QFETCH(bool, wide);
        ServiceDisplayScale scale;
        scale.updateFromWindow(logical, ratio);
        QCOMPARE(scale.defaultSize(), grid);
        QCOMPARE(scale.widthFactor(), width);
        QCOMPARE(scale.heightFactor(), height);
        QCOMPARE(scale.fontFactor(), font);
        QCOMPARE(scale.isWideScreen(), wide);
        // The helpers multiply by the matching factor and do not round: with a width factor of
        // 1.875, scaleW(10) is 18.75.
        QCOMPARE(scale.scaleW(10), 10 * width);
        QCOMPARE(scale.scaleH(10), 10 * height);
        QCOMPARE(scale.scaleF(10), 10 * font);
    }

    // An empty window has no aspect ratio: the wide grid and zero factors, no crash.
    void emptyWindow()
    {
        ServiceDisplayScale scale;
        // Zero divided by zero gives no usable aspect ratio, so the choice of grid needs a fixed
        // answer. The factors are then simply 0 / 1024 and 0 / 768.
        scale.updateFromWindow(QSizeF(0, 0), 1.0);
        QCOMPARE(scale.defaultSize(), QSizeF(1024, 768));
        QCOMPARE(scale.widthFactor(), 0.0);
        QCOMPARE(scale.fontFactor(), 0.0);
        QVERIFY(scale.isWideScreen());
    }

    void logLines()
    {
        ServiceDisplayScale scale;
        // The log speaks of pixels and not of logical units: 1920 * 2 = 3840 wide and 1080 * 2 =
        // 2160 high. The first line names the height before the width.
        scale.updateFromWindow(QSizeF(1920, 1080), 2.0);
        QVERIFY(hasMessage(QStringLiteral("Display size h[2160.0] w[3840.0]")));
        QVERIFY(hasMessage(QStringLiteral("Default size Size(2048.0, 1536.0)")));
        QVERIFY(hasMessage(QStringLiteral("ScaleFactor in app w[1.875] h[1.40625] fs[1.40625]")));
    }

    void missingWindowKeepsFactors()
    {
        ServiceDisplayScale scale;
        // A real update comes first, so that the kept factor of 1.875 can be told from the neutral
        // 1. The spy is made after it and therefore counts only what init() sends.
        scale.updateFromWindow(QSizeF(1920, 1080), 1.0);
        QSignalSpy spy(&scale, &ServiceDisplayScale::scaleChanged);
        scale.init(nullptr);
        QVERIFY(hasMessage(QStringLiteral("Error init context is Null or not mounted")));
        QCOMPARE(scale.widthFactor(), 1.875);
        QCOMPARE(spy.count(), 0);
        // Nothing attached yet counts the same.
        ServiceDisplayScale fresh;
        fresh.init();
        QCOMPARE(fresh.widthFactor(), 1.0);
    }

    void listenersInOrderAndRemoved()
    {
        ServiceDisplayScale scale;
        QStringList calls;
        // The returned id is the only handle for removing this listener later.
        const auto first = scale.addListener([&] { calls << QStringLiteral("first"); });
        scale.addListener([&] {
            // Listeners see the new factors.
            calls << QStringLiteral("second %1").arg(scale.widthFactor());
        });
        // 2048 / 1024 gives the factor 2 that the second listener prints. Listeners run inside
        // this call, in the order they were added.
        scale.updateFromWindow(QSizeF(2048, 768), 1.0);
        QCOMPARE(calls, (QStringList { QStringLiteral("first"), QStringLiteral("second 2") }));

        calls.clear();
        scale.removeListener(first);
        scale.removeListener(first); // a second removal is harmless
        scale.updateFromWindow(QSizeF(1024, 768), 1.0);
        QCOMPARE(calls, QStringList { QStringLiteral("second 1") });
        QCOMPARE(scale.listenerCount(), 1);
    }

    // Changing the list while it is being called is an error; it is logged, a listener
    // removed meanwhile is not called, one added meanwhile waits for the next update.
    void listenersChangedDuringNotification()
    {
        ServiceDisplayScale scale;
        QStringList calls;
        // Declared before the first listener, which captures it by reference. It gets its real id
        // only when the second listener is added, still before the update that uses it.
        ServiceDisplayScale::ListenerId second = 0;
        scale.addListener([&] {
            calls << QStringLiteral("first");
            scale.removeListener(second);
            scale.addListener([&] { calls << QStringLiteral("added"); });
        });
        second = scale.addListener([&] { calls << QStringLiteral("second"); });
        // During this one update the first listener removes the second and adds a third. Neither
        // of those two runs, so only "first" is recorded.
        scale.updateFromWindow(QSizeF(1024, 768), 1.0);
        QCOMPARE(calls, QStringList { QStringLiteral("first") });
        QVERIFY(hasMessage(QStringLiteral("Список слушателей изменён во время оповещения")));
    }

    void numberExtensionsThroughTheRegistry()
    {
        // Without a registered service the numbers stay as written.
        QCOMPARE(ServiceDisplayScale::w(10), 10.0);
        // From here on the static helpers find a service and use its factors: 16 * 1.875 = 30 for
        // widths, and 16 * 1.40625 = 22.5 for heights and fonts.
        Registry::instance().registerLazySingleton<ServiceDisplayScale>(
            [] { return std::make_unique<ServiceDisplayScale>(); });
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1920, 1080), 1.0);
        QCOMPARE(ServiceDisplayScale::w(16), 30.0);
        QCOMPARE(ServiceDisplayScale::h(16), 22.5);
        QCOMPARE(ServiceDisplayScale::f(16), 22.5);
    }

    void followsTheWindow()
    {
        QWindow window;
        // Sized before it is attached, because attach() computes the factors at once from the
        // current size.
        window.resize(1024, 1024);
        ServiceDisplayScale scale;
        scale.attach(&window);
        // The grid is counted in pixels, so it is multiplied by the ratio of whatever screen the
        // test runs on. The factors below do not depend on that ratio.
        QCOMPARE(scale.defaultSize(), QSizeF(768, 768) * window.devicePixelRatio());
        QCOMPARE(scale.widthFactor(), 1024.0 / 768);

        QSignalSpy spy(&scale, &ServiceDisplayScale::scaleChanged);
        window.resize(2048, 1536);
        // The resize may reach the service only through the event loop, so the factor is polled.
        QTRY_COMPARE(scale.widthFactor(), 2.0);
        QCOMPARE(scale.heightFactor(), 2.0);
        QVERIFY(scale.isWideScreen());
        // Width and height change through separate signals of the window, so one resize may lead
        // to more than one update.
        QVERIFY(spy.count() >= 1);
    }

    void windowGoneKeepsFactors()
    {
        ServiceDisplayScale scale;
        {
            // The window is destroyed at the end of this block while still attached. The later
            // init() must notice that and treat it like a missing window, keeping the last
            // factors.
            QWindow window;
            window.resize(2048, 1536);
            scale.attach(&window);
            QCOMPARE(scale.widthFactor(), 2.0);
        }
        scale.init();
        QCOMPARE(scale.widthFactor(), 2.0);
        QVERIFY(hasMessage(QStringLiteral("Error init context is Null or not mounted")));
    }

    void qmlObjectNotifies()
    {
        ServiceDisplayScale scale;
        // Refers to the service, which is declared first and so outlives it.
        DisplayScale object(scale);
        QSignalSpy spy(&object, &DisplayScale::changed);
        scale.updateFromWindow(QSizeF(1024, 1024), 1.0);
        QCOMPARE(spy.count(), 1);
        // The revision goes up with the update. The helpers use the new factor at once: 3 * 1024 /
        // 768 = 4.
        QCOMPARE(object.revision(), 1);
        QCOMPARE(object.widthFactor(), 1024.0 / 768);
        QCOMPARE(object.fontFactor(), 1024.0 / 768);
        QVERIFY(!object.isWideScreen());
        QCOMPARE(object.defaultWidth(), 768.0);
        QCOMPARE(object.w(3), 4.0);
        QCOMPARE(object.h(3), 4.0);
        QCOMPARE(object.f(3), 4.0);
    }

    // A binding that reads a factor re-runs when the window changes.
    void qmlBindingsFollow()
    {
        ServiceDisplayScale scale;
        DisplayScale object(scale);
        QQmlEngine engine;
        // The engine does not own a context property. The object is declared before the engine, so
        // it is still there when the engine is destroyed.
        engine.rootContext()->setContextProperty(QStringLiteral("DisplayScale"), &object);
        QQmlComponent component(&engine);
        component.setData("import QtQml\n"
                          "QtObject {\n"
                          "  property real width: 100 * DisplayScale.widthFactor\n"
                          "  property bool wide: DisplayScale.isWideScreen\n"
                          "}\n",
                          QUrl());
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        QCOMPARE(item->property("width").toDouble(), 100.0);
        scale.updateFromWindow(QSizeF(1920, 1080), 1.0);
        // 100 * 1.875 = 187.5, read without running the event loop, so the change has to reach the
        // binding inside updateFromWindow().
        QCOMPARE(item->property("width").toDouble(), 187.5);
        QCOMPARE(item->property("wide").toBool(), true);
        scale.updateFromWindow(QSizeF(1024, 1024), 1.0);
        QCOMPARE(item->property("wide").toBool(), false);
    }
};

GS_TEST_MAIN(TestServiceDisplayScale)
#include "tst_ServiceDisplayScale.moc"
