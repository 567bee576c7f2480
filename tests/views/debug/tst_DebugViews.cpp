/*
 * Checks the debug overlay's icon, the debug screen's switches, configuration loading and the
 * models behind the data and log viewers. View tests load QML into a window, find items by object
 * name and compare what they show with the services' state; model tests call the models directly
 * and look at their rows, files, toasts and the clipboard. The tests share the services of the
 * registry, which init() sets up after deleting the stored settings and the log file. Debugging
 * starts locked, so a test that wants the icon unlocks it first, and one that opens a page
 * registers the navigator after loading its window.
 */
#include "AppPaths.h"
#include "DebugDataModel.h"
#include "DebugTestEnv.h"
#include "FakeHttpServer.h"
#include "GsQmlPlugins.h"
#include "HomeViewModel.h"
#include "LimitedFileOutput.h"
#include "Log.h"
#include "OrderedJson.h"
#include "ScreenDebugModel.h"
#include "ScreenLogsModel.h"
#include "ServiceAppContext.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "TestMain.h"
#include "ToolsFlushbar.h"
#include "ToolsStorage.h"
#include "WidgetToolsFigmaModel.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Two overlays with a gap of 100 pixels, so a press or drag on one can't touch the other. The
// first has no payload, the second a title and one entry. The first two lines are cut off by exact
// text when this is placed inside a page stack, so a change to them must be made there too.
const QByteArray kOverlays = R"(import QtQuick
import GuestScreen.Debug
Item {
    property int longPresses: 0
    DebugOverlay {
        objectName: "overlayNone"
        x: 0; y: 0; width: 300; height: 300
        payloadGetter: function() { return null }
    }
    DebugOverlay {
        objectName: "overlayData"
        x: 400; y: 0; width: 300; height: 300
        payloadGetter: function() {
            return { title: "ViewState", entries: [{ key: "terminalId", value: "T-1" }] }
        }
    }
}
)";

// The icon of the named overlay (it lies in the overlay's icon place); none while the overlay
// has not made it.
QQuickItem *iconOf(QmlTestWindow &window, const QString &overlay)
{
    // The icons share one object name, so just their parents tell them apart: the icon, its place,
    // then the overlay. With another item between these levels the lookup would return null, and
    // the checks for "no icon" would pass for the wrong reason.
    for (QQuickItem *icon : window.findAll<QQuickItem>(QStringLiteral("debugOverlayIcon"))) {
        QQuickItem *place = icon->parentItem();
        if (place && place->objectName() == QLatin1String("debugOverlayIconPlace")
            && place->parentItem() && place->parentItem()->objectName() == overlay)
            return icon;
    }
    return nullptr;
}

// Whether the named overlay shows its icon.
bool iconShown(QmlTestWindow &window, const QString &overlay)
{
    QQuickItem *icon = iconOf(window, overlay);
    // False both for an icon that isn't made and for one that is made but hidden. isVisible() also
    // takes in the parents, so an icon inside a hidden view counts as not shown.
    return icon && icon->isVisible();
}

// Needs a window made from stackQml(). The first page counts, so 1 means that nothing has been
// pushed.
int pageDepth(QmlTestWindow &window)
{
    return window.find<QQuickItem>(QStringLiteral("navigator"))->property("depth").toInt();
}

// An idle context whose greeting pictures are local files (they never fail to load).
void setIdlePictures(const QTemporaryDir &dir, int count)
{
    // The context keeps addresses, not pictures, so `dir` has to outlive the window that shows
    // them. Hues are 60 degrees apart: three pictures are red, yellow and green, and a seventh
    // would reach 360, which is outside the range of fromHsv(). A count of 0 still replaces the
    // context, with an empty picture list.
    AppContext context;
    for (int i = 0; i < count; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 60, 200, 200));
        const QString path = dir.filePath(QStringLiteral("greeting-%1.png").arg(i));
        image.save(path);
        context.greetingPromoImages << QUrl::fromLocalFile(path).toString();
    }
    di<ServiceAppContext>().setContext(context);
}

// Debugging switched on or off after start-up (not merely still locked).
void setDebug(bool on)
{
    di<ServicePlumeDebug>().clearStartupLock();
    di<ServicePlumeDebug>().setDebugEnabled(on);
}

// Presses 20 pixels inside the icon and moves up and left in six steps of 10, so a start at (980,
// 700) ends at (920, 640). Small steps with a pause let the view notice that the pointer has
// passed the drag threshold before the release. Going up and left keeps the pointer inside the
// window for an icon in the bottom right corner.
void drag(QmlTestWindow &window, QQuickItem *icon)
{
    const QPoint start = icon->mapToScene(QPointF(20, 20)).toPoint();
    QTest::mousePress(window.view(), Qt::LeftButton, {}, start);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(window.view(), start - QPoint(step * 10, step * 10), 10);
    QTest::mouseRelease(window.view(), Qt::LeftButton, {}, start - QPoint(60, 60));
}
} // namespace

