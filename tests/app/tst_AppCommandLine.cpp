/*
 * Tests the command line at two levels: parsing and the choice of a screen are called directly
 * with tables, then the built program is started as a child process and judged by its exit code
 * and its two output streams. The child tests take an environment from withoutDisplay(), add what
 * the case needs and hand it to runProgram(), which returns a Run. Settings files go into one
 * temporary directory shared by the slots, where a later row overwrites an earlier one's file. For
 * the screenshot the test process itself plays the running screen and must answer while its child
 * waits.
 */
#include "AppCommandLine.h"
#include "AppScreenshot.h"
#include "AppSettings.h"
#include "AppVersion.h"
#include "TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

namespace {
using Action = AppCommandLine::Action;

// What is known of a child process after runProgram(). The defaults describe one that did not
// start; code -1 also stands for a crash. Look at finished before code: after a time-out the exit
// code means nothing yet.
struct Run
{
    int code = -1;
    QString out;
    QString err;
    bool finished = false;
};

// An environment in which a GUI application could not start: no display, and a platform that
// needs one. What answers here needs no display.
QProcessEnvironment withoutDisplay()
{
    // Starts from a copy of this process's environment, so changes made with qputenv() are passed
    // on too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A settings file named in the tester's own shell would otherwise decide the results; tests
    // that want a file insert the variable again.
    env.remove(QStringLiteral("GUEST_SCREEN_SETTINGS"));
    // The xcb platform needs an X server, so a program that created its GUI application here would
    // end at once instead of answering.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

// Runs the program and keeps the event loop turning meanwhile (the screenshot server of the
// test answers on it).
Run runProgram(const QStringList &arguments, const QProcessEnvironment &env)
{
    // The QProcess destructor kills a child that is still running, so a time-out below leaves no
    // process behind.
    QProcess process;
    process.setProcessEnvironment(env);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(GS_SCREEN_BIN), arguments);
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    // The spy's wait() runs the event loop, which waitForFinished() would not do for the rest of
    // this process: the screenshot server could not reply, and child and test would wait for each
    // other until the time-out.
    run.finished = finished.wait(30000);
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The two channels are kept apart because the tests also fix where a text appears: answers in
    // standard output, complaints in standard error.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The row of the chosen screen ends with "<-". Returns the first such line, or an empty string if
// there is none; that there is just one mark is for the caller to verify by counting.
QString chosenLine(const QString &out)
{
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.endsWith(QStringLiteral("<-")))
            return line;
    return {};
}
} // namespace

// The technician's options: answered without starting the screen, with the exit codes a
// script can rely on (0 fine, 1 a problem found, 2 a wrong command line).
class TestAppCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Empties an existing file of that name first, so rows can reuse one name in m_dir without
    // remains of a longer earlier text.
    QString writeFile(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
        return path;
    }

