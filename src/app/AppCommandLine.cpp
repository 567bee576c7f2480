/*
 * Answers one technician's option per run, as text for the two output streams plus an exit code.
 * run() decodes argv, parse() turns it into a single Action or an error, and the matching method
 * builds an Answer that AppConsole prints at the end. Parsing comes before any application object
 * exists, because its result decides which kind is created. The answering methods print nothing
 * themselves and share no state; the settings, screen rows and socket name they need are passed
 * in.
 */
#include "AppCommandLine.h"

#include "App.h"
#include "AppConsole.h"
#include "AppScreenPlacement.h"
#include "AppScreenshot.h"
#include "AppSettings.h"
#include "AppVersion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QScreen>
#include <memory>

namespace {
// The options are kept as objects so that parse() can ask isSet() with the very object it
// registered, not with a name typed a second time.
struct Options
{
    QCommandLineOption help { { QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?") },
                              QStringLiteral("Show this help and exit.") };
    QCommandLineOption version { { QStringLiteral("v"), QStringLiteral("version") },
                                 QStringLiteral("Show the version, the source revision and the "
                                                "Qt version, and exit.") };
    QCommandLineOption checkConfig {
        QStringLiteral("check-config"),
        QStringLiteral("Read the settings as a start would; show the file used, every key with "
                       "its value (secrets masked) and where it came from, and every problem. "
                       "Exit code 1 when there is a problem.")
    };
    QCommandLineOption listScreens {
        QStringLiteral("list-screens"),
        QStringLiteral("List the monitors (name, serial, geometry, primary) and mark the one "
                       "the guest screen would use.")
    };
    QCommandLineOption screenshot {
        QStringLiteral("screenshot"),
        QStringLiteral("Ask the running guest screen for a PNG of its window and print the "
                       "file's path. Exit code 1 when none runs.")
    };
};

// Both parse() and usage() go through here, so the accepted options and the help text cannot drift
// apart.
void describe(QCommandLineParser &parser, const Options &options)
{
    parser.setApplicationDescription(
        QStringLiteral("The guest screen beside a point-of-sale terminal. The point-of-sale "
                       "plug-in starts it with its payload JSON as the first argument; without "
                       "one it opens its connection dialog. Given an option instead, it answers "
                       "and exits without showing the screen."));
    // Makes "-version" mean "--version"; by default Qt would read it as the bundled short options
    // v, e, r, s, i, o and n.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({ options.help, options.version, options.checkConfig, options.listScreens,
                        options.screenshot });
    // Declared for the help text only: parse() refuses positional arguments.
    parser.addPositionalArgument(QStringLiteral("payload"),
                                 QStringLiteral("The plug-in payload, a JSON object (starts with "
                                                "\"{\"); a start, not an option."),
                                 QStringLiteral("[payload]"));
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// Pads on the right up to the width: "ab" with 4 becomes "ab" and two spaces. Longer text is kept
// whole, not cut.
QString padded(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

// Size first, then position: a 1920 by 1080 screen whose left edge is at x 1280 gives
// "1920x1080+1280+0".
QString geometryText(const QRect &rect)
{
    return QStringLiteral("%1x%2+%3+%4")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y());
}
} // namespace

// Index 0 is the program, so a start without arguments gives false. An unknown option such as "-x"
// still gives true, so a typing mistake ends in the usage text and not in a start.
bool AppCommandLine::isCommandLine(const QStringList &arguments)
{
    return arguments.size() > 1 && arguments.at(1).startsWith(QLatin1Char('-'));
}

// Checks in order: Qt's own parse error, a stray positional argument, then the number of options.
// It uses QCommandLineParser::parse() and not process(), which would print and end the program by
// itself.
AppCommandLine::Parsed AppCommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    const Options options;
    describe(parser, options);
    if (!parser.parse(arguments))
        return { Action::Error, parser.errorText() };
    if (!parser.positionalArguments().isEmpty())
        return { Action::Error,
                 QStringLiteral("Unexpected argument '%1': a payload goes first, without "
                                "options.")
                     .arg(parser.positionalArguments().constFirst()) };
    // The pointers refer to members of the local `options`, which must outlive this table.
    const QList<std::pair<const QCommandLineOption *, Action>> actions = {
        { &options.help, Action::Help },
        { &options.version, Action::Version },
        { &options.checkConfig, Action::CheckConfig },
        { &options.listScreens, Action::ListScreens },
        { &options.screenshot, Action::Screenshot },
    };
    // Stays the result when no listed option is set, for instance for "--" alone, which passes
    // isCommandLine() but names no option.
    Parsed parsed { Action::Error, QStringLiteral("No option given.") };
    int given = 0;
    // Counts different options, not occurrences: "--help --help" gives 1 and passes, "--help
    // --version" gives 2 and is refused below, whatever `parsed` holds by then.
    for (const auto &[option, action] : actions) {
        if (parser.isSet(*option)) {
            ++given;
            parsed = { action, {} };
        }
    }
    if (given > 1)
        return { Action::Error, QStringLiteral("One option at a time.") };
    return parsed;
}

