/*
 * Reads three app identifiers as strings and writes them under the same keys. They are plain
 * strings and not optionals, so toJson writes all three even when they are empty.
 */
#include "FirebaseConfig.h"

using namespace Qt::StringLiterals;

FirebaseConfig FirebaseConfig::fromJson(const JsonReader &json)
{
    FirebaseConfig config;
    config.androidPackageName = json.string("android_package_name"_L1);
    config.iosAppId = json.string("ios_app_id"_L1);
    config.iosBundleId = json.string("ios_bundle_id"_L1);
    return config;
}

OrderedJson FirebaseConfig::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["android_package_name"] = JsonText::str(androidPackageName);
    json["ios_app_id"] = JsonText::str(iosAppId);
    json["ios_bundle_id"] = JsonText::str(iosBundleId);
    return json;
}
