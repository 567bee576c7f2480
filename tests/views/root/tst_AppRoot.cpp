#include "DialogNavigator.h"
#include "GsQmlPlugins.h"
#include "HomeViewModel.h"
#include "KitTestEnv.h"
#include "ServicePlumeDebug.h"
#include "TestMain.h"
#include "ToolsNavigator.h"
#include "ToolsProgressIndicator.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

// The root window: pages and dialog routes share the navigator (a pop closes the top dialog
// first), the overlays lie above the dialogs in their order, and Escape is the back action.
// Every dialog carries the debug icon, which leaves the dialog's own presses alone.
class TestAppRoot : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    // The debug icon of the top dialog (the home screen has one of its own).
    QQuickItem *dialogIcon() const
    {
        for (auto *icon : m_window->findChildren<QQuickItem *>(QStringLiteral("debugOverlayIcon")))
            for (QQuickItem *up = icon->parentItem(); up; up = up->parentItem())
                if (up->objectName() == QLatin1String("dialogRouteOverlay"))
                    return icon;
        return nullptr;
    }

    QQuickItem *named(const QString &name) const { return m_window->findChild<QQuickItem *>(name); }

    void click(QQuickItem *item, QPointF local)
    {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, item->mapToScene(local).toPoint());
    }

    // The window at a real size (it has none of its own offscreen) and debugging on or off.
    void setDebug(bool on)
    {
        m_window->resize(1024, 768);
        QTRY_COMPARE(named(QStringLiteral("dialogLayer"))->width(), 1024.0);
        di<ServicePlumeDebug>().clearStartupLock();
        di<ServicePlumeDebug>().setDebugEnabled(on);
    }