// Qt takes the program name in the help text from the application object, so run() creates that
// object before it asks for this text.
QString AppCommandLine::usage()
{
    QCommandLineParser parser;
    const Options options;
    describe(parser, options);
    return parser.helpText();
}

AppCommandLine::Answer AppCommandLine::help()
{
    return { usage(), {}, 0 };
}

AppCommandLine::Answer AppCommandLine::version()
{
    return { AppVersion::text(), {}, 0 };
}

// The whole report goes to `out` even when there are problems. Only the exit code differs, so a
// script can test the code while a person reads the list.
AppCommandLine::Answer AppCommandLine::checkConfig(const AppSettings &settings)
{
    QString out;
    // An empty path means no file was found, and the searched places are listed to show where one
    // could go. A path without fileRead() means a file was found but its values are not in use.
    if (settings.path().isEmpty())
        out += QStringLiteral("Settings file: none found; the local defaults are used.\n"
                              "Looked in: %1\n")
                   .arg(AppSettings::searchedPlaces().join(QStringLiteral(", ")));
    else if (!settings.fileRead())
        out += QStringLiteral("Settings file: %1 (not read; the defaults are used)\n")
                   .arg(settings.path());
    else
        out += QStringLiteral("Settings file: %1\n").arg(settings.path());
    out += QLatin1Char('\n');

    // The longest key name sets the column width, so all keys are measured before the first row is
    // written.
    int keyWidth = 3;
    for (const AppSettings::Key &key : AppSettings::keys())
        keyWidth = qMax(keyWidth, int(key.name.size()));
    for (const AppSettings::Key &key : AppSettings::keys()) {
        // A line number exists only for a value that came from the file.
        const QString from = settings.source(key.name) == AppSettings::Source::File
            ? QStringLiteral("file, line %1").arg(settings.lineOf(key.name))
            : QStringLiteral("default");
        // Values go through shownValue(), which masks the secret ones; printing settings.value()
        // directly would show passwords on the console.
        out += QStringLiteral("%1  %2  [%3]\n")
                   .arg(padded(key.name, keyWidth),
                        AppSettings::shownValue(key.name, settings.value(key.name)), from);
    }
    out += QLatin1Char('\n');
    if (settings.problems().isEmpty()) {
        out += QStringLiteral("No problems.\n");
        return { out, {}, 0 };
    }
    out += QStringLiteral("Problems: %1\n").arg(settings.problems().size());
    for (const AppSettings::Problem &problem : settings.problems())
        out += QStringLiteral("  ") + settings.problemText(problem) + QLatin1Char('\n');
    return { out, {}, 1 };
}

AppCommandLine::Answer AppCommandLine::listScreens(const QList<ScreenRow> &screens,
                                                   const QString &setting)
{
    // Same order as `screens`, so the chosen index is valid for both lists and equals the number
    // printed in the "#" column.
    QList<AppScreenPlacement::ScreenInfo> infos;
    for (const ScreenRow &row : screens)
        infos.append({ row.name, row.serialNumber, row.primary });
    const int chosen = AppScreenPlacement::chooseScreen(infos, setting);
    // A negative index means nothing could be chosen. Returning here keeps screens.at(chosen)
    // further down within range.
    if (chosen < 0)
        return { {}, QStringLiteral("No screen found.\n"), 1 };

    // Each column starts with its heading at index 0, so the heading counts towards the width and
    // screen i sits at index i + 1.
    QStringList names { QStringLiteral("Name") }, serials { QStringLiteral("Serial") },
        geometries { QStringLiteral("Geometry") };
    for (const ScreenRow &row : screens) {
        names << row.name;
        serials << (row.serialNumber.isEmpty() ? QStringLiteral("-") : row.serialNumber);
        geometries << geometryText(row.geometry);
    }
    auto widest = [](const QStringList &texts) {
        int width = 0;
        for (const QString &text : texts)
            width = qMax(width, int(text.size()));
        return width;
    };
    const int nameWidth = widest(names), serialWidth = widest(serials),
              geometryWidth = widest(geometries);
    QString out = QStringLiteral("#  %1  %2  %3  Primary  Chosen\n")
                      .arg(padded(names[0], nameWidth), padded(serials[0], serialWidth),
                           padded(geometries[0], geometryWidth));
    // The 7 is the length of the heading "Primary". trimmed() drops the trailing blanks of rows
    // without the "<-" mark, and the newline is added after it because it would be trimmed too.
    for (int i = 0; i < screens.size(); ++i) {
        out += QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                   .arg(padded(QString::number(i), 1), padded(names[i + 1], nameWidth),
                        padded(serials[i + 1], serialWidth),
                        padded(geometries[i + 1], geometryWidth),
                        padded(yesNo(screens[i].primary), 7),
                        i == chosen ? QStringLiteral("<-") : QString())
                   .trimmed()
            + QLatin1Char('\n');
    }
    const QString wanted = setting.trimmed();
    out += QLatin1Char('\n');
    if (wanted.isEmpty()) {
        out += QStringLiteral("display/screen is empty: the first non-primary screen, else the "
                              "primary.\n");
    } else {
        // chooseScreen() returns only an index, so whether the setting matched or the fallback
        // applied is worked out from the chosen row. With the setting "7" and screen 1 chosen, the
        // row matches only if its name or serial is "7"; otherwise the fallback is reported.
        const ScreenRow &row = screens.at(chosen);
        const bool matched = row.name == wanted
            || (!row.serialNumber.isEmpty() && row.serialNumber == wanted)
            || wanted == QString::number(chosen);
        out += matched
            ? QStringLiteral("display/screen \"%1\" chooses screen %2.\n").arg(wanted).arg(chosen)
            : QStringLiteral("display/screen \"%1\" matches no screen: the first "
                             "non-primary screen, else the primary.\n")
                  .arg(wanted);
    }
    return { out, {}, 0 };
}

