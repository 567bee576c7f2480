#include "DialogNavigator.h"
#include "GsQmlPlugins.h"
#include "HomeViewModel.h"
#include "KitTestEnv.h"
#include "TestMain.h"
#include "ToolsNavigator.h"
#include "ToolsProgressIndicator.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>

// The root window: pages and dialog routes share the navigator (a pop closes the top dialog
// first), the overlays lie above the dialogs in their order, and Escape is the back action.
class TestAppRoot : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

private slots:
    void init()
    {
        KitTestEnv::setUp();
        // An unpaired home screen would open the connection dialog; these tests want none.
        HomeViewModel::setStepsOverride([] {
            HomeViewModel::Steps steps;
            steps.hasPayload = [] {
                return false;
            };
            return steps;
        });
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
        HomeViewModel::setStepsOverride({});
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
};

GS_TEST_MAIN(TestAppRoot)
#include "tst_AppRoot.moc"
