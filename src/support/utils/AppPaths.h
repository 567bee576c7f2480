#pragma once

#include <QString>

// Where the program keeps its files, in one place.
// Linux: the optional log file, downloaded fonts and screenshots in the documents folder; the
// key-value store and the secrets' fallback file in the per-user app data folder; the diagnostic
// logs and the error reports waiting to be sent in the per-user local app data folder. Windows: all
// of them in the application's data folders; Documents is often redirected to a cloud drive there.
// GUEST_SCREEN_HOME puts every folder under that one root instead, on every platform: the
// tests isolate themselves with it (HOME and XDG mean nothing on Windows).
class AppPaths
{
public:
    static inline const char *kEnvVariable = "GUEST_SCREEN_HOME";

    // The key-value store and the encrypted fallback of the secrets.
    static QString dataFolder();
    // The log file, downloaded fonts and screenshots.
    static QString documentsFolder();
    // Caches that may be thrown away (network images).
    static QString cacheFolder();
    // Where a per-user settings file is looked for.
    static QString configFolder();
    // The diagnostic log that is always written (rotated files), on the machine itself.
    static QString logsFolder();
    // Error reports kept until they are sent (a crash's evidence among them).
    static QString reportsFolder();
    // The root that GUEST_SCREEN_HOME names; empty when it is not set.
    static QString root();
};
