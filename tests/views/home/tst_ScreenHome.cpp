/*
 * Loads ScreenHome into a real window and checks which items exist, which are visible and how wide
 * they are. A test first calls load(), then pushes an AppContext through ServiceAppContext and
 * looks items up by object name. init() replaces the connection dialog with a counter, so the
 * start-up sequence can be observed without opening anything. QTRY_ checks wait for the scene to
 * catch up, while plain checks demand the result at once.
 */
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "TestMain.h"

#include <QQuickItem>
#include <QSignalSpy>

using namespace HomeTestEnv;

// The home screen drawn in a real window: the item tree for each kind of context, the panel
// widths on both grids, the double tap, and the connection sequence after the first frame.
class TestScreenHome : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window> m_window;
    int m_connectDialogs = 0;

    QQuickItem *load(QSize size = QSize(1024, 768))
    {
        // The display scale gets the window's size before the QML is loaded, so the screen is
        // built with the scale of this size.
        m_window = std::make_unique<Window>(size);
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
        return m_window->load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n");
    }

    // Present means the item exists, visible or not. shown() also needs isVisible(), which is
    // false under a hidden parent, so !shown() passes for a missing item too.
    bool present(const QString &name) const { return m_window->find(name) != nullptr; }
    bool shown(const QString &name) const
    {
        QQuickItem *item = m_window->find(name);
        return item && item->isVisible();
    }

private slots:
    void init()
    {
        HomeTestEnv::setUp();
        AppTranslates::setUpperCaseSource([] { return false; });
        m_connectDialogs = 0;
        // Without a payload (HomeTestEnv's sequence) the screen is asked for the dialog.
        HomeViewModel::setDialogsOverride([this] {
            HomeViewModel::Dialogs dialogs;
            dialogs.openConnectDialog = [this] {
                ++m_connectDialogs;
            };
            return dialogs;
        });
    }
    void cleanup()
    {
        // The window and its items go first, before the environment they were loaded in is torn
        // down.
        m_window.reset();
        HomeTestEnv::tearDown();
    }

    void beforeAnyContext()
    {
        QVERIFY(load());
        QVERIFY(present("homeOrderLayout"));
        QVERIFY(!present("widgetIdle"));
        QVERIFY(present("widgetAnonym"));
        QVERIFY(!present("widgetClient"));
        QVERIFY(!shown("widgetPromoBar"));
        QVERIFY(!shown("dialogPayment"));
        QVERIFY(shown("widgetOrder"));
        QCOMPARE(m_window->find("orderTitle")->property("text").toString(),
                 QStringLiteral("Заказ"));
        // After the first frame the sequence starts and, without a payload, asks for the
        // connection dialog once.
        QTRY_COMPARE(m_connectDialogs, 1);
        // Later frames do not start it again.
        QSignalSpy frames(m_window->view(), &QQuickWindow::frameSwapped);
        // An unchanged scene may draw no frame by itself, so each wait() is preceded by a request
        // for one.
        m_window->view()->update();
        QVERIFY(frames.wait());
        m_window->view()->update();
        QVERIFY(frames.wait());
        QCOMPARE(m_connectDialogs, 1);
    }

    void viewFollowsTheContext()
    {
        QVERIFY(load());
        AppContext context = orderContext(3);
        // The order has three lines, yet an unset orderOpened is enough to show the idle view
        // instead of the order layout.
        context.orderOpened = std::nullopt;
        context.greetingPromoImages << QStringLiteral("https://127.0.0.1/hello.png");
        context.currentIikoScreen = QStringLiteral("OrderPayScreen"); // idle still wins
        di<ServiceAppContext>().setContext(context);
        QTRY_VERIFY(present("widgetIdle"));
        QTRY_VERIFY(!present("homeOrderLayout"));
        QVERIFY(!present("dialogPayment"));

        context.orderOpened = true;
        di<ServiceAppContext>().setContext(context);
        QTRY_VERIFY(present("homeOrderLayout"));
        QTRY_VERIFY(!present("widgetIdle"));
        QVERIFY(shown("dialogPayment"));
        QCOMPARE(m_window->find("dialogPayment")->property("paid").toBool(), false);

        // The pay screen no longer holds the dialog open here: the Closed status alone does, and
        // it turns paid to true.
        context.currentIikoScreen = QStringLiteral("OrderEditScreen");
        context.order->status = QStringLiteral("Closed");
        context.order->client = Client();
        di<ServiceAppContext>().setContext(context);
        QVERIFY(shown("dialogPayment"));
        QCOMPARE(m_window->find("dialogPayment")->property("paid").toBool(), true);
        QVERIFY(present("widgetClient"));

        // With neither the pay screen nor the Closed status left, the dialog must be hidden as
        // soon as setContext() returns.
        context.order->status = QStringLiteral("New");
        di<ServiceAppContext>().setContext(context);
        QVERIFY(!shown("dialogPayment"));
    }

    void panelWidths_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("left");
        QTest::newRow("1024x768") << QSize(1024, 768) << 540.0;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 1013.0; // round(1920 * 540 / 1024)
        // The square window uses the other grid: half the width, 384, where the 540 / 1024 share
        // would give 405.
        QTest::newRow("768x768") << QSize(768, 768) << 384.0;
    }
    void panelWidths()
    {
        QFETCH(QSize, size);
        QFETCH(double, left);
        QVERIFY(load(size));
        QQuickItem *panel = m_window->find("homeLeftPanel");
        QVERIFY(panel);
        QCOMPARE(panel->width(), left);
        QCOMPARE(m_window->find("widgetOrder")->width(), size.width() - left);
    }

    void doubleTapShowsTheServiceButtons()
    {
        QVERIFY(load());
        QQuickItem *buttons = m_window->find("orderServiceButtons");
        QVERIFY(!buttons->isVisible());
        // At the default width of 1024 the left panel takes 540, so x = 700 falls in the order
        // area.
        const QPoint point(700, 400);
        QTest::mouseDClick(m_window->view(), Qt::LeftButton, {}, point);
        QTRY_VERIFY(buttons->isVisible());
        QVERIFY(shown("orderSettingsButton"));
        QVERIFY(shown("orderDebugButton"));
    }
};

GS_TEST_MAIN(TestScreenHome)
#include "tst_ScreenHome.moc"
