#include "DialogNavigator.h"
#include "GsQmlPlugins.h"
#include "HomeViewModel.h"
#include "KitTestEnv.h"
#include "ServicePlumeDebug.h"
#include "TestMain.h"
#include "ToolsFigma.h"
#include "ToolsNavigator.h"
#include "ToolsProgressIndicator.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScopeGuard>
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

    // Every object of the window, through the visual and the object tree (loaded items are
    // only in the first).
    QList<QObject *> allObjects() const
    {
        QList<QObject *> found;
        QSet<QObject *> seen;
        QList<QObject *> pending { m_window->contentItem() };
        while (!pending.isEmpty()) {
            QObject *object = pending.takeFirst();
            if (!object || seen.contains(object))
                continue;
            seen.insert(object);
            found << object;
            pending += object->children();
            if (auto *item = qobject_cast<QQuickItem *>(object))
                for (QQuickItem *child : item->childItems())
                    pending << child;
        }
        return found;
    }

    // How many objects are named so, and how many are Qt Quick Controls (a control, a popup,
    // a page stack).
    int countNamed(const QString &name) const
    {
        int count = 0;
        for (QObject *object : allObjects())
            count += object->objectName() == name;
        return count;
    }
    int countControls() const
    {
        int count = 0;
        for (QObject *object : allObjects())
            count += object->inherits("QQuickControl") || object->inherits("QQuickPopup");
        return count;
    }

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
        // Debugging off: the dialog's icon is not even made.
        QCOMPARE(icon != nullptr, debugOn);
        if (!debugOn)
            return;
        QVERIFY(icon->isVisible());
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

    // The start makes only what the guest sees: no debug icon, no page stack (and so no Qt
    // Quick Controls at all), no design overlay tool. Each comes on its first use, alone, and
    // works.
    void toolsAreMadeOnFirstUse_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("made");
        QTest::newRow("debug icon") << "debug icon"
                                    << "debugOverlayIcon";
        QTest::newRow("debug page") << "debug page"
                                    << "pageStackView";
        QTest::newRow("design overlay tool") << "design overlay tool"
                                             << "figmaOverlay";
    }

    void toolsAreMadeOnFirstUse()
    {
        QFETCH(QString, tool);
        QFETCH(QString, made);
        m_window->resize(1024, 768);
        QTRY_COMPARE(named(QStringLiteral("dialogLayer"))->width(), 1024.0);
        const QStringList parts { QStringLiteral("debugOverlayIcon"),
                                  QStringLiteral("pageStackView"), QStringLiteral("figmaOverlay"),
                                  QStringLiteral("figmaPanel") };
        for (const QString &part : parts)
            QCOMPARE(countNamed(part), 0);
        QCOMPARE(countControls(), 0);
        QVERIFY(!m_window->inherits("QQuickApplicationWindow"));
        for (const QString &place :
             { QStringLiteral("pageStackPlace"), QStringLiteral("figmaOverlayPlace"),
               QStringLiteral("debugOverlayIconPlace") }) {
            auto *loader = named(place);
            QVERIFY2(loader, qPrintable(place));
            QCOMPARE(loader->property("status").toInt(), 0); // Loader.Null
        }
        QVERIFY(named(QStringLiteral("screenHome"))->isVisible());

        // What was used is there; nothing else came with it.
        const auto onlyThatMade = [&] {
            QVERIFY(countNamed(made) > 0);
            for (const QString &part : parts)
                if (part != made && !part.startsWith(made.left(5)))
                    QCOMPARE(countNamed(part), 0);
        };
        QTemporaryDir dir;
        if (tool == QLatin1String("debug icon")) {
            di<ServicePlumeDebug>().clearStartupLock();
            di<ServicePlumeDebug>().setDebugEnabled(true);
            QQuickItem *icon = named(QStringLiteral("debugOverlayIcon"));
            QVERIFY(icon && icon->isVisible());
            const QRectF box = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height()));
            QCOMPARE(box.right(), m_window->width() - 4.0);
            QCOMPARE(box.bottom(), m_window->height() - 4.0);
            onlyThatMade();
            if (QTest::currentTestFailed())
                return;
        } else if (tool == QLatin1String("debug page")) {
            const QString page = dir.filePath(QStringLiteral("DebugPage.qml"));
            QFile file(page);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                "import QtQuick\nRectangle { objectName: \"debugPage\"; color: \"gray\" }\n");
            file.close();
            QVERIFY(di<ToolsNavigator>().push(QUrl::fromLocalFile(page)));
            QCOMPARE(di<ToolsNavigator>().depth(), 2);
            QTRY_VERIFY(named(QStringLiteral("debugPage")));
            QTRY_COMPARE(named(QStringLiteral("debugPage"))->opacity(), 1.0);
            QCOMPARE(di<ToolsNavigator>().navigator()->property("currentName").toString(),
                     QStringLiteral("DebugPage"));
            onlyThatMade();
            if (QTest::currentTestFailed())
                return;
            // Back: the home screen alone again, the stack kept for the next page.
            di<ToolsNavigator>().pop();
            QCOMPARE(di<ToolsNavigator>().depth(), 1);
            QTRY_VERIFY(!named(QStringLiteral("debugPage")));
            QVERIFY(named(QStringLiteral("screenHome"))->isVisible());
            QVERIFY(di<ToolsNavigator>().push(QUrl::fromLocalFile(page)));
            QTRY_VERIFY(named(QStringLiteral("debugPage")));
        } else {
            const auto off = qScopeGuard([] { di<ToolsFigma>().setFigmaEnabled(false); });
            di<ToolsFigma>().setFigmaEnabled(true);
            QQuickItem *panel = named(QStringLiteral("figmaPanel"));
            QVERIFY(panel && panel->isVisible());
            onlyThatMade();
            if (QTest::currentTestFailed())
                return;
            // The app in its 390-pixel column above the panel.
            QQuickItem *holder = named(QStringLiteral("figmaAppHolder"));
            QCOMPARE(holder->width(), 390.0);
            QTRY_VERIFY(panel->height() > 0);
            QCOMPARE(named(QStringLiteral("figmaArea"))->height(),
                     m_window->height() - panel->height());
            QCOMPARE(panel->mapToScene(QPointF(0, 0)).y(), m_window->height() - panel->height());
            // Off: the tool goes and the app has the whole window again.
            di<ToolsFigma>().setFigmaEnabled(false);
            QTRY_COMPARE(countNamed(QStringLiteral("figmaOverlay")), 0);
            QCOMPARE(holder->width(), 1024.0);
            QCOMPARE(named(QStringLiteral("figmaArea"))->height(), 768.0);
        }
    }
};

GS_TEST_MAIN(TestAppRoot)
#include "tst_AppRoot.moc"