// init() and cleanup() run around each test, and around each row of a test with a _data slot, so a
// row can't rely on what the row before it left in the services.
class TestDebugViews : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // An old log file would be read back as an earlier session, and stored settings would set
        // the services' starting state, so both go before setUp().
        QFile::remove(LimitedFileOutput::defaultFilePath());
        QFile::remove(ToolsStorage::defaultFilePath());
        DebugTestEnv::setUp();
    }

    void cleanup()
    {
        // The close action is static and would outlast the model that used it, reaching the tests
        // that follow.
        ScreenDebugModel::setCloseAction({});
        DebugTestEnv::tearDown();
    }

    // The icon is made only while debugging is on: none while start-up holds the lock, even
    // with the switch stored on, and it goes again when debugging is switched off.
    void noIconWhileStartupLocked()
    {
        // Written straight into the storage, past the service, so the start-up lock alone can keep
        // the icon away.
        di<ToolsStorage>().putBool(ServicePlumeDebug::kKeyDebugEnabled, true);
        QmlTestWindow window;
        QVERIFY(window.load(kOverlays));
        QCOMPARE(iconOf(window, "overlayNone"), nullptr);
        QCOMPARE(iconOf(window, "overlayData"), nullptr);
        DebugTestEnv::unlockDebug();
        // No waiting here or after switching off: the icons are made and removed within the
        // service call itself.
        QVERIFY(iconShown(window, "overlayNone"));
        QVERIFY(iconShown(window, "overlayData"));
        di<ServicePlumeDebug>().setDebugEnabled(false);
        QCOMPARE(iconOf(window, "overlayNone"), nullptr);
    }

    void dragHidesOnlyThatIcon()
    {
        DebugTestEnv::unlockDebug();
        QmlTestWindow window;
        QVERIFY(window.load(kOverlays));
        QQuickItem *icon = iconOf(window, "overlayData");
        QVERIFY(icon->isVisible());
        // The pointer travels 60 pixels up and left in six moves, far enough to count as a drag
        // and not as a tap.
        const QPoint start = icon->mapToScene(QPointF(20, 20)).toPoint();
        QTest::mousePress(window.view(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(window.view(), start - QPoint(step * 10, step * 10), 10);
        QTest::mouseRelease(window.view(), Qt::LeftButton, {}, start - QPoint(60, 60));
        QTRY_VERIFY(!icon->isVisible());
        // The drag hides one overlay's icon and leaves the debug switch on, or this one would be
        // gone as well.
        QVERIFY(iconOf(window, "overlayNone")->isVisible());
        // A new overlay shows it again.
        QmlTestWindow again;
        // The second window makes new overlay objects under the same services. Their icon is
        // visible, so the hidden state belongs to the overlay object and isn't stored.
        QVERIFY(again.load(kOverlays));
        QVERIFY(iconOf(again, "overlayData")->isVisible());
    }

    void idleViewCarriesTheIcon_data()
    {
        QTest::addColumn<bool>("debugOn");
        QTest::addColumn<int>("pictures");
        // Kept apart from "debugOn" because the last row has an icon that is made but not shown.
        QTest::addColumn<bool>("shown");
        QTest::newRow("debug on") << true << 3 << true;
        // Debugging off: the icon is not even made.
        QTest::newRow("debug off") << false << 3 << false;
        // Without pictures the view is an empty box: nothing to put the icon on.
        QTest::newRow("debug on, no pictures") << true << 0 << false;
    }

    void idleViewCarriesTheIcon()
    {
        QFETCH(bool, debugOn);
        QFETCH(int, pictures);
        QFETCH(bool, shown);
        // Both the switch and the pictures are set before the view loads, so it starts in the
        // row's state.
        setDebug(debugOn);
        QTemporaryDir dir;
        setIdlePictures(dir, pictures);
        QmlTestWindow window;
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nWidgetIdle {}\n"));
        QQuickItem *icon = iconOf(window, QStringLiteral("idleDebugOverlay"));
        // Whether the icon exists depends on debugging alone; whether it shows depends on the
        // pictures too. With debugging on and no pictures the pointer is set, yet iconShown() is
        // false.
        QCOMPARE(icon != nullptr, debugOn);
        QCOMPARE(iconShown(window, QStringLiteral("idleDebugOverlay")), shown);
        if (shown) {
            // Bottom right, 4 pixels in, over the slides.
            const QRectF box = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height()));
            // QRectF::right() is x plus width, without the minus one of QRect, so a root 1024 wide
            // gives exactly 1020.
            QCOMPARE(box.right(), window.root()->width() - 4);
            QCOMPARE(box.bottom(), window.root()->height() - 4);
        }
    }

    // On the home screen's idle view both overlays stand in the same corner, the home
    // screen's on top: dragging it away hides it alone, and the idle view's icon then opens
    // the idle view's data, which has no values, titled by the view's state.
    void idleIconUnderTheHomeIcon()
    {
        // The override is static. A failed check returns from the test at once, so a guard puts
        // the override back, where a last line would be skipped.
        HomeViewModel::setDialogsOverride([] { return HomeViewModel::Dialogs(); });
        const auto restore = qScopeGuard([] { HomeViewModel::setDialogsOverride({}); });
        QTemporaryDir dir;
        setIdlePictures(dir, 2);
        QmlTestWindow window;
        QVERIFY(window.load(DebugTestEnv::stackQml("import GuestScreen.Home\n", "ScreenHome {}")));
        DebugTestEnv::registerNavigator(window);
        // The idle view has to be up before debugging is switched on: the home screen turns it off
        // while starting and would undo an earlier call.
        QTRY_VERIFY(window.find<QQuickItem>(QStringLiteral("widgetIdle")));
        // The home screen switches debugging off as it starts; a technician turns it on.
        setDebug(true);
        QQuickItem *homeIcon = iconOf(window, QStringLiteral("debugOverlay"));
        QQuickItem *idleIcon = iconOf(window, QStringLiteral("idleDebugOverlay"));
        QVERIFY(homeIcon && idleIcon);
        QVERIFY(homeIcon->isVisible());
        QVERIFY(idleIcon->isVisible());

        // Both icons lie at the same point, so the press goes to the upper one, the home screen's.
        drag(window, homeIcon);
        QTRY_VERIFY(!homeIcon->isVisible());
        QVERIFY(idleIcon->isVisible());
        // The drag must not count as a tap as well, which would have pushed the data page.
        QCOMPARE(pageDepth(window), 1);

        // The same spot now reaches the icon underneath, because the hidden one no longer takes
        // the press.
        window.click(idleIcon);
        QTRY_COMPARE(pageDepth(window), 2);
        auto *screen = window.find<QQuickItem>(QStringLiteral("screenDebugData"));
        QVERIFY(screen);
        auto *data = screen->property("treeModel").value<DebugDataModel *>();
        QVERIFY(data);
        QTRY_COMPARE(data->title(), QStringLiteral("WidgetIdleState"));
        // A payload without entries still opens the page, unlike the null payload of
        // "overlayNone", which opens none.
        QCOMPARE(data->rowCount(), 0);
        QCOMPARE(
            window.find<QQuickItem>(QStringLiteral("debugDataTitle"))->property("text").toString(),
            QStringLiteral("WidgetIdleState"));
    }

    void tapOpensTheDataOnlyWithAPayload()
    {
        DebugTestEnv::unlockDebug();
        QmlTestWindow window;
        // QML takes imports just at the head of a document, and stackQml() writes them there, so
        // the two import lines of kOverlays are cut off before its item is put inside the stack.
        QVERIFY(window.load(DebugTestEnv::stackQml(
            "import GuestScreen.Debug\n",
            QByteArray(kOverlays).replace("import QtQuick\nimport GuestScreen.Debug\n", ""))));
        DebugTestEnv::registerNavigator(window);
        // The overlay without data pushes nothing: after the second tap only one page is up.
        window.click(iconOf(window, "overlayNone"));
        window.click(iconOf(window, "overlayData"));
        QTRY_VERIFY(pageDepth(window) > 1);
        // Had the tap without a payload pushed a page too, the depth would be 3. The wait above
        // covers a slow push, and this exact comparison covers one push too many.
        QCOMPARE(pageDepth(window), 2);
        QQuickItem *screen = window.find<QQuickItem>(QStringLiteral("screenDebugData"));
        QVERIFY(screen);
        QTRY_COMPARE(
            window.find<QQuickItem>(QStringLiteral("debugDataTitle"))->property("text").toString(),
            QStringLiteral("ViewState"));
    }

    void longPressGoesThroughThePin_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("refused") << false;
        QTest::newRow("confirmed") << true;
    }

    void longPressGoesThroughThePin()
    {
        QFETCH(bool, confirmed);
        DebugTestEnv::unlockDebug();
        int asked = 0;
        // Answers at once in place of a dialog: it counts the question and hands back the row's
        // answer. The opener below counts as well, so no debug screen is shown.
        di<ServicePlumeDebug>().setPinCheck([&asked, confirmed](std::function<void(bool)> done) {
            ++asked;
            done(confirmed);
        });
        int opened = 0;
        di<ServicePlumeDebug>().setScreenOpener([&opened] { ++opened; });
        QmlTestWindow window;
        QVERIFY(window.load(kOverlays));
        const QPoint at = iconOf(window, "overlayData")->mapToScene(QPointF(20, 20)).toPoint();
        // The button stays down while the event loop runs, until the hold has lasted long enough
        // for the PIN question. Releasing before `asked` is 1 would turn the gesture into a tap.
        QTest::mousePress(window.view(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(asked, 1);
        QTest::mouseRelease(window.view(), Qt::LeftButton, {}, at);
        // The question is asked in both rows, but a refusal has to stop before the opener: 0 calls
        // when refused, 1 when confirmed.
        QCOMPARE(opened, confirmed ? 1 : 0);
    }

    void overlayWritesTheLogFileWhenSwitchedOn()
    {
        // Set before the overlay loads, as it is the overlay's start that acts on the stored
        // setting. The check below shows that nothing has registered the file output earlier, so
        // the later success comes from the overlay.
        di<ToolsStorage>().putBool(ServicePlumeDebug::kKeyCachedLogsInFile, true);
        QVERIFY(!LoggerSetup::isFileOutputRegistered());
        QmlTestWindow window;
        QVERIFY(window.load(kOverlays));
        QTRY_VERIFY(LoggerSetup::isFileOutputRegistered());
        logI(QStringLiteral("line for the file"));
        QFile file(LimitedFileOutput::defaultFilePath());
        QTRY_VERIFY(file.exists());
        // The line may reach the disk some time after logI(), so each try reads the whole file
        // again. It has to be closed every time, because open() fails on a QFile that is still
        // open.
        QTRY_VERIFY([&file] {
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const bool found = file.readAll().contains("line for the file");
            file.close();
            return found;
        }());
    }

    void defaultConfigHidesLoadControls_data()
    {
        QTest::addColumn<bool>("useDefault");
        QTest::newRow("switch on") << true;
        QTest::newRow("switch off") << false;
    }

    void defaultConfigHidesLoadControls()
    {
        QFETCH(bool, useDefault);
        HomeTestEnv::setPreset(QStringLiteral("classic"));
        QmlTestWindow window(QSize(1024, 1400));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Debug\nScreenDebug {}\n"));
        auto *model = window.root()->property("debugModel").value<ScreenDebugModel *>();
        QVERIFY(model);
        // One call on the model must reach three places before it returns: the load controls,
        // hidden while the default is in use, the switch on the screen and the service's setting.
        model->setUseDefaultConfig(useDefault);
        QCOMPARE(window.find(QStringLiteral("debugLoadControls"))->isVisible(), !useDefault);
        QCOMPARE(window.find(QStringLiteral("debugUseDefaultConfig"))->property("checked").toBool(),
                 useDefault);
        QCOMPARE(di<ServicePlumeDebug>().isUseDefaultConfig(), useDefault);
    }

    // The home screen turns the icon off at start; the debug screen turns it on again, and
    // the views then carry it.
    void debugScreenSwitchShowsTheIcon()
    {
        HomeTestEnv::setPreset(QStringLiteral("classic"));
        // Clears the lock and switches debugging off, the state the home screen leaves behind.
        // With the lock still held, the click below could not bring the icons back.
        di<ServicePlumeDebug>().clearStartupLock();
        di<ServicePlumeDebug>().setDebugEnabled(false);
        QmlTestWindow window(QSize(1024, 1800));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Debug\nScreenDebug {}\n"));
        QQuickItem *toggle = window.find(QStringLiteral("debugShowIcon"));
        QVERIFY(toggle);
        QVERIFY(!toggle->property("checked").toBool());
        window.click(toggle);
        QTRY_VERIFY(di<ServicePlumeDebug>().isDebugEnabled());
        QVERIFY(toggle->property("checked").toBool());
        // The overlays live in a window of their own, so the switch can reach them just through
        // the shared service.
        QmlTestWindow overlays;
        QVERIFY(overlays.load(kOverlays));
        QTRY_VERIFY(iconOf(overlays, QStringLiteral("overlayData")));
        QTRY_VERIFY(iconOf(overlays, QStringLiteral("overlayData"))->isVisible());
        // The other direction: a change made in the service must move the switch on a screen that
        // is already open.
        di<ServicePlumeDebug>().setDebugEnabled(false);
        QTRY_VERIFY(!toggle->property("checked").toBool());
    }

    void defaultChoiceHighlightedWithoutOverride()
    {
        HomeTestEnv::setPreset(QStringLiteral("classic"), QStringLiteral("dark"));
        QmlTestWindow window(QSize(1024, 1400));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Debug\nScreenDebug {}\n"));
        // Looks the item up anew on each call, so the colour is the current one and not that of an
        // item replaced after a click.
        const auto colorOf = [&window](const QString &choice) {
            return window.findAll<QQuickItem>(QStringLiteral("debugChoice_") + choice)
                .first()
                ->property("color")
                .value<QColor>();
        };
        QCOMPARE(window.find(QStringLiteral("debugCurrentPreset"))->property("text").toString(),
                 QStringLiteral("Current preset: classic"));
        // "classic" is in force through the configuration and not through a choice made here, so
        // "Default" is the red one.
        QCOMPARE(colorOf(QStringLiteral("Default")), QColor(Qt::red));
        QVERIFY(colorOf(QStringLiteral("classic")) != QColor(Qt::red));
        window.click(window.findAll<QQuickItem>(QStringLiteral("debugChoice_modern")).first());
        // The click makes "modern" an override: the red moves there from "Default", and the
        // service returns the override as its preset.
        QTRY_COMPARE(colorOf(QStringLiteral("modern")), QColor(Qt::red));
        QVERIFY(colorOf(QStringLiteral("Default")) != QColor(Qt::red));
        QCOMPARE(di<ServicePlumeDesign>().preset().value_or(QString()), QStringLiteral("modern"));
    }

    void failedConfigLoadKeepsTheSecretOutOfTheLog()
    {
        // The log is searched for the part after "Api-Key ", so the secret is found even if it is
        // written without that prefix.
        const QString secret = QStringLiteral("Api-Key secret-value-42");
        ScreenDebugModel model;
        QSignalSpy failed(&model, &ScreenDebugModel::configFailed);
        QSignalSpy toasts(&di<ToolsFlushbar>(), &ToolsFlushbar::shown);
        // Nothing listens on an unused port, so the load fails quickly and without leaving the
        // machine.
        model.loadConfig(
            QStringLiteral("https://127.0.0.1:%1/config").arg(FakeHttpServer::unusedPort()),
            secret);
        // wait() counts just a signal that arrives while it runs, so the failure has to be
        // reported later, from the event loop, and not inside loadConfig().
        QVERIFY(failed.wait(10000));
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.first().first().toString(),
                 QStringLiteral("Не удалось обновить build config. Ошибка в логах"));
        QVERIFY(!ServicePlumeBuildConfig::debugConfigLoaded());
        bool logged = false;
        // Goes through the log lines kept in memory. An event can hold several lines; they are
        // joined so that the search covers the whole event.
        for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash()) {
            const QString line = event.lines.join(QString());
            QVERIFY2(!line.contains(QStringLiteral("secret-value-42")), qPrintable(line));
            logged = logged || line.contains(QStringLiteral("Failed update build config"));
        }
        // Without this the check for the secret would also pass on a log that holds nothing about
        // the failure.
        QVERIFY(logged);
    }

    // A configuration that is fetched but breaks the design rebuild changes nothing: not
    // the source, not the stored address, not the configuration in force.
    void failedConfigLoadChangesNothing()
    {
        FakeHttpServer server;
        QVERIFY(server.start());
        // The reply is well-formed JSON for the preset in use, so fetching and parsing succeed and
        // the failure comes later, from the font value.
        server.on("GET", QStringLiteral("/config"),
                  FakeReply::json(QByteArray(R"({"general_config": {"config": {
                      "preset": "classic", "design_config_classic": {"languages": {"ru":
                      {"general": {"font_family": "NotAColour"}}}}}}})")));
        // The fake server speaks plain HTTP, so its address must not be turned into an https one.
        // The guard switches the upgrade on again even when a check ends the test early.
        di<ServicePlumeBuildConfig>().setUpgradeToHttps(false);
        auto restoreHttps
            = qScopeGuard([] { di<ServicePlumeBuildConfig>().setUpgradeToHttps(true); });
        // Taken before the load, as there is nothing to compare with afterwards. The
        // configurations are kept as JSON text, so a change in any written field shows up as a
        // difference.
        const QString urlBefore = ServicePlumeBuildConfig::debugUrl();
        const QString secretBefore = ServicePlumeBuildConfig::debugSecret();
        const QByteArray configBefore
            = JsonText::dump(di<ServicePlumeBuildConfig>().getBuildConfig().toJson()).toUtf8();
        const QByteArray designBefore
            = JsonText::dump(di<ServicePlumeDesign>().designConfig().toJson()).toUtf8();
        ScreenDebugModel model;
        QSignalSpy failed(&model, &ScreenDebugModel::configFailed);
        model.loadConfig(QStringLiteral("http://127.0.0.1:%1/config").arg(server.port()),
                         QStringLiteral("Api-Key k"));
        QVERIFY(failed.wait(10000));
        // One request proves that the configuration was fetched, so this is not the connection
        // failure of the test before.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!ServicePlumeBuildConfig::debugConfigLoaded());
        QCOMPARE(ServicePlumeBuildConfig::debugUrl(), urlBefore);
        QCOMPARE(ServicePlumeBuildConfig::debugSecret(), secretBefore);
        QCOMPARE(JsonText::dump(di<ServicePlumeBuildConfig>().getBuildConfig().toJson()).toUtf8(),
                 configBefore);
        QCOMPARE(JsonText::dump(di<ServicePlumeDesign>().designConfig().toJson()).toUtf8(),
                 designBefore);
        // init() deleted the settings file, so an empty value means that the address was not
        // stored on the way to the failure.
        QVERIFY(di<ToolsStorage>().getString(ServicePlumeBuildConfig::kKeyDebugUrl).isEmpty());
    }

    // The export lands in the program's own documents folder; a failed write says so.
    void debugDataShareWritesInTheProgramsFolder()
    {
        DebugDataModel tree;
        tree.setPayloadMap(
            { { QStringLiteral("title"), QStringLiteral("ViewState") },
              { QStringLiteral("entries"),
                QVariantList { QVariantMap { { "key", "terminalId" }, { "value", "T-1" } } } } });
        QSignalSpy toasts(&di<ToolsFlushbar>(), &ToolsFlushbar::shown);
        // A program root of its own, away from the user's documents folder.
        QTemporaryDir root;
        // The folder is looked up from the environment when it is asked for, so the variable has
        // to be set before `expected` is computed. Guards run in reverse order: the variable is
        // restored before `root` deletes its folder.
        const QByteArray home = qgetenv(AppPaths::kEnvVariable);
        qputenv(AppPaths::kEnvVariable, root.path().toUtf8());
        auto restoreHome = qScopeGuard([&home] { qputenv(AppPaths::kEnvVariable, home); });
        const QString expected = AppPaths::documentsFolder() + QStringLiteral("/debug.txt");
        QVERIFY(expected.startsWith(root.path()));
        // share() returns the path it wrote and also puts that path, not the text, on the
        // clipboard.
        QCOMPARE(tree.share(), expected);
        QFile file(expected);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), tree.exportText());
        file.close();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("Saved: ") + expected);

        // A folder where the file should be: nothing written, the failure shown.
        QVERIFY(QFile::remove(expected));
        // A folder now has the file's name, so it can't be opened for writing; the folder inside
        // keeps it from being removed as an empty one.
        QVERIFY(QDir().mkpath(expected + QStringLiteral("/blocked")));
        auto cleanup = qScopeGuard([&expected] { QDir(expected).removeRecursively(); });
        // An empty path is the sign of failure; the toast names the path that could not be
        // written.
        QCOMPARE(tree.share(), QString());
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts.last().first().toString(),
                 QStringLiteral("Не удалось сохранить: ") + expected);
    }

    // "Сохранить" suggests the program's documents folder and reports either outcome;
    // a line's second button saves that line as a file and says where.
    void logViewerSavesWhereItSays()
    {
        QTemporaryDir root;
        const QByteArray home = qgetenv(AppPaths::kEnvVariable);
        // Set before the model is asked for a file name, so that the suggestion points into the
        // temporary folder.
        qputenv(AppPaths::kEnvVariable, root.path().toUtf8());
        auto restoreHome = qScopeGuard([&home] { qputenv(AppPaths::kEnvVariable, home); });
        ScreenLogsModel model;
        const QString stamp = QStringLiteral("2024-05-01 10:00:00.123456 [I] ");
        // A reply with a code and a body, so the row's display text differs from the raw line. The
        // single-line actions must give back the raw line, stamp included.
        const QString request = stamp + "Request <= [GET http://h/x] code[200] headers[{}] data[1]";
        model.loadLines({ stamp + "[Foo.bar] first", request }, {}, 500);
        QSignalSpy toasts(&di<ToolsFlushbar>(), &ToolsFlushbar::shown);

        const QUrl suggested = model.suggestedFileUrl();
        QVERIFY(suggested.isLocalFile());
        QCOMPARE(QFileInfo(suggested.toLocalFile()).absolutePath(), AppPaths::documentsFolder());
        // The suggested address is passed back unchanged, as a file dialog would do when the user
        // accepts it.
        QVERIFY(model.saveTo(suggested));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("Saved"));
        QFile saved(suggested.toLocalFile());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), model.allText());

        const QString blocked = root.filePath(QStringLiteral("blocked"));
        QVERIFY(QDir().mkpath(blocked + QStringLiteral("/inside")));
        // The target is a folder with something in it, so the write fails: the result is false and
        // the toast gives the full path.
        QVERIFY(!model.saveTo(QUrl::fromLocalFile(blocked)));
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts.last().first().toString(),
                 QStringLiteral("Не удалось сохранить: ") + blocked);

        // The position in this list is the action number of lineAction(): 0 copies, 1 saves to a
        // file.
        QCOMPARE(model.lineActions(), (QStringList { "Копировать", "Сохранить в файл" }));
        // The newest line comes first, so the request, loaded second, is row 0.
        QCOMPARE(model.shownItem(0).rawText, request);
        model.lineAction(0, 1);
        QCOMPARE(toasts.size(), 3);
        const QString message = toasts.last().first().toString();
        // The file name is chosen by the model, so just the folder is checked here and the full
        // path is taken from the toast.
        QVERIFY2(message.startsWith(QStringLiteral("Saved: ") + AppPaths::documentsFolder() + "/"),
                 qPrintable(message));
        // "Saved: " has 7 characters; what follows is the path.
        const QString path = message.mid(7);
        QCOMPARE(QGuiApplication::clipboard()->text(), path);
        QFile line(path);
        QVERIFY(line.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(line.readAll()), request);
        // Saving left the path on the clipboard; copying replaces it with the line itself.
        model.lineAction(0, 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), request);
    }

    void logViewerShowsOnlyWhatIsOnScreen()
    {
        // A full buffer and a log file of about 5 MB from an earlier session.
        QStringList buffer;
        for (int i = 0; i < 1000; ++i)
            buffer << QStringLiteral("2024-05-01 11:00:00.123456 [I] [New.line] %1").arg(i);
        QStringList file;
        const QString filler(60, QLatin1Char('x'));
        // About 115 characters a line, and the number makes each line different for the search at
        // the end.
        for (int i = 0; i < 50000; ++i)
            file << QStringLiteral("2024-05-01 10:00:00.123456 [I] [Old.line] number %1 %2")
                        .arg(i)
                        .arg(filler);
        QmlTestWindow window;
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Debug\nScreenLogs { filters: "
                            "[\"Request\", \"ToolsStorage\", \"\"] }\n"));
        auto *model = window.root()->property("logsModel").value<ScreenLogsModel *>();
        QVERIFY(model);
        model->loadLines(buffer, file, 500);
        // "Request" is included at start; a tap makes it neutral and every line shows.
        model->tapChip(0);
        // The two extra rows are the heading above the file's lines and the closing heading: 51002
        // in all.
        QCOMPARE(model->shownCount(), 1000 + 50000 + 2);
        QCOMPARE(model->shownCount(), model->totalCount());
        QTRY_VERIFY(!window.findAll<QQuickItem>(QStringLiteral("logsLineText")).isEmpty());
        // The list makes items for the rows near the visible part, not for the 51002 in the model.
        // Fewer than 100 shows that opening a long log doesn't create an item per line.
        const int drawn = window.findAll<QQuickItem>(QStringLiteral("logsLineText")).size();
        QVERIFY2(drawn < 100, qPrintable(QString::number(drawn)));
        // The search ignores case. The space at the end keeps "number 49990" to "number 49999"
        // out, and "number 14999" has a 1 before the 4999, so a single line is left.
        model->setSearch(QStringLiteral("NUMBER 4999 "));
        QCOMPARE(model->shownCount(), 1);
    }

    // Each expanded request shows its own code and body, whichever row it is.
    void expandedRequestShowsItsOwnPayload()
    {
        const QString stamp = QStringLiteral("2024-05-01 10:00:00.123456 [I] ");
        QmlTestWindow window(QSize(800, 1400));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Debug\nScreenLogs { filters: "
                            "[\"Request\"] }\n"));
        auto *model = window.root()->property("logsModel").value<ScreenLogsModel *>();
        QVERIFY(model);
        model->loadLines(
            { stamp + "Request <= [GET http://h/a] code[201] headers[{}] data[\"a\"]",
              stamp + "Request <= [GET http://h/b] code[404] headers[{}] data[\"b\"]" },
            {}, 500);
        // Newest first: row 0 is the second reply, /b with 404, and row 1 is /a with 201. The row
        // opened below is thus not the first one, and a mix-up of rows would show 404.
        QCOMPARE(model->shownItem(1).url, QStringLiteral("<= GET http://h/a"));
        model->toggle(1);
        // The data widget is made for opened rows alone, so exactly one exists.
        QTRY_COMPARE(window.findAll<QQuickItem>(QStringLiteral("widgetDebugData")).size(), 1);
        const QVariantMap payload = window.find<QQuickItem>(QStringLiteral("widgetDebugData"))
                                        ->property("payload")
                                        .toMap();
        const QVariantList entries = payload.value(QStringLiteral("entries")).toList();
        QVERIFY(!entries.isEmpty());
        // The first entry is the reply's code.
        QCOMPARE(entries.first().toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("201"));
        // The view must show the payload the model gives for the same shown row.
        QCOMPARE(model->requestPayload(1), payload);
    }

    void logViewerReadsTheFileInTheBackground()
    {
        {
            // The inner block closes the file, and so writes it out, before the logger opens the
            // same path.
            QFile file(LimitedFileOutput::defaultFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("2024-05-01 10:00:00.123456 [W] [Old.line] from yesterday\n");
        }
        LoggerSetup::updateLogger(true);
        QTRY_VERIFY(LoggerSetup::isFileOutputRegistered());
        ScreenLogsModel model;
        // The tester checks the model's signals and indexes as they happen and turns a breach into
        // a test failure.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setFilters({ QStringLiteral("Request") });
        QSignalSpy loaded(&model, &ScreenLogsModel::loaded);
        model.load();
        // load() returns before the file is read. The result arrives through the event loop, which
        // doesn't run until wait(), so the model is surely still loading here.
        QVERIFY(model.isLoading());
        QVERIFY(loaded.wait(10000));
        QVERIFY(!model.isLoading());
        bool heading = false;
        bool oldLine = false;
        // Looks for the two rows instead of fixed positions, as this session's own log lines can
        // stand before them. The stamp and level are not part of the display text.
        for (const LogItem &item : model.items()) {
            heading = heading || item.displayText.startsWith(QStringLiteral("Old session logs"));
            oldLine
                = oldLine || (item.isOldSession && item.displayText == "[Old.line] from yesterday");
        }
        QVERIFY(heading);
        QVERIFY(oldLine);
        // Loading leaves the filters alone: the chip set before load() is still included.
        QCOMPARE(model.chipStates(), QStringList { QStringLiteral("included") });
    }

    // The data tree through every change a viewer makes: payloads of other shapes, lists
    // opened and closed, a search, with the model tester checking each signal.
    void debugDataModelKeepsItsContract()
    {
        DebugDataModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto entry = [](const QString &key, const QVariant &value) {
            return QVariantMap { { QStringLiteral("key"), key },
                                 { QStringLiteral("value"), value } };
        };
        // The first value is JSON text, which the tree unfolds into nested rows with a list
        // inside; the second is plain text and stays one row.
        model.setPayloadMap(
            { { QStringLiteral("title"), QStringLiteral("State") },
              { QStringLiteral("entries"),
                QVariantList {
                    entry(QStringLiteral("context"),
                          QStringLiteral(R"({"order":{"items":[1,2,{"a":"b"}]},"x":1})")),
                    entry(QStringLiteral("terminalId"), QStringLiteral("T-1")) } } });
        const int collapsed = model.rowCount();
        QVERIFY(collapsed > 0);
        // Stops at the first list, as the loop ends once `listRow` is set. The row keeps its
        // number when opened, since its children are added below it.
        int listRow = -1;
        for (int row = 0; row < model.rowCount() && listRow < 0; ++row)
            if (model.data(model.index(row), DebugDataModel::KindRole).toString() == "list")
                listRow = row;
        QVERIFY(listRow >= 0);
        model.toggle(listRow);
        QVERIFY(model.rowCount() > collapsed);
        QVERIFY(model.data(model.index(listRow), DebugDataModel::ExpandedRole).toBool());
        // The search marks rows and doesn't remove them: closing the list brings back the earlier
        // row count while the search is still on. The last row is the terminalId entry, the one
        // that holds "T-1".
        model.setSearch(QStringLiteral("T-1"));
        QCOMPARE(
            model.data(model.index(model.rowCount() - 1), DebugDataModel::MatchRole).toString(),
            QStringLiteral("name"));
        model.toggle(listRow);
        QCOMPARE(model.rowCount(), collapsed);
        // A smaller payload while searching, then none.
        model.setPayloadMap(
            { { QStringLiteral("title"), QStringLiteral("Other") },
              { QStringLiteral("entries"),
                QVariantList { entry(QStringLiteral("one"), QStringLiteral("1")) } } });
        QVERIFY(model.rowCount() >= 1);
        model.setSearch(QString());
        model.setPayloadMap({});
        // An empty map is a valid payload and leaves no rows behind.
        QCOMPARE(model.rowCount(), 0);
        model.toggle(0); // nothing to open
        // Rows outside the model are ignored: in an empty tree 0 is already past the end, and a
        // view can pass -1 when it has no current row.
        model.toggle(-1);
    }

    // A view may read the rows it shows until the reset begins: the models keep their old
    // state until then (the data tree's rows point into the payload they replace).
    void modelsChangeOnlyWithinTheirReset()
    {
        const QString stamp = QStringLiteral("2024-05-01 10:00:00.123456 [I] ");
        ScreenLogsModel logs;
        logs.loadLines({ stamp + "[A.a] first", stamp + "[B.b] second" }, {}, 500);
        const int logRows = logs.rowCount();
        QStringList before;
        for (int row = 0; row < logRows; ++row)
            before << logs.data(logs.index(row), ScreenLogsModel::RawRole).toString();
        QStringList seen;
        // Reads the rows as a view may do at the last moment before a reset. If loadLines() put in
        // the new lines before announcing it, `seen` would hold "third" and "fourth" and not match
        // `before`.
        connect(&logs, &QAbstractItemModel::modelAboutToBeReset, this, [&] {
            for (int row = 0; row < logs.rowCount(); ++row)
                seen << logs.data(logs.index(row), ScreenLogsModel::RawRole).toString();
        });
        logs.loadLines({ stamp + "[C.c] third", stamp + "[D.d] fourth" }, {}, 500);
        QCOMPARE(seen, before);
        // Shows that the reset did bring the new lines, so the match above is not due to a load
        // that did nothing.
        QVERIFY(logs.data(logs.index(0), ScreenLogsModel::RawRole).toString() != before.at(0));

        DebugDataModel tree;
        const auto payload = [](const QString &json) {
            return QVariantMap {
                { QStringLiteral("title"), QStringLiteral("State") },
                { QStringLiteral("entries"),
                  QVariantList { QVariantMap { { QStringLiteral("key"), QStringLiteral("context") },
                                               { QStringLiteral("value"), json } } } }
            };
        };
        tree.setPayloadMap(payload(QStringLiteral(R"({"items":[1,2,3]})")));
        int listRow = -1;
        for (int row = 0; row < tree.rowCount() && listRow < 0; ++row)
            if (tree.data(tree.index(row), DebugDataModel::KindRole).toString() == "list")
                listRow = row;
        QVERIFY(listRow >= 0);
        // Gets one value per reset, so its length also tells how many resets there were.
        QList<bool> expandedSeen;
        // The connection is kept so that it can be cut before the checks, leaving just the two
        // calls below recorded.
        auto reading = connect(&tree, &QAbstractItemModel::modelAboutToBeReset, this, [&] {
            expandedSeen << tree.data(tree.index(listRow), DebugDataModel::ExpandedRole).toBool();
        });
        tree.toggle(listRow); // opens: seen closed, before the reset
        tree.setPayloadMap(payload(QStringLiteral(R"({"other":[4]})"))); // seen still open
        disconnect(reading);
        // toggle() announces a reset while the list is still closed, then setPayloadMap() does so
        // while it is still open: false, then true. A model that changed first would give true,
        // then false.
        QCOMPARE(expandedSeen, (QList<bool> { false, true }));
        // The new payload's row at this position is not open: the opened state went away with the
        // old payload.
        QVERIFY(!tree.data(tree.index(listRow), DebugDataModel::ExpandedRole).toBool());
    }

    void logViewerChipsAndSearch()
    {
        ScreenLogsModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // "Request" comes first and is included from the start; the empty text makes a third chip,
        // which the states below count as well.
        model.setFilters({ QStringLiteral("Request"), QStringLiteral("ToolsStorage"), QString() });
        const QString stamp = QStringLiteral("2024-05-01 10:00:00.123456 [I] ");
        model.loadLines({ stamp + "ToolsStorage getBool[a]",
                          stamp + "Request <= [GET http://h/x] code[200] headers[{a: b}] data[{}]",
                          stamp + "[Foo.bar] " + QString(250, QLatin1Char('y')) + "needle" },
                        { stamp + "[Old.one] request from yesterday" }, 500);
        // Newest first, the file's heading and lines, then the closing heading.
        QCOMPARE(model.totalCount(), 6);
        QCOMPARE(model.items().at(1).url, QStringLiteral("<= GET http://h/x"));
        QVERIFY(model.items().at(3).displayText.startsWith(QStringLiteral("Old session logs")));
        QVERIFY(model.items().at(4).isOldSession);
        QVERIFY(
            model.items().at(5).displayText.startsWith(QStringLiteral("Logs End\nLines count[5]")));
        // A long press excludes its chip and puts the included "Request" back to neutral, so just
        // the ToolsStorage line drops out: 5 of 6.
        model.longPressChip(1);
        QCOMPARE(model.chipStates(), (QStringList { "neutral", "excluded", "neutral" }));
        QCOMPARE(model.shownCount(), 5);
        // An included chip and an excluded one work together: rows must now match "Request" as
        // well, and 2 of the 5 do.
        model.tapChip(0);
        QCOMPARE(model.chipStates(), (QStringList { "included", "excluded", "neutral" }));
        QCOMPARE(model.shownCount(), 2);
        // With "Request" still included, the line with the needle would be hidden before the
        // search could find it.
        model.tapChip(0);
        model.tapChip(1);
        // Beyond the first 200 characters: kept, nothing marked.
        model.setSearch(QStringLiteral("NEEDLE"));
        // The name and 250 letters put the needle at character 260. The search looks at the whole
        // line, while the closed row shows and marks its first 200 characters alone.
        QCOMPARE(model.shownCount(), 1);
        const QModelIndex row = model.index(0);
        QVERIFY(model.data(row, ScreenLogsModel::HighlightsRole).toList().isEmpty());
        model.toggle(0);
        // An opened row shows its full text, so the one match can now be marked.
        QCOMPARE(model.data(row, ScreenLogsModel::HighlightsRole).toList().size(), 1);
    }

    void figmaOffsetClamp_data()
    {
        // The accepted range runs from -2000 to 4000, and a value outside it becomes the nearer
        // limit.
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("inside") << 120.5 << 120.5;
        QTest::newRow("below") << -2500.0 << -2000.0;
        QTest::newRow("above") << 4200.0 << 4000.0;
    }

    void figmaOffsetClamp()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        WidgetToolsFigmaModel model;
        model.setTopOffset(value);
        QCOMPARE(model.topOffset(), expected);
        // The buttons stop at the limits too.
        model.setTopOffset(expected);
        // Presses towards the limit: up at 4000, down otherwise. Ten repeats of 0.2 would carry
        // -2000 to -2002 if the steps skipped the clamp. The timer methods are called by hand, so
        // no time passes.
        model.pressStart(expected >= 4000 ? 1 : -1);
        model.onPressTimer();
        for (int i = 0; i < 10; ++i)
            model.onRepeatTick();
        model.pressEnd();
        // The row "inside" moves freely from 120.5, so there is no limit for it to stay at.
        if (expected <= -2000 || expected >= 4000)
            QCOMPARE(model.topOffset(), expected);
    }

    void figmaPressAndHold()
    {
        WidgetToolsFigmaModel model;
        // A short tap moves once by 0.1.
        model.pressStart(1);
        // The press starts a wait of 500 ms that tells a tap from a hold. Ending it earlier stops
        // the timer and leaves a single step of 0.1.
        QVERIFY(model.pressTimer().isActive());
        QCOMPARE(model.pressTimer().interval(), 500);
        model.pressEnd();
        QVERIFY(!model.pressTimer().isActive());
        QCOMPARE(model.topOffset(), 0.1);
        // Held for 1.5 s: after 500 ms, a 0.2 step every 15 ms for the remaining second.
        model.pressStart(1);
        // Takes the place of the timer running out. The event loop doesn't run in between, so the
        // real timers can't add steps of their own.
        model.onPressTimer();
        QVERIFY(model.repeatTimer().isActive());
        QCOMPARE(model.repeatTimer().interval(), 15);
        // Runs for 15, 30, ... 990, which is 66 steps, as 1000 / 15 is 66.7.
        for (int elapsed = 15; elapsed <= 1000; elapsed += 15)
            model.onRepeatTick();
        model.pressEnd();
        QVERIFY(!model.repeatTimer().isActive());
        // 0.1 from the tap plus 66 x 0.2 from the hold is 13.3; the hold adds no 0.1 of its own.
        // 0.2 has no exact binary form, so the sum is compared with a small tolerance.
        QVERIFY(qAbs(model.topOffset() - (0.1 + 66 * 0.2)) < 1e-6);
        // "−" the same way down.
        model.pressStart(-1);
        model.pressEnd();
        // A tap down takes off the 0.1 of the first tap: 13.3 becomes 13.2.
        QVERIFY(qAbs(model.topOffset() - (66 * 0.2)) < 1e-6);
    }
};

GS_TEST_MAIN(TestDebugViews)
#include "tst_DebugViews.moc"
