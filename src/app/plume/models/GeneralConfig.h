/*
 * Declares the general settings as a value type that owns its nested records. Plain members are
 * there at all times, while the optional ones can also be unset.
 */
#pragma once

#include "DesignConfig.h"
#include "FirebaseConfig.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <optional>

// "general_config" of the build configuration. This program uses only the design record
// ("config"); the other values are carried.
class GeneralConfig : public JsonSerializableModel
{
public:
    QString title;
    QString slug;
    QString icon;
    QString iconBackgroundColor;
    QString appstoreAppId;
    QString googlePlayAppId;
    QString appGalleryAppId;
    QString intercomAppId;
    QString intercomIosApiKey;
    QString intercomAndroidApiKey;
    QString deepLinkSchema;
    QString vendorVersion;
    QString miniappAuthUrl;
    DesignConfig designConfig;
    // Check before use: dereferencing an unset optional is undefined behaviour. The three strings
    // below are optional too and call for the same check.
    std::optional<FirebaseConfig> firebaseConfig;
    std::optional<QString> googleServicesConfig;
    std::optional<QString> googleServiceInfo;
    std::optional<QString> agconnectServices;

    static GeneralConfig fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("GeneralConfig"); }
};
