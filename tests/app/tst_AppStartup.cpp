/*
 * Starts the whole application once and then checks it from inside the same process: the list of
 * start-up steps, the registered services, the log kept in memory, the window and the page
 * navigator. The test functions share that one running App, its registry and its growing log, so a
 * check on the last message expects nothing else to log in between. Two functions need no state of
 * the running screen's own: one hands a made-up step list to the step runner, the other feeds a
 * table of screens to the screen choice. The application object must exist before the App starts,
 * and the App is shut down after the last test function.
 */
#include "App.h"
#include "AppApplication.h"
#include "AppErrorHooks.h"
#include "AppInitSteps.h"
#include "AppScreenPlacement.h"
#include "AppSupport.h"
#include "AppVersion.h"
#include "Config.h"
#include "ConfigProduct.h"
#include "DialogNavigator.h"
#include "GsQmlPlugins.h"
#include "LimitedConsoleOutput.h"
#include "Registry.h"
#include "SentryClient.h"
#include "ServicePlumeBuildConfig.h"
#include "ServiceTerminals.h"
#include "TestHome.h"
#include "ToolsNavigator.h"
#include "ToolsStorage.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <memory>

namespace {
// Copies the text of each cached output event in cache order, so an index here matches the same
// index in getCash(). Without a registered LimitedConsoleOutput the list is empty, and di is not
// asked for a missing service.
QStringList messages()
{
    QStringList list;
    if (!Registry::instance().isRegistered<LimitedConsoleOutput>())
        return list;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        list << event.origin->message;
    return list;
}

// An object whose event handler throws, as a faulty slot or handler might.
class Thrower : public QObject
{
public:
    // Throws for QEvent::User alone; other events take the normal QObject path. The exception
    // leaves event() into the code that delivers events, which is the path the exception test
    // needs.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("handler failed");
        return QObject::event(e);
    }
};
} // namespace

class TestAppStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Captured by reference, so this frame has to stay alive until the callback has run.
        // QTRY_VERIFY does that: it turns the event loop until the flag is set or its time is up.
        bool mounted = false;
        App::start(std::make_unique<ConfigProduct>(), {}, [&mounted] { mounted = true; });
        QTRY_VERIFY(mounted);
    }

    void cleanupTestCase() { App::shutdown(); }

    void stepsKeepTheFixedOrder()
    {
        // The start-up order, step n at index n - 1. Steps that have no service in this build
        // are absent from the list; the others stand at their own number, in this order.
        const QStringList order = {
            QStringLiteral("flushbar colour"),
            QStringLiteral("register config"),
            QStringLiteral("registrations"),
            QStringLiteral("toolkit error hook"),
            QStringLiteral("uncaught error hook"),
            QStringLiteral("orientation"),
            QStringLiteral("system bars"),
            QStringLiteral("storage"),
            QStringLiteral("toolkit binding"),
            QStringLiteral("full screen"),
            QStringLiteral("progress overlay"),
            QStringLiteral("translations"),
            QStringLiteral("build configuration"),
            QStringLiteral("assets"),
            QStringLiteral("design overlay tool"),
            QStringLiteral("access token"),
            QStringLiteral("device"),
            QStringLiteral("payload"),
            QStringLiteral("terminal session"),
            QStringLiteral("context store"),
            QStringLiteral("connection health"),
            QStringLiteral("debug settings"),
            QStringLiteral("device tools"),
            QStringLiteral("image cache"),
        };
        // Those this build has: each runs, and the registrations come before all that use them.
        const QStringList required = {
            QStringLiteral("flushbar colour"),
            QStringLiteral("registrations"),
            QStringLiteral("toolkit error hook"),
            QStringLiteral("uncaught error hook"),
            QStringLiteral("orientation"),
            QStringLiteral("system bars"),
            QStringLiteral("storage"),
            QStringLiteral("translations"),
            QStringLiteral("build configuration"),
            QStringLiteral("assets"),
            QStringLiteral("access token"),
            QStringLiteral("device"),
            QStringLiteral("payload"),
            QStringLiteral("terminal session"),
            QStringLiteral("context store"),
            QStringLiteral("connection health"),
            QStringLiteral("device tools"),
            QStringLiteral("image cache"),
        };

        QStringList names;
        // Zero lets step 1 pass the first comparison. The strict "greater than" then rules out
        // both a number used twice and two steps in the wrong order, while gaps stay allowed.
        int previous = 0;
        for (const AppInitSteps::Step &step : AppInitSteps::steps()) {
            QVERIFY2(step.number > previous, qPrintable(step.name));
            // The range check has to come before order.at(), which must not be given an index
            // outside the list. Step 3, for example, reads index 2 and must be named
            // "registrations".
            QVERIFY2(step.number >= 1 && step.number <= order.size(), qPrintable(step.name));
            QCOMPARE(step.name, order.at(step.number - 1));
            previous = step.number;
            names << step.name;
        }
        // The loop above accepts a missing number, so a dropped step would go unnoticed there.
        // This pass demands the steps that may not be absent.
        for (const QString &name : required)
            QVERIFY2(names.contains(name), qPrintable(name));
    }

    void initLeavesServicesReady()
    {
        QCOMPARE(App::state(), App::State::Running);
        QCOMPARE(di<Config>().componentKey(), QStringLiteral("guest-screen-app"));
        QCOMPARE(AppSupport::color_flushbar_message(), QColor(0x8F, 0xC0, 0x56));
        QVERIFY(di<ToolsStorage>().isReady());
        // The build configuration's font step goes to FontsLoader.
        QVERIFY(di<ServicePlumeBuildConfig>().hasFontsDownloader());
        // QStringList::contains compares whole entries, so a log line must equal this text
        // exactly, the bracketed caller included.
        QVERIFY(messages().contains(QStringLiteral("[App.init] Инициализация завершена")));
    }

    // The first line of the log says what runs, on what, with which settings; the settings
    // report follows it.
    void firstLogLineNamesVersionQtOsAndSettings()
    {
        const QStringList lines = messages();
        QVERIFY(lines.size() >= 2);
        // The arg() overload with four strings fills the markers in one pass, so a percent sign
        // inside a version or system name is not taken for another marker.
        const QString expected = QStringLiteral("Запуск guest-screen версия[%1] ревизия[%2] Qt[%3] "
                                                "ОС[%4] настройки[")
                                     .arg(AppVersion::version(), AppVersion::revision(),
                                          QString::fromLatin1(qVersion()), AppVersion::osText());
        QVERIFY2(lines.at(0).contains(expected), qPrintable(lines.at(0)));
        // No settings file here: the local defaults, said at warning level.
        QVERIFY2(
            lines.at(0).endsWith(QStringLiteral("настройки[нет файла, значения по умолчанию]")),
            qPrintable(lines.at(0)));
        const auto events = di<LimitedConsoleOutput>().getCash();
        QCOMPARE(events.at(1).origin->level, LogLevel::Warning);
        QVERIFY2(lines.at(1).contains(QStringLiteral("Файл настроек не найден")),
                 qPrintable(lines.at(1)));
    }

    // Error reports name the release, the environment and the screen (as the log label does).
    void errorReportsCarryReleaseEnvironmentAndScreen()
    {
        const SentryOptions &options = di<SentryClient>().options();
        QVERIFY(di<SentryClient>().isStarted());
        QCOMPARE(options.release, QStringLiteral("guest-screen@") + AppVersion::version());
        QCOMPARE(options.environment, QStringLiteral("production"));
        const QString id = di<ServiceTerminals>().terminalId();
        // Checked before the tag: a missing tag gives an empty string, which would compare equal
        // to an empty id.
        QVERIFY(!id.isEmpty());
        QCOMPARE(options.tags.value(QStringLiteral("guest_id")), id);
        QCOMPARE(options.tags.value(QStringLiteral("revision")), AppVersion::revision());
    }

    void failingStepIsLoggedAndTheRestRuns()
    {
        // Only steps that reach their own code write here. The expected journal is "one", "later",
        // "last": step 2 leaves no entry, and "last" must come after the delayed "later".
        QStringList journal;
        std::vector<AppInitSteps::Step> steps = {
            { 1, QStringLiteral("one"),
              [&](AppInitSteps::Done done) {
                  journal << "one";
                  done();
              } },
            { 2, QStringLiteral("broken"),
              [](AppInitSteps::Done) {
                  // Throws before done is called, so it is up to the runner to log the failure and
                  // move on to step 3.
                  throw std::runtime_error("no file");
              } },
            { 3, QStringLiteral("later"),
              [&](AppInitSteps::Done done) {
                  // An asynchronous step: the next waits for it.
                  QTimer::singleShot(10, [&journal, done] {
                      // Runs from the timer, after the step function has returned. That is why
                      // done is captured by value, while the journal, which lives in the test
                      // function, can be captured by reference.
                      journal << "later";
                      done();
                  });
              } },
            { 4, QStringLiteral("last"),
              [&](AppInitSteps::Done done) {
                  journal << "last";
                  done();
                  // A second done from the same step. The runner has to put up with it without
                  // running a step again, as the journal expects each name once.
                  done();
              } },
        };
        bool finished = false;
        AppInitSteps::runAll(steps, [&] { finished = true; });
        // Step 3 finishes from a timer, so the end has to be waited for. The steps, the journal
        // and this flag all live in this frame and are used until then.
        QTRY_VERIFY(finished);
        QCOMPARE(journal, QStringList({ "one", "later", "last" }));
        const QStringList lines = messages();
        // The failure is looked up by the step's number and name, wherever it stands in the log.
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QString &line) {
            return line.contains(QStringLiteral("[2] broken"));
        }));
    }

    void rootShowsHomeFullScreen()
    {
        QQuickWindow *window = App::window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // Compared with the screen the window is on, whichever one the placement chose, so the
        // test does not depend on the number of screens.
        QCOMPARE(window->geometry(), window->screen()->geometry());
        QVERIFY(window->findChild<QQuickItem *>(QStringLiteral("screenHome")));
        QVERIFY(App::navigatorContext());
        QTRY_VERIFY(messages().contains(QStringLiteral("[App.instanceApp] Первый кадр")));
    }

    void navigatorPushesPopsAndClears()
    {
        ToolsNavigator &navigator = di<ToolsNavigator>();
        // Unpaired, the home screen opens the connection dialog: pages are tested without it.
        di<DialogNavigator>().closeAll();
        QTRY_COMPARE(navigator.depth(), 1);
        navigator.pop(); // only the first route: nothing happens
        QCOMPARE(navigator.depth(), 1);

        // The pushes take a URL, so the page has to be a real file. Its base name, TestPage, is
        // what currentName must give back later.
        const QString page = QDir(QDir::tempPath()).filePath(QStringLiteral("TestPage.qml"));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nItem { objectName: \"testPage\" }\n");
        file.close();

        QVERIFY(navigator.push(QUrl::fromLocalFile(page)));
        QVERIFY(navigator.pushCupertino(QUrl::fromLocalFile(page)));
        // One first route plus two pushes makes 3; the pop below leaves 2, and clearing goes back
        // to 1, not 0, because the first route stays.
        QCOMPARE(navigator.depth(), 3);
        QCOMPARE(navigator.navigator()->property("currentName").toString(),
                 QStringLiteral("TestPage"));
        navigator.pop();
        QCOMPARE(navigator.depth(), 2);
        navigator.clearBackStack();
        QCOMPARE(navigator.depth(), 1);
        // A check that fails earlier leaves the file behind, which does no harm: opening it with
        // WriteOnly on the next run empties it first.
        QFile::remove(page);
    }

    void toolkitErrorsBecomeUnhandledErrorLinesWarningsDoNot()
    {
        // A critical Qt message gets the "Unhandled error" prefix and a line break after its text;
        // the warning below is logged without the prefix. Both are read back at once, so they must
        // be written during the call.
        qCritical("something broken");
        QVERIFY(
            messages().last().startsWith(QStringLiteral("Unhandled error: something broken\n")));
        qWarning("something odd");
        QVERIFY(messages().last().startsWith(QStringLiteral("something odd")));
    }

    void errorFromAnotherThreadIsWrittenOnTheUiThread()
    {
        // Static, so that the reporter can set it without a capture. It outlives the function and
        // is therefore cleared before use.
        static QThread *reportedOn = nullptr;
        reportedOn = nullptr;
        const AppErrorHooks::Reporter previous = AppErrorHooks::reporter();
        AppErrorHooks::setReporter([](const QString &error, const QString &) {
            // Other errors may be reported in the meantime; only the worker's own may set the
            // thread.
            if (error == QLatin1String("odd on a worker"))
                reportedOn = QThread::currentThread();
        });
        std::unique_ptr<QThread> worker(QThread::create([] { qCritical("odd on a worker"); }));
        worker->start();
        // Blocks the UI thread without turning its event loop. A worker that needed the UI thread
        // to log its error would not end in time and would fail here; the report itself arrives in
        // the wait below.
        QVERIFY(worker->wait(5000));
        QTRY_VERIFY(reportedOn != nullptr);
        QCOMPARE(reportedOn, QCoreApplication::instance()->thread());
        QVERIFY(messages().last().startsWith(QStringLiteral("Unhandled error: odd on a worker")));
        // The reporter is shared by the whole process, so the earlier one goes back for the tests
        // that follow.
        AppErrorHooks::setReporter(previous);
    }

    void exceptionInEventHandlerIsLoggedAndLoopGoesOn()
    {
        Thrower thrower;
        // Posted, not sent, so the exception passes through the event loop. Qt takes ownership of
        // the event, and the receiver stays on the stack until the loop has delivered it.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_VERIFY(
            messages().last().startsWith(QStringLiteral("Unhandled error: handler failed")));
        // The event loop still runs.
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        QTRY_VERIFY(ran);
    }

    void screenChoice_data()
    {
        using Info = AppScreenPlacement::ScreenInfo;
        QTest::addColumn<QList<Info>>("screens");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("index");
        // Each screen is a name, a serial number and whether it is the primary one.
        const QList<Info> two = { { "DP-1", "SN-A", true }, { "HDMI-1", "SN-B", false } };
        const QList<Info> three
            = { { "DP-1", "", false }, { "DP-2", "", true }, { "HDMI-1", "", false } };
        // With no screens there is no valid index, hence -1. A single screen is taken even though
        // it is the primary one.
        QTest::newRow("none") << QList<Info> {} << "" << -1;
        QTest::newRow("single") << QList<Info> { { "DP-1", "", true } } << "" << 0;
        QTest::newRow("unset: first non-primary") << two << "" << 1;
        QTest::newRow("unset: first non-primary of three") << three << "" << 0;
        QTest::newRow("by name") << two << "DP-1" << 0;
        QTest::newRow("by serial") << two << "SN-B" << 1;
        // The index counts from 0, so "2" is HDMI-1. "7" matches nothing and falls back to the
        // rule for an unset value: the first non-primary screen, DP-1 at 0.
        QTest::newRow("by index") << three << "2" << 2;
        QTest::newRow("index out of range") << three << "7" << 0;
        QTest::newRow("unknown name") << two << "VGA-9" << 1;
        QTest::newRow("blanks around") << two << " DP-1 " << 0;
    }

    void screenChoice()
    {
        QFETCH(QList<AppScreenPlacement::ScreenInfo>, screens);
        QFETCH(QString, setting);
        QFETCH(int, index);
        QCOMPARE(AppScreenPlacement::chooseScreen(screens, setting), index);
    }
};

// Has to stand at global scope, outside the anonymous namespace, because it specialises a Qt
// template.
Q_DECLARE_METATYPE(AppScreenPlacement::ScreenInfo)

int main(int argc, char *argv[])
{
    // Built first and therefore destroyed last, after the test object and the application.
    TestHome home;
    AppApplication app(argc, argv);
    // Qt builds its per-application folders from these two names, so they are set before a test
    // starts the App.
    app.setOrganizationName(QStringLiteral("GuestScreenTests"));
    app.setApplicationName(QStringLiteral("TestAppStartup"));
    TestAppStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AppStartup.moc"
