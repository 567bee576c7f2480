/*
 * Reads and writes one localization, leaving the design record and each brand to their own
 * classes. The server URL is the one value changed on the way in.
 */
#include "Localization.h"

using namespace Qt::StringLiterals;

Localization Localization::fromJson(const JsonReader &json)
{
    Localization localization;
    localization.name = json.string("name"_L1);
    localization.serverUrl = json.string("server_url"_L1);
    // "host" becomes "host/" and "host/" stays as it is, so no slash is doubled. toJson writes the
    // completed form, not the received one.
    if (!localization.serverUrl.endsWith(QLatin1Char('/')))
        localization.serverUrl += QLatin1Char('/');
    localization.designConfig = json.object<DesignConfig>("config"_L1, &DesignConfig::fromJson);
    localization.associatedDomains = json.stringList("associated_domains"_L1);
    localization.brands = json.objectList<Brand>("brands"_L1, &Brand::fromJson);
    return localization;
}

OrderedJson Localization::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["name"] = JsonText::str(name);
    json["server_url"] = JsonText::str(serverUrl);
    json["config"] = designConfig.toJson();
    json["associated_domains"] = JsonText::strings(associatedDomains);
    // Starting from an array makes a localization without brands write an empty list. Brands keep
    // their order.
    OrderedJson list = OrderedJson::array();
    for (const Brand &brand : brands)
        list.push_back(brand.toJson());
    json["brands"] = std::move(list);
    return json;
}