private slots:
    void init()
    {
        KitTestEnv::setUp();
        Registry::instance().registerLazySingleton<ServicePlumeDebug>(
            [] { return std::make_unique<ServicePlumeDebug>(); });
        // An unpaired home screen would open the connection dialog; these tests want none.
        HomeViewModel::setDialogsOverride([] { return HomeViewModel::Dialogs(); });
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/GuestScreen/Root/AppRoot.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        di<ToolsNavigator>().setNavigator(
            m_window->findChild<QObject *>(QStringLiteral("navigator")));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        m_engine.reset();
        m_window = nullptr;
        HomeViewModel::setDialogsOverride({});
        KitTestEnv::tearDown();
    }

    void overlaysLieAboveDialogsInOrder()
    {
        auto *navigator = m_window->findChild<QQuickItem *>(QStringLiteral("navigator"));
        auto *layer = m_window->findChild<QQuickItem *>(QStringLiteral("dialogLayer"));
        auto *toast = m_window->findChild<QQuickItem *>(QStringLiteral("toast"));
        auto *overlay = m_window->findChild<QQuickItem *>(QStringLiteral("progressOverlay"));
        QVERIFY(navigator && layer && toast && overlay);
        // The dialogs are the navigator's top routes; the toast is above them, inside the design
        // overlay tool that wraps both, and the progress overlay is above everything.
        QCOMPARE(layer->parentItem(), navigator);
        QCOMPARE(toast->parentItem(), navigator->parentItem());
        const QList<QQuickItem *> siblings = navigator->parentItem()->childItems();
        QVERIFY(toast->z() > navigator->z()
                || (toast->z() == navigator->z()
                    && siblings.indexOf(navigator) < siblings.indexOf(toast)));
        QQuickItem *wrapper = navigator;
        while (wrapper->parentItem() && wrapper->parentItem() != overlay->parentItem())
            wrapper = wrapper->parentItem();
        QCOMPARE(wrapper->parentItem(), overlay->parentItem());
        const QList<QQuickItem *> top = overlay->parentItem()->childItems();
        QVERIFY(top.indexOf(wrapper) < top.indexOf(overlay));
        QVERIFY(di<DialogNavigator>().hasContext());
    }

    void popClosesTheTopDialogBeforePages()
    {
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("TestPage.qml"));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nItem {}\n");
        file.close();

        ToolsNavigator &navigator = di<ToolsNavigator>();
        QVERIFY(navigator.push(QUrl::fromLocalFile(page)));
        QVariant result = QStringLiteral("unset");
        di<DialogNavigator>().showAlert({ { QStringLiteral("title"), QStringLiteral("x") } }, false,
                                        [&](const QVariant &r) { result = r; });
        QCOMPARE(navigator.depth(), 3);
        QCOMPARE(navigator.navigator()->property("currentName").toString(),
                 QStringLiteral("alert"));
        navigator.pop(); // a pop closes even a non-cancelable dialog, with no result
        QVERIFY(!result.isValid());
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.navigator()->property("currentName").toString(),
                 QStringLiteral("TestPage"));
        navigator.clearBackStack();
        QCOMPARE(navigator.depth(), 1);
    }

    void escapeIsTheBackAction()
    {
        DialogNavigator &dialogs = di<DialogNavigator>();
        dialogs.showAlert({ { QStringLiteral("title"), QStringLiteral("x") } }, true);
        // The overlay, when shown, takes the back action first and cancels the oldest request.
        bool cancelled = false;
        const QString key = di<ToolsProgressIndicator>().show(true, [&] { cancelled = true; });
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(cancelled);
        QCOMPARE(dialogs.depth(), 1);
        QTRY_VERIFY(!di<ToolsProgressIndicator>().isShown());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QCOMPARE(dialogs.depth(), 0);
        Q_UNUSED(key);
    }

    void dialogCarriesTheDebugIcon_data()
    {
        QTest::addColumn<bool>("debugOn");
        QTest::newRow("debug on") << true;
        QTest::newRow("debug off") << false;
    }

    void dialogCarriesTheDebugIcon()
    {
        QFETCH(bool, debugOn);
        setDebug(debugOn);
        DialogNavigator &dialogs = di<DialogNavigator>();
        QCOMPARE(dialogIcon(), nullptr);
        dialogs.showAlert({ { QStringLiteral("title"), QStringLiteral("x") } }, true);
        QQuickItem *icon = dialogIcon();
        QVERIFY(icon);
        QCOMPARE(icon->isVisible(), debugOn);
        if (!debugOn)
            return;
        // In the window's bottom-right corner, over the barrier.
        const QRectF box = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height()));
        QCOMPARE(box.right(), m_window->width() - 4.0);
        QCOMPARE(box.bottom(), m_window->height() - 4.0);
        // A dialog has no debug data: a tap opens nothing, and neither the barrier below (the
        // dialog can be cancelled) nor the home screen's icon under the dialog takes it.
        const QPointF at = icon->mapToScene(QPointF(icon->width() / 2, icon->height() / 2));
        const int depth = di<ToolsNavigator>().depth();
        QCOMPARE(depth, 2);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at.toPoint());
        QCOMPARE(di<ToolsNavigator>().depth(), depth);
        QCOMPARE(dialogs.depth(), 1);
        // The same tap with the dialog gone reaches the home screen's icon (its data).
        dialogs.closeAll();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at.toPoint());
        QCOMPARE(di<ToolsNavigator>().depth(), 2);
        QCOMPARE(di<ToolsNavigator>().navigator()->property("currentName").toString(),
                 QStringLiteral("ScreenDebugData"));
    }

    // The overlay covers the whole route but takes no press outside its icon: the alert's
    // button, its close icon and the barrier of a cancelable dialog work under it.
    void dialogPressesPassUnderTheDebugOverlay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QVariant>("result");
        QTest::newRow("button") << "alertPrimaryButton" << QVariant(QStringLiteral("button"));
        QTest::newRow("close icon") << "dialogCloseIcon" << QVariant(true);
        QTest::newRow("barrier") << "dialogBarrier" << QVariant(true);
    }

    void dialogPressesPassUnderTheDebugOverlay()
    {
        QFETCH(QString, target);
        QFETCH(QVariant, result);
        setDebug(true);
        DialogNavigator &dialogs = di<DialogNavigator>();
        QVariant closedWith = QStringLiteral("unset");
        dialogs.showAlert({ { QStringLiteral("title"), QStringLiteral("x") },
                            { QStringLiteral("buttonTapResult"), QStringLiteral("button") } },
                          true, [&closedWith](const QVariant &r) { closedWith = r; });
        QVERIFY(dialogIcon() && dialogIcon()->isVisible());
        auto *overlay = named(QStringLiteral("dialogRouteOverlay"));
        QQuickItem *item = named(target);
        QVERIFY(overlay && item);
        // The press lands inside the overlay's area, away from its icon.
        const QPointF local = target == QLatin1String("dialogBarrier")
            ? QPointF(10, 10)
            : QPointF(item->width() / 2, item->height() / 2);
        QVERIFY(overlay->contains(overlay->mapFromItem(item, local)));
        QVERIFY(!dialogIcon()->contains(dialogIcon()->mapFromItem(item, local)));
        QTRY_COMPARE(named(QStringLiteral("dialogFrame"))->parentItem()->opacity(), 1.0);
        click(item, local);
        QTRY_COMPARE(dialogs.depth(), 0);
        QCOMPARE(closedWith, result);
    }

    // A long press on a dialog's icon asks for the PIN and opens the debug screen as a route
    // above that dialog; going back returns to the dialog, which stays open.
    void dialogIconOpensTheDebugScreenAboveTheDialog()
    {
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("DebugPage.qml"));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nRectangle { objectName: \"debugPage\"; color: \"gray\" }\n");
        file.close();

        setDebug(true);
        int asked = 0;
        di<ServicePlumeDebug>().setPinCheck([&asked](std::function<void(bool)> done) {
            ++asked;
            done(true);
        });
        di<ServicePlumeDebug>().setScreenOpener(
            [page] { di<ToolsNavigator>().push(QUrl::fromLocalFile(page)); });
        DialogNavigator &dialogs = di<DialogNavigator>();
        dialogs.showAlert({ { QStringLiteral("title"), QStringLiteral("x") } }, false);
        QQuickItem *icon = dialogIcon();
        QVERIFY(icon && icon->isVisible());
        QObject *navigator = di<ToolsNavigator>().navigator();
        auto *pages = named(QStringLiteral("pageStack"));
        auto *layer = named(QStringLiteral("dialogLayer"));
        auto *home = named(QStringLiteral("screenHome"));
        QVERIFY(pages && layer && home);
        QCOMPARE(pages->parentItem(), layer->parentItem());
        QVERIFY(pages->z() <= layer->z());

        const QPoint at = icon->mapToScene(QPointF(20, 20)).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, at);
        QTRY_COMPARE(asked, 1);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, at);
        QTRY_VERIFY(named(QStringLiteral("debugPage")));
        QCOMPARE(navigator->property("currentName").toString(), QStringLiteral("DebugPage"));
        QVERIFY(pages->z() > layer->z());
        // The home screen under the dialog is not drawn over it meanwhile.
        QTRY_VERIFY(!home->isVisible());
        QCOMPARE(dialogs.depth(), 1);

        // Back: the page goes (even over a dialog that cannot be cancelled), the dialog stays.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("debugPage")));
        QCOMPARE(dialogs.depth(), 1);
        QCOMPARE(navigator->property("currentName").toString(), QStringLiteral("alert"));
        QVERIFY(pages->z() <= layer->z());
        QTRY_VERIFY(home->isVisible());

        // A dialog opened later lies above the page again.
        QVERIFY(di<ToolsNavigator>().push(QUrl::fromLocalFile(page)));
        QTRY_VERIFY(named(QStringLiteral("debugPage")));
        QVERIFY(pages->z() > layer->z());
        dialogs.showAlert({ { QStringLiteral("title"), QStringLiteral("y") } }, true);
        QVERIFY(pages->z() <= layer->z());
        QCOMPARE(navigator->property("currentName").toString(), QStringLiteral("alert"));
        di<ToolsNavigator>().pop();
        QCOMPARE(dialogs.depth(), 1);
        QVERIFY(pages->z() > layer->z());
        QCOMPARE(navigator->property("currentName").toString(), QStringLiteral("DebugPage"));
    }
};

GS_TEST_MAIN(TestAppRoot)
#include "tst_AppRoot.moc"
