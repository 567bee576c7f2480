#pragma once

#include <QString>

// The program's version as every output names it: the project version, the source revision
// it was built from ("unknown" outside a checkout) and the Qt it runs on.
class AppVersion
{
public:
    static inline const QString kProgramName = QStringLiteral("guest-screen");

    // "0.1.0": also QCoreApplication::applicationVersion.
    static QString version();
    // A short commit hash, or "unknown".
    static QString revision();
    // The Qt the program runs on (the build's Qt when they differ is in text()).
    static QString qtVersion();
    // The operating system, for the first log line and error reports.
    static QString osText();
    // The release error reports carry: "guest-screen@" + version.
    static QString sentryRelease();
    // What --version prints, one fact a line.
    static QString text();
    // The first log line: version, revision, Qt, the OS and the settings file used.
    static QString startLine(const QString &settingsFile);
};
