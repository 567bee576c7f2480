/*
 * Composes version texts from constants fixed at build time and facts asked of Qt at run time. The
 * single facts feed the longer texts, so the outputs agree with one another.
 */
#include "AppVersion.h"

#include "AppVersionInfo.h"

#include <QSysInfo>
#include <QtGlobal>

QString AppVersion::version()
{
    return QStringLiteral(GS_VERSION_TEXT);
}

QString AppVersion::revision()
{
    return QStringLiteral(GS_REVISION_TEXT);
}

QString AppVersion::qtVersion()
{
    // qVersion() reports the library loaded now, which can differ from the one compiled against.
    return QString::fromLatin1(qVersion());
}

QString AppVersion::osText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(", ")
        + QSysInfo::currentCpuArchitecture();
}

QString AppVersion::sentryRelease()
{
    return kProgramName + QLatin1Char('@') + version();
}

QString AppVersion::text()
{
    QString qt = qtVersion();
    // The build's Qt is added only when it differs, which explains a swapped library without
    // lengthening the usual output.
    if (qt != QLatin1String(GS_QT_BUILD_VERSION_TEXT))
        qt += QStringLiteral(" (built with %1)").arg(QLatin1String(GS_QT_BUILD_VERSION_TEXT));
    return QStringLiteral("%1 %2\nrevision %3\nQt %4\n")
        .arg(kProgramName, version(), revision(), qt);
}

QString AppVersion::startLine(const QString &settingsFile)
{
    const QString settings = settingsFile.isEmpty()
        ? QStringLiteral("нет файла, значения по умолчанию")
        : settingsFile;
    return QStringLiteral("Запуск %1 версия[%2] ревизия[%3] Qt[%4] ОС[%5] настройки[%6]")
        .arg(kProgramName, version(), revision(), qtVersion(), osText(), settings);
}
