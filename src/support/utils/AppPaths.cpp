/*
 * Works out folder paths from the environment or the platform's standard locations. Each folder
 * method asks root() first and, when it is set, returns a fixed subfolder of it; otherwise it asks
 * QStandardPaths. Nothing is cached, so a change of the variable counts from the next call.
 */
#include "AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString underRoot(const QString &root, const QString &folder)
{
    // Only joins the names and creates nothing on disk; ToolsStorage::flush, for one, makes its
    // folder before it writes.
    return QDir(root).filePath(folder);
}
} // namespace

QString AppPaths::root()
{
    const QString value = qEnvironmentVariable(kEnvVariable);
    // A variable that is set but empty counts as not set.
    return value.isEmpty() ? QString() : QDir::cleanPath(value);
}

QString AppPaths::dataFolder()
{
    const QString base = root();
    if (!base.isEmpty())
        return underRoot(base, QStringLiteral("data"));
    // On Windows this location roams with the user's profile, unlike the local one used for logs
    // and reports.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString AppPaths::documentsFolder()
{
    const QString base = root();
    if (!base.isEmpty())
        return underRoot(base, QStringLiteral("Documents"));
#ifdef Q_OS_WIN
    // Machine-local (not roaming): logs, fonts and screenshots belong to this screen.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#else
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#endif
}

QString AppPaths::cacheFolder()
{
    const QString base = root();
    if (!base.isEmpty())
        return underRoot(base, QStringLiteral("cache"));
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString AppPaths::configFolder()
{
    const QString base = root();
    if (!base.isEmpty())
        return underRoot(base, QStringLiteral("config"));
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString AppPaths::logsFolder()
{
    const QString base = root();
    if (!base.isEmpty())
        return underRoot(base, QStringLiteral("logs"));
    // Machine-local on every platform: a roaming profile must not carry another till's log.
    return underRoot(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation),
                     QStringLiteral("logs"));
}

QString AppPaths::reportsFolder()
{
    // With a root of "/tmp/t" this gives "/tmp/t/reports", next to the other folders.
    const QString base = root();
    if (!base.isEmpty())
        return underRoot(base, QStringLiteral("reports"));
    return underRoot(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation),
                     QStringLiteral("reports"));
}
