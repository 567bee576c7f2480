#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class AppSettings;

// The technician's command line. It is read before the launch argument: a payload starts with
// "{", an option with "-". --help, --version and --check-config need no display and answer
// before any GUI exists; --list-screens asks the windowing system; --screenshot asks the
// running screen over its local socket. Unknown options end with the usage and exit code 2.
class AppCommandLine
{
public:
    enum class Action { Help, Version, CheckConfig, ListScreens, Screenshot, Error };

    struct Parsed
    {
        Action action = Action::Error;
        QString error; // Action::Error only
    };

    // What to print and the exit code.
    struct Answer
    {
        QString out;
        QString err;
        int code = 0;
    };

    struct ScreenRow
    {
        QString name;
        QString serialNumber;
        QRect geometry;
        bool primary = false;
    };

    static constexpr int kUsageError = 2;
    // How long --screenshot waits for the running screen to take and write the picture.
    static constexpr int kConnectMs = 2000;
    static constexpr int kAnswerMs = 10000;

    // Whether the arguments are options for this command line rather than a start: the
    // first one (after the program) starts with "-".
    static bool isCommandLine(const QStringList &arguments);
    // The arguments include the program's name first, as QCoreApplication::arguments().
    static Parsed parse(const QStringList &arguments);

    // Makes the application object the action needs, answers, prints; returns the exit code.
    static int run(int argc, char *argv[]);

    static Answer help();
    static Answer version();
    static Answer checkConfig(const AppSettings &settings);
    static Answer listScreens(const QList<ScreenRow> &screens, const QString &setting);
    // Asks the screen listening on that local socket for a screenshot.
    static Answer screenshot(const QString &serverName);

private:
    static QString usage();
};
