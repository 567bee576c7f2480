/*
 * Finds the assets directory afresh on each call: first the override, then the environment
 * variable, then the base directory.
 */
#include "AppAssetsPath.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overrideDir()
{
    // A function-local static is built on first use, so static initialization order cannot matter.
    static QString dir;
    return dir;
}
} // namespace

QString AppAssetsPath::dir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    const QString fromEnv = qEnvironmentVariable(kEnvVariable);
    if (!fromEnv.isEmpty())
        return fromEnv;
    // applicationDirPath needs a live application object; without one the working directory serves
    // as base.
    const QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                      : QDir::currentPath();
    return QDir(base).filePath(QStringLiteral("assets"));
}

QString AppAssetsPath::filePath(const QString &asset)
{
    QString relative = asset;
    if (relative.startsWith(QLatin1String("assets/")))
        relative.remove(0, 7);
    return QDir(dir()).filePath(relative);
}

void AppAssetsPath::setOverride(const QString &dir)
{
    overrideDir() = dir;
}
