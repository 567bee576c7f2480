/*
 * Converts the restaurant record from and to a JSON object; fromJson wraps the object and its path
 * in a JsonReader for read, and toJson writes the same keys back.
 */
#include "IikoRestaurant.h"

#include "JsonRequired.h"

IikoRestaurant IikoRestaurant::fromJson(const QJsonObject &json, const QString &path)
{
    return read(JsonReader(json, path));
}

IikoRestaurant IikoRestaurant::read(const JsonReader &reader)
{
    IikoRestaurant record;
    // A throw here leaves the caller without a half-filled record.
    record.name = JsonRequired::string(reader, QLatin1StringView("name"));
    record.companyName = JsonRequired::string(reader, QLatin1StringView("company_name"));
    record.address = JsonRequired::string(reader, QLatin1StringView("address"));
    return record;
}

OrderedJson IikoRestaurant::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["name"] = JsonText::str(name);
    json["company_name"] = JsonText::str(companyName);
    json["address"] = JsonText::str(address);
    return json;
}
