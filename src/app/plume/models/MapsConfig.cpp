/*
 * Copies five map settings between JSON and plain strings. The service and style names are not
 * checked against a list of known ones here, so an unfamiliar value passes through as it is, and
 * toJson writes empty strings too.
 */
#include "MapsConfig.h"

using namespace Qt::StringLiterals;

MapsConfig MapsConfig::fromJson(const JsonReader &json)
{
    MapsConfig maps;
    maps.mapService = json.string("map_service"_L1);
    maps.homescreenMap = json.string("homescreen_map"_L1);
    maps.mapStyle = json.string("map_style"_L1);
    maps.apiKey = json.string("api_key"_L1);
    maps.yandexWebApiKey = json.string("yandex_web_api_key"_L1);
    return maps;
}

OrderedJson MapsConfig::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["map_service"] = JsonText::str(mapService);
    json["homescreen_map"] = JsonText::str(homescreenMap);
    json["map_style"] = JsonText::str(mapStyle);
    json["api_key"] = JsonText::str(apiKey);
    json["yandex_web_api_key"] = JsonText::str(yandexWebApiKey);
    return json;
}