private slots:
    void parsing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("error");
        QTest::newRow("--help") << QStringList { "--help" } << Action::Help << "";
        QTest::newRow("-h") << QStringList { "-h" } << Action::Help << "";
        QTest::newRow("-?") << QStringList { "-?" } << Action::Help << "";
        QTest::newRow("--version") << QStringList { "--version" } << Action::Version << "";
        QTest::newRow("-v") << QStringList { "-v" } << Action::Version << "";
        QTest::newRow("--check-config")
            << QStringList { "--check-config" } << Action::CheckConfig << "";
        QTest::newRow("--list-screens")
            << QStringList { "--list-screens" } << Action::ListScreens << "";
        QTest::newRow("--screenshot") << QStringList { "--screenshot" } << Action::Screenshot << "";
        QTest::newRow("unknown option")
            << QStringList { "--bogus" } << Action::Error << "Unknown option 'bogus'.";
        // The whole word after the single dash is reported, so "-platform" is not taken apart into
        // the short options p, l, a and so on. The stray "offscreen" is not mentioned: the unknown
        // option comes first.
        QTest::newRow("Qt's own options are not ours")
            << QStringList { "-platform", "offscreen" } << Action::Error
            << "Unknown option 'platform'.";
        // Each of the two is valid alone; it is the combination that is refused.
        QTest::newRow("two options")
            << QStringList { "--version", "--help" } << Action::Error << "One option at a time.";
        QTest::newRow("an option and an argument")
            << QStringList { "--version", "{}" } << Action::Error
            << "Unexpected argument '{}': a payload goes first, without options.";
        // A dash without a name counts as an argument, not as an option, yet it still makes this a
        // command line and not a start.
        QTest::newRow("a lone dash") << QStringList { "-" } << Action::Error
                                     << "Unexpected argument '-': a payload goes first, without "
                                        "options.";
    }

    void parsing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QString, error);
        // Both functions expect the program's name at index 0, as in argv.
        const QStringList all = QStringList { QStringLiteral("guest-screen") } + arguments;
        // Must hold for the faulty rows as well: if a mistyped option were not recognised as a
        // command line, it would start the screen instead of giving an error.
        QVERIFY(AppCommandLine::isCommandLine(all));
        const AppCommandLine::Parsed parsed = AppCommandLine::parse(all);
        QCOMPARE(parsed.action, action);
        QCOMPARE(parsed.error, error);
    }

    // A start is a start: no argument, or a payload first (options after it are the payload's).
    void payloadsAreNotOptions()
    {
        QVERIFY(!AppCommandLine::isCommandLine({ "guest-screen" }));
        QVERIFY(!AppCommandLine::isCommandLine({ "guest-screen", "{\"connection\":{}}" }));
        // The first argument alone decides: "--version" after a payload does not turn a start into
        // a question.
        QVERIFY(!AppCommandLine::isCommandLine({ "guest-screen", "{}", "--version" }));
        QVERIFY(AppCommandLine::isCommandLine({ "guest-screen", "--version" }));
    }

    void screenChoice_data()
    {
        using Row = AppCommandLine::ScreenRow;
        QTest::addColumn<QList<Row>>("screens");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("chosen"); // the name on the marked line; empty: none
        QTest::addColumn<QString>("note");
        // The two monitors stand side by side: the guest's x of 1366 is the primary's width.
        const Row primary { "eDP-1", "PN123", QRect(0, 0, 1366, 768), true };
        const Row guest { "HDMI-1", "GS-42", QRect(1366, 0, 1024, 768), false };
        QTest::newRow("one screen: the primary") << QList<Row> { primary } << ""
                                                 << "eDP-1"
                                                 << "display/screen is empty";
        QTest::newRow("two: the non-primary") << QList<Row> { primary, guest } << ""
                                              << "HDMI-1"
                                              << "display/screen is empty";
        QTest::newRow("by name") << QList<Row> { primary, guest } << "eDP-1"
                                 << "eDP-1"
                                 << "display/screen \"eDP-1\" chooses screen 0.";
        // The guest is listed first here, so the primary has index 1: the number in the note is
        // the position in the given list, whatever screen is primary.
        QTest::newRow("by serial") << QList<Row> { guest, primary } << "PN123"
                                   << "eDP-1"
                                   << "display/screen \"PN123\" chooses screen 1.";
        // Neither screen has "0" as name or serial number, so only the index can match.
        QTest::newRow("by index") << QList<Row> { primary, guest } << "0"
                                  << "eDP-1"
                                  << "display/screen \"0\" chooses screen 0.";
        // A setting without a match falls back to the rule for an empty one, the non-primary
        // screen, and the note has to say so.
        QTest::newRow("a setting that matches nothing")
            << QList<Row> { primary, guest } << "DP-9"
            << "HDMI-1"
            << "display/screen \"DP-9\" matches no screen";
        QTest::newRow("no screen") << QList<Row> {} << ""
                                   << ""
                                   << "";
    }

    void screenChoice()
    {
        QFETCH(QList<AppCommandLine::ScreenRow>, screens);
        QFETCH(QString, setting);
        QFETCH(QString, chosen);
        QFETCH(QString, note);
        const AppCommandLine::Answer answer = AppCommandLine::listScreens(screens, setting);
        // An empty list is an error for the caller's script: code 1 and a message in err, with no
        // table to look at.
        if (chosen.isEmpty()) {
            QCOMPARE(answer.code, 1);
            QCOMPARE(answer.err, QStringLiteral("No screen found.\n"));
            return;
        }
        QCOMPARE(answer.code, 0);
        const QString line = chosenLine(answer.out);
        // The blanks on both sides make the name match as a whole column; without them "DP-1"
        // would also be found within "eDP-1".
        QVERIFY2(line.contains(QStringLiteral(" ") + chosen + QStringLiteral(" ")),
                 qPrintable(answer.out));
        // Counted over the whole output, so the explaining notes must not contain the mark either.
        QCOMPARE(answer.out.count(QStringLiteral("<-")), 1);
        QVERIFY2(answer.out.contains(note), qPrintable(answer.out));
        // Every screen's facts are listed.
        for (const AppCommandLine::ScreenRow &row : screens) {
            QVERIFY(answer.out.contains(row.name));
            QVERIFY(answer.out.contains(row.serialNumber));
            // Size and position in one word, for example "1024x768+1366+0" for the guest.
            QVERIFY(answer.out.contains(QStringLiteral("%1x%2+%3+%4")
                                            .arg(row.geometry.width())
                                            .arg(row.geometry.height())
                                            .arg(row.geometry.x())
                                            .arg(row.geometry.y())));
        }
    }

    // The built program over a table of command lines, without a display.
    void program_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("settings"); // written and named by GUEST_SCREEN_SETTINGS
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("out"); // each must appear in standard output
        QTest::addColumn<QStringList>("err"); // each must appear in standard error
        QTest::addColumn<QStringList>("never"); // none may appear in either

        const QStringList none;
        // Built from AppVersion and from the Qt this test runs with, so a new release needs no
        // change here, but the program has to run with the same Qt library.
        const QStringList version { AppVersion::kProgramName + QLatin1Char(' ')
                                        + AppVersion::version() + QLatin1Char('\n'),
                                    QStringLiteral("revision ") + AppVersion::revision(),
                                    QStringLiteral("Qt ") + QString::fromLatin1(qVersion()) };
        QTest::newRow("--help") << QStringList { "--help" } << QByteArray() << 0
                                << QStringList { "Usage:",         "--version",    "--check-config",
                                                 "--list-screens", "--screenshot", "[payload]" }
                                << none << none;
        QTest::newRow("--version")
            << QStringList { "--version" } << QByteArray() << 0 << version << none << none;
        QTest::newRow("-v") << QStringList { "-v" } << QByteArray() << 0 << version << none << none;
        // For a wrong command line the usage belongs in standard error, unlike with --help, where
        // it is the answer itself.
        QTest::newRow("unknown option: the usage, exit 2")
            << QStringList { "--bogus" } << QByteArray() << 2 << none
            << QStringList { "Unknown option 'bogus'.", "Usage:", "--check-config" } << none;
        QTest::newRow("two options: exit 2")
            << QStringList { "--help", "--version" } << QByteArray() << 2 << none
            << QStringList { "One option at a time." } << none;

        const QByteArray good("[services]\nauthUrl=https://auth.example.com\n"
                              "[auth]\npassword=Zq7;x, y\n");
        QTest::newRow("--check-config: a good file")
            << QStringList { "--check-config" } << good << 0
            << QStringList { "Settings file: ",
                             "services/authUrl",
                             "https://auth.example.com  [file, line 2]",
                             "auth/password",
                             "******** (set)  [file, line 4]",
                             "health/summarySeconds",
                             "1800  [default]",
                             "sentry/environment",
                             "production  [default]",
                             "No problems." }
            << none << QStringList { "Zq7", "x, y" };
        const QByteArray broken("[services]\nauthUrl=https://auth.example.com\nno equals here\n"
                                "[health]\nsummarySeconds=soon\n[auth\npassword=Zq7;x, y\n");
        QTest::newRow("--check-config: problems, exit 1")
            << QStringList { "--check-config" } << broken << 1
            << QStringList { "https://auth.example.com  [file, line 2]",
                             "******** (set)  [file, line 7]",
                             "1800  [default]",
                             "Problems: 3",
                             ".ini:3: line without \"=\"",
                             ".ini:5: health/summarySeconds \"soon\" is not a whole number",
                             ".ini:6: section header not closed" }
            << none << QStringList { "Zq7", "x, y" };
        // The "-" is never written to a file; program() treats it like an empty array and leaves
        // the variable unset. Having no settings file is not a problem, hence code 0.
        QTest::newRow("--check-config: no file")
            << QStringList { "--check-config" } << QByteArray("-") << 0
            << QStringList { "Settings file: none found; the local defaults are used.",
                             "Looked in: $GUEST_SCREEN_SETTINGS", "No problems." }
            << none << none;
        // Certain to find nobody, because program() gives the child a random user name.
        QTest::newRow("--screenshot: no screen runs, exit 1")
            << QStringList { "--screenshot" } << QByteArray() << 1 << none
            << QStringList { "No guest screen is running" } << none;
    }

    void program()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, settings);
        QFETCH(int, code);
        QFETCH(QStringList, out);
        QFETCH(QStringList, err);
        QFETCH(QStringList, never);

        QProcessEnvironment env = withoutDisplay();
        // A user of its own: no running screen's socket is in play.
        env.insert(QStringLiteral("USER"),
                   QStringLiteral("gs") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        // Without a file the variable stays absent, as withoutDisplay() left it.
        if (!settings.isEmpty() && settings != "-")
            env.insert(AppSettings::kEnvVariable,
                       writeFile(QStringLiteral("guest-screen.ini"), settings));
        const Run run = runProgram(arguments, env);
        QVERIFY(run.finished);
        // The forbidden texts are searched in both streams: a password must not slip out through
        // an error message either.
        const QString both = run.out + run.err;
        // QVERIFY2 instead of QCOMPARE, so that a wrong exit code is reported along with what the
        // program printed.
        QVERIFY2(run.code == code,
                 qPrintable(QStringLiteral("exit %1\n%2").arg(run.code).arg(both)));
        for (const QString &text : out)
            QVERIFY2(run.out.contains(text), qPrintable(text + QStringLiteral(" in:\n") + run.out));
        for (const QString &text : err)
            QVERIFY2(run.err.contains(text), qPrintable(text + QStringLiteral(" in:\n") + run.err));
        for (const QString &text : never)
            QVERIFY2(!both.contains(text), qPrintable(text));
        if (settings.isEmpty() || settings == "-")
            return;
        // The file is named as it was given.
        QVERIFY(run.out.contains(m_dir.filePath(QStringLiteral("guest-screen.ini"))));
    }

    // Two monitors: the one that is not the primary is the guest's, unless the setting names
    // another. (The platform decides which is the primary and lists that one first.)
    void programListsScreens_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("chosen"); // empty: the non-primary one
        QTest::newRow("no setting") << QByteArray() << "";
        // This row and the next name one screen each, so one of them overrides the default choice,
        // whichever screen the platform makes the primary.
        QTest::newRow("by name, the primary") << QByteArray("[display]\nscreen=guest\n") << "guest";
        QTest::newRow("by name, the other") << QByteArray("[display]\nscreen=till\n") << "till";
    }

    void programListsScreens()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, chosen);
        // The offscreen platform reads its monitors from this JSON: "till" at 0,0 and "guest" to
        // the right of it. With a dpr of 1 the sizes come back as they are written here.
        const QString config = writeFile(
            QStringLiteral("screens.json"),
            "{ \"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": false, "
            "\"screens\": [ { \"name\": \"till\", \"x\": 0, \"y\": 0, \"width\": 1366, "
            "\"height\": 768, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 }, "
            "{ \"name\": \"guest\", \"x\": 1366, \"y\": 0, \"width\": 1024, \"height\": 768, "
            "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }");
        QProcessEnvironment env = withoutDisplay();
        // Replaces the xcb set by withoutDisplay(): listing screens needs a working platform, and
        // this one provides them without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config);
        if (!settings.isEmpty())
            env.insert(AppSettings::kEnvVariable,
                       writeFile(QStringLiteral("screens.ini"), settings));
        const Run run = runProgram({ QStringLiteral("--list-screens") }, env);
        QVERIFY(run.finished);
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        // The two geometries prove that the configuration file was read and the platform's own
        // default screen is not in use.
        QVERIFY2(run.out.contains(QStringLiteral("1366x768+0+0")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("1024x768+1366+0")), qPrintable(run.out));
        const QString line = chosenLine(run.out);
        QCOMPARE(run.out.count(QStringLiteral("<-")), 1);
        // Without a setting the expected screen is known by the "no" in its primary column, not by
        // name, since the platform decides which of the two that is.
        if (chosen.isEmpty())
            QVERIFY2(line.contains(QStringLiteral(" no ")), qPrintable(run.out));
        else
            QVERIFY2(line.contains(QStringLiteral(" ") + chosen + QStringLiteral(" ")),
                     qPrintable(run.out));
    }

    // A running screen (here the test's own window and socket) answers with the PNG's path.
    void programTakesAScreenshot()
    {
        const QString user
            = QStringLiteral("gs") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // The socket depends on the user, so the name has to be set here before the server is
        // created and be the same in the child's environment. It stays set for the rest of this
        // process; program() is unaffected, as it inserts a user of its own.
        qputenv("USER", user.toLatin1());
        QQuickWindow window;
        window.resize(320, 200);
        window.show();
        // The server takes its picture from this window, so the window has to be on screen before
        // a child may ask.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppScreenshot server(&window);
        QVERIFY(server.isListening());
        // Must exist before the child runs: the signal comes while runProgram() turns the event
        // loop.
        QSignalSpy taken(&server, &AppScreenshot::taken);

        QProcessEnvironment env = withoutDisplay();
        env.insert(QStringLiteral("USER"), user);
        const Run run = runProgram({ QStringLiteral("--screenshot") }, env);
        QVERIFY(run.finished);
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        QCOMPARE(taken.size(), 1);
        const QString path = run.out.trimmed();
        // The child prints the very path the server announced, with only the line end added.
        QCOMPARE(path, taken.at(0).at(0).toString());
        QVERIFY(QFileInfo(path).isFile());
        // The picture is measured in device pixels: 320x200 at a ratio of 1, 640x400 at a ratio of
        // 2.
        QCOMPARE(QImage(path).size(), window.size() * window.devicePixelRatio());
        // Reached only if the checks above passed, since a failed one leaves the slot; a picture
        // of the wrong size therefore stays for inspection.
        QFile::remove(path);
    }
};

GS_TEST_MAIN(TestAppCommandLine)
#include "tst_AppCommandLine.moc"
