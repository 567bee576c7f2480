#pragma once

#include <QString>

// Where the shipped asset files live: "<application dir>/assets", unless the environment
// variable GS_ASSETS_DIR or setOverride (development and tests) says otherwise.
class AppAssetsPath
{
public:
    static inline const char *kEnvVariable = "GS_ASSETS_DIR";

    static QString dir();
    // An asset by its bundle name: "assets/build_config.json" or "build_config.json".
    static QString filePath(const QString &asset);
    // Empty restores the environment / application-directory lookup.
    static void setOverride(const QString &dir);
};
