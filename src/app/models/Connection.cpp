/*
 * Converts the terminal and component pair between JSON and the record. fromJson wraps the object
 * with its path and hands it to read(), so that errors can name the place; toJson writes the same
 * two members.
 */
#include "Connection.h"

#include "JsonRequired.h"

Connection Connection::fromJson(const QJsonObject &json, const QString &path)
{
    return read(JsonReader(json, path));
}

Connection Connection::read(const JsonReader &reader)
{
    Connection record;
    record.terminalId = JsonRequired::string(reader, QLatin1StringView("terminal_id"));
    record.componentName = JsonRequired::string(reader, QLatin1StringView("component_name"));
    return record;
}

OrderedJson Connection::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["terminal_id"] = JsonText::str(terminalId);
    json["component_name"] = JsonText::str(componentName);
    return json;
}
