/*
 * Derives a local socket name from a purpose, the data folder and the system user. The same three
 * inputs give the same name in every process, so two processes can find each other without
 * exchanging anything.
 */
#include "AppInstanceName.h"

#include "AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <iterator>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

QString AppInstanceName::localName(const QString &purpose)
{
    return localName(purpose, AppPaths::dataFolder(), systemUser());
}

QString AppInstanceName::localName(const QString &purpose, const QString &dataFolder,
                                   const QString &user)
{
    // Normalised first, so that "/srv/a/../b" and "/srv/b" hash alike. The newline keeps folder
    // and user apart in the hashed text.
    const QString folder = QDir::cleanPath(QDir(dataFolder).absolutePath());
    const QByteArray hash = QCryptographicHash::hash((folder + QLatin1Char('\n') + user).toUtf8(),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(12);
    QString readable = user;
    // A name without any of these characters leaves the readable part empty; the hash still covers
    // the full user.
    readable.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")));
    // A Unix socket's path is short (about 100 bytes) and lives in the temporary folder.
    readable.truncate(32);
    return QStringLiteral("guest-screen-") + purpose + QLatin1Char('-') + readable
        + QLatin1Char('-') + QString::fromLatin1(hash);
}

QString AppInstanceName::systemUser()
{
#ifdef Q_OS_UNIX
    return QStringLiteral("u%1").arg(qulonglong(::geteuid()));
#elif defined(Q_OS_WIN)
    wchar_t name[257] = {};
    DWORD size = DWORD(std::size(name));
    // On success the size counts the terminating null, hence the minus one.
    if (::GetUserNameW(name, &size) && size > 0)
        return QString::fromWCharArray(name, int(size) - 1);
    return QStringLiteral("unknown");
#else
    return QStringLiteral("unknown");
#endif
}
