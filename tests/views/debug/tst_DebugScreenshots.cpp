/*
 * Draws the debug screen, the log viewer and the home screen's data viewer in windows, saves their
 * pictures as PNG files and checks a few pixels of them. A test first sets its preset or services
 * where it needs them, then loads its QML, drives the model behind the view and gives the event
 * loop a short turn before it grabs the window. init() has to register the services before a test
 * asks di<>() for one, and cleanup() takes them down again.
 */
#include "DebugDataModel.h"
#include "DebugTestEnv.h"
#include "GsQmlPlugins.h"
#include "ScreenLogsModel.h"
#include "ServiceAppContext.h"
#include "ServiceDisplayScale.h"
#include "TestMain.h"
#include "ToolsStorage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QTest>

namespace {
// Saves the window's picture under artifacts/debug for people to look at.
QImage grabAndSave(QmlTestWindow &window, const QString &name)
{
    const QImage image = window.view()->grabWindow();
    // The path is relative, so the pictures land under the working directory; mkpath() also
    // succeeds when the folder is already there.
    QDir().mkpath(QStringLiteral("artifacts/debug"));
    image.save(QStringLiteral("artifacts/debug/") + name + QStringLiteral(".png"));
    return image;
}

// Takes every second pixel in both directions, a quarter of the picture: 1024 x 1500 gives 512 x
// 750 = 384000 samples. A limit of 1000 therefore stands for about 4000 red pixels on the screen.
int countPixels(const QImage &image, const std::function<bool(QColor)> &test)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (test(image.pixelColor(x, y)))
                ++count;
    return count;
}

// Pure red passes, while an edge blended half and half with the dark grey page, about (144, 16,
// 16), doesn't count.
bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
} // namespace

class TestDebugScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Removed before the services exist, so that none of them starts from settings an earlier
        // test stored.
        QFile::remove(ToolsStorage::defaultFilePath());
        DebugTestEnv::setUp();
    }
    void cleanup() { DebugTestEnv::tearDown(); }

    void debugScreen()
    {
        HomeTestEnv::setPreset(QStringLiteral("classic"));
        QmlTestWindow window(QSize(1024, 1500));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Debug\nScreenDebug {}\n"));
        QTest::qWait(100);
        const QImage image = grabAndSave(window, QStringLiteral("screen-debug"));
        // The dark grey page, the red "Логи" button and the red "Default" choices.
        QCOMPARE(image.pixelColor(1000, 5), QColor(0x21, 0x21, 0x21));
        QVERIFY(countPixels(image, isRed) > 1000);
    }

    void logViewerWithSearch()
    {
        // One arg() call fills both marks. The seconds run from 10 to 39, so they keep two digits
        // and stay valid.
        const QString stamp = QStringLiteral("2024-05-01 10:00:%1.123456 [%2] ");
        QStringList lines;
        for (int i = 0; i < 30; ++i) {
            const QString at = QString::number(10 + i);
            lines << stamp.arg(at, "I") + "ToolsStorage getBool[ServiceDebug.keySlowRequests]";
            lines << stamp.arg(at, "I")
                    + R"(Request => [POST http://127.0.0.1:8765/terminals/connect] headers[{content-type: application/json}] data[{"terminal_id": "T-1"}])";
            lines << stamp.arg(at, i % 5 == 0 ? "E" : "I")
                    + QStringLiteral(
                          R"(Request <= [POST http://127.0.0.1:8765/terminals/connect] code[%1] headers[{content-type: application/json}] data[{"result": "ok"}])")
                          .arg(i % 5 == 0 ? 404 : 200);
            lines << stamp.arg(at, "W") + "[ServiceRabbit.onMessage] Сообщение пропущено: terminal";
        }
        QmlTestWindow window;
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Debug\nScreenLogs { filters: "
                            "[\"Request\", \"ToolsStorage\", \"\"] }\n"));
        auto *model = window.root()->property("logsModel").value<ScreenLogsModel *>();
        model->loadLines(lines, {}, 500);
        // Excludes "ToolsStorage" and puts "Request", included at start, back to neutral. That
        // leaves 90 of the 120 loaded lines, and the search then keeps the 60 whose address has
        // "terminals"; the warning has just "terminal".
        model->longPressChip(1);
        window.find<QQuickItem>(QStringLiteral("logsSearch"))
            ->setProperty("text", QStringLiteral("terminals"));
        QCOMPARE(model->search(), QStringLiteral("terminals"));
        QCOMPARE(model->shownCount(), 60);
        model->toggle(1);
        QTest::qWait(100);
        QVERIFY(!window.findAll<QQuickItem>(QStringLiteral("highlight")).isEmpty());
        const QImage image = grabAndSave(window, QStringLiteral("screen-logs-search"));
        QCOMPARE(image.pixelColor(1000, 760), QColor(Qt::black));
        QVERIFY(countPixels(image, isRed) > 100);
    }

    void dataViewerOfTheHomeScreen()
    {
        HomeTestEnv::setPreset(QStringLiteral("modern"), QStringLiteral("dark"));
        di<ServiceAppContext>().setContext(HomeTestEnv::orderContext(2));
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1024, 768), 1);
        // Debugging has to be on before the home screen loads, or the missing icon checked below
        // would prove nothing.
        DebugTestEnv::unlockDebug();
        QmlTestWindow window;
        QVERIFY(window.load(DebugTestEnv::stackQml("import GuestScreen.Home\n", "ScreenHome {}")));
        // Needs the loaded window, because the navigator item is looked up in it; the page opened
        // by the tap goes onto that item's stack.
        DebugTestEnv::registerNavigator(window);
        // The home screen turns debugging off as it starts: no icon is left.
        QTRY_COMPARE(window.find<QQuickItem>(QStringLiteral("debugOverlayIcon")), nullptr);
        QVERIFY(!di<ServicePlumeDebug>().isDebugEnabled());
        di<ServicePlumeDebug>().setDebugEnabled(true);
        QQuickItem *icon = window.find<QQuickItem>(QStringLiteral("debugOverlayIcon"));
        QVERIFY(icon && icon->isVisible());
        grabAndSave(window, QStringLiteral("home-with-debug-icon"));
        window.click(icon);
        QQuickItem *screen = nullptr;
        // The assignment runs again on each try, so `screen` holds the page once it exists.
        QTRY_VERIFY((screen = window.find<QQuickItem>(QStringLiteral("screenDebugData"))));
        auto *tree = screen->property("treeModel").value<DebugDataModel *>();
        QVERIFY(tree);
        QCOMPARE(tree->title(), QStringLiteral("ScreenHomeState"));
        QStringList headers;
        for (const DebugItem &item : tree->payload().getItems())
            headers << item.name();
        QCOMPARE(headers, (QStringList { "terminalId", "config", "context", "startPayloadData" }));
        // Open the order and search in it.
        for (int row = 0; row < tree->rowCount(); ++row)
            if (tree->data(tree->index(row), DebugDataModel::TextRole)
                    .toString()
                    .startsWith("order  {"))
                tree->toggle(row);
        window.find<QQuickItem>(QStringLiteral("debugDataSearch"))
            ->setProperty("text", QStringLiteral("Number"));
        // The tree keeps its search text in lower case.
        QCOMPARE(tree->search(), QStringLiteral("number"));
        QTest::qWait(100);
        const QImage image = grabAndSave(window, QStringLiteral("data-viewer-home"));
        QCOMPARE(image.pixelColor(1000, 760), QColor(Qt::black));
        QVERIFY(countPixels(image, isRed) > 20);
        QVERIFY(tree->exportText().contains(QStringLiteral("number: A-17")));
    }
};

// The moc output comes last, since the class with Q_OBJECT is declared in the .cpp itself.
GS_TEST_MAIN(TestDebugScreenshots)
#include "tst_DebugScreenshots.moc"
