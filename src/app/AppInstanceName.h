#pragma once

#include <QString>

// Names of the program's local sockets: one set per data folder and operating-system user,
// so screens of other users or with other data folders on the same machine never meet.
// The user is the one the system runs us as (the uid, or the account name from the API),
// never an environment variable that may be unset or set to anything.
class AppInstanceName
{
public:
    // "guest-screen-<purpose>-<user>-<hash>" for this data folder and user.
    static QString localName(const QString &purpose);
    // The same from given parts (the hash covers the data folder's absolute path and the
    // user, so characters dropped from the readable part cannot make two names equal).
    static QString localName(const QString &purpose, const QString &dataFolder,
                             const QString &user);
    // The operating system's user: the uid on Unix, the account name on Windows.
    static QString systemUser();
};
