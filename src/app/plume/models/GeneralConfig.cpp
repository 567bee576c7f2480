/*
 * Maps the general settings to members and back, one key at a time. Nested objects are handed to
 * DesignConfig and FirebaseConfig, which read and write their own parts. A new setting needs three
 * changes that agree: the member, its line in fromJson and its line in toJson; one that is read
 * but not written is lost when the settings are saved.
 */
#include "GeneralConfig.h"

#include "PlumeJson.h"

using namespace Qt::StringLiterals;

GeneralConfig GeneralConfig::fromJson(const JsonReader &json)
{
    GeneralConfig config;
    config.title = json.string("title"_L1);
    config.slug = json.string("slug"_L1);
    config.icon = json.string("icon"_L1);
    config.iconBackgroundColor = json.string("icon_background_color"_L1);
    config.appstoreAppId = json.string("appstore_app_id"_L1);
    config.googlePlayAppId = json.string("google_play_app_id"_L1);
    config.appGalleryAppId = json.string("app_gallery_app_id"_L1);
    config.intercomAppId = json.string("intercom_app_id"_L1);
    config.intercomIosApiKey = json.string("intercom_ios_api_key"_L1);
    config.intercomAndroidApiKey = json.string("intercom_android_api_key"_L1);
    config.deepLinkSchema = json.string("deep_link_schema"_L1);
    config.vendorVersion = json.string("vendor_version"_L1);
    config.miniappAuthUrl = json.string("miniapp_auth_url"_L1);
    // Read with object() and not objectNullable(), as the member is no optional: a GeneralConfig
    // always holds a design record.
    config.designConfig = json.object<DesignConfig>("config"_L1, &DesignConfig::fromJson);
    // Stays std::nullopt when objectNullable yields nothing, which lets toJson tell a missing
    // object from one whose strings are empty.
    config.firebaseConfig
        = json.objectNullable<FirebaseConfig>("firebase_config"_L1, &FirebaseConfig::fromJson);
    // These three are kept as text; nothing here looks inside them. Being optional, they can be
    // unset as well as empty, unlike the strings above.
    config.googleServicesConfig = json.stringNullable("google_services_config"_L1);
    config.googleServiceInfo = json.stringNullable("google_service_info"_L1);
    config.agconnectServices = json.stringNullable("agconnect_services"_L1);
    return config;
}

OrderedJson GeneralConfig::toJson() const
{
    OrderedJson json = OrderedJson::object();
    // The plain strings are written whether or not they are empty, so an empty title still puts a
    // "title" key in the output.
    json["title"] = JsonText::str(title);
    json["slug"] = JsonText::str(slug);
    json["icon"] = JsonText::str(icon);
    json["icon_background_color"] = JsonText::str(iconBackgroundColor);
    json["appstore_app_id"] = JsonText::str(appstoreAppId);
    json["google_play_app_id"] = JsonText::str(googlePlayAppId);
    json["app_gallery_app_id"] = JsonText::str(appGalleryAppId);
    json["intercom_app_id"] = JsonText::str(intercomAppId);
    json["intercom_ios_api_key"] = JsonText::str(intercomIosApiKey);
    json["intercom_android_api_key"] = JsonText::str(intercomAndroidApiKey);
    json["deep_link_schema"] = JsonText::str(deepLinkSchema);
    json["vendor_version"] = JsonText::str(vendorVersion);
    json["miniapp_auth_url"] = JsonText::str(miniappAuthUrl);
    json["config"] = designConfig.toJson();
    // The key is left out entirely when unset, and no null or empty object takes its place.
    if (firebaseConfig)
        json["firebase_config"] = firebaseConfig->toJson();
    PlumeJson::putString(json, "google_services_config", googleServicesConfig);
    PlumeJson::putString(json, "google_service_info", googleServiceInfo);
    PlumeJson::putString(json, "agconnect_services", agconnectServices);
    return json;
}
