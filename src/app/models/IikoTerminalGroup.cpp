/*
 * Maps the terminal group to and from JSON, with read as the shared path for callers that hold a
 * JsonReader and, through fromJson, those that hold a plain object.
 */
#include "IikoTerminalGroup.h"

#include "JsonRequired.h"

IikoTerminalGroup IikoTerminalGroup::fromJson(const QJsonObject &json, const QString &path)
{
    return read(JsonReader(json, path));
}

IikoTerminalGroup IikoTerminalGroup::read(const JsonReader &reader)
{
    IikoTerminalGroup record;
    record.id = JsonRequired::string(reader, QLatin1StringView("id"));
    record.name = JsonRequired::string(reader, QLatin1StringView("name"));
    return record;
}

OrderedJson IikoTerminalGroup::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = JsonText::str(id);
    json["name"] = JsonText::str(name);
    return json;
}
