/*
 * Reads and writes the terminal's JSON form: fromJson only builds a JsonReader over the object and
 * its path, read does the extraction, and toJson mirrors its keys.
 */
#include "IikoTerminal.h"

#include "JsonRequired.h"

IikoTerminal IikoTerminal::fromJson(const QJsonObject &json, const QString &path)
{
    return read(JsonReader(json, path));
}

IikoTerminal IikoTerminal::read(const JsonReader &reader)
{
    IikoTerminal record;
    record.id = JsonRequired::string(reader, QLatin1StringView("id"));
    record.name = JsonRequired::string(reader, QLatin1StringView("name"));
    return record;
}

OrderedJson IikoTerminal::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = JsonText::str(id);
    json["name"] = JsonText::str(name);
    return json;
}