// Runs without an event loop: the waitFor calls drive the socket themselves. Nothing is written to
// the socket; connecting is the whole request.
AppCommandLine::Answer AppCommandLine::screenshot(const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(kConnectMs))
        return { {},
                 QStringLiteral("No guest screen is running (nobody answers on the local socket "
                                "%1).\n")
                     .arg(serverName),
                 1 };
    // The screen answers with one line, the file's path, then closes.
    constexpr qint64 kMaxAnswer = 4096;
    QByteArray answer;
    // One time budget for the whole answer. Each wait gets only what is left, so if the first
    // piece takes 4 of the 10 seconds, the next wait lasts at most 6.
    const QDeadlineTimer deadline(kAnswerMs);
    while (!answer.contains('\n') && answer.size() < kMaxAnswer && !deadline.hasExpired()) {
        // Buffered data is read at once, since waitForReadyRead() waits for new data. A false
        // result means the time ran out or the screen closed the connection, and the loop ends
        // with what has arrived.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.read(kMaxAnswer - answer.size());
    }
    socket.abort();
    // An answer that is only a newline gives an empty path and is reported as a failed screenshot.
    const QString path = QString::fromUtf8(answer.left(answer.indexOf('\n'))).trimmed();
    if (path.isEmpty())
        return { {}, QStringLiteral("The guest screen wrote no screenshot (see its log).\n"), 1 };
    return { path + QLatin1Char('\n'), {}, 0 };
}

int AppCommandLine::run(int argc, char *argv[])
{
    // Decoded by hand because QCoreApplication::arguments() needs an application object, and none
    // exists yet.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Parsed parsed = parse(arguments);

    // Only the screen list needs the windowing system; the rest answer without a display.
    std::unique_ptr<QCoreApplication> application;
    if (parsed.action == Action::ListScreens) {
#ifdef Q_OS_LINUX
        // QGuiApplication ends the whole process when it cannot reach a display, so the common
        // case is caught first and explained. One of the three variables being set is enough to
        // let the attempt go ahead.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            AppConsole::show({},
                             QStringLiteral("No display: set DISPLAY (or QT_QPA_PLATFORM) "
                                            "to list the screens.\n"));
            return 1;
        }
#endif
        // Qt keeps a reference to argc, not a copy, so it must be this function's parameter, which
        // outlives `application`.
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    App::setIdentity();

    Answer answer;
    switch (parsed.action) {
    case Action::Help:
        answer = help();
        break;
    case Action::Version:
        answer = version();
        break;
    case Action::CheckConfig:
        answer = checkConfig(AppSettings());
        break;
    case Action::ListScreens: {
        QList<ScreenRow> rows;
        // The position in QGuiApplication::screens() becomes the screen's number in the list.
        for (QScreen *screen : QGuiApplication::screens())
            rows.append({ screen->name(), screen->serialNumber(), screen->geometry(),
                          screen == QGuiApplication::primaryScreen() });
        answer = listScreens(rows, AppSettings().value(QStringLiteral("display/screen")));
        break;
    }
    case Action::Screenshot:
        answer = screenshot(AppScreenshot::serverName());
        break;
    case Action::Error:
        // Reads "program: message", a blank line, then the usage, all on the error stream with
        // exit code 2.
        answer
            = { {},
                QStringLiteral("%1: %2\n\n%3").arg(AppVersion::kProgramName, parsed.error, usage()),
                kUsageError };
        break;
    }
    AppConsole::show(answer.out, answer.err);
    return answer.code;
}
