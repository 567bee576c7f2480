/*
 * Reads the connection and terminal records and writes them back. fromJson only wraps the object
 * and its path in a reader; read does the work and also serves as the callback when RootPayload
 * nests this record.
 */
#include "PayloadData.h"

#include "JsonRequired.h"

PayloadData PayloadData::fromJson(const QJsonObject &json, const QString &path)
{
    return read(JsonReader(json, path));
}

PayloadData PayloadData::read(const JsonReader &reader)
{
    PayloadData record;
    // The type is spelt out because it can't be deduced from a plain function pointer through the
    // std::function parameter.
    record.connection = JsonRequired::object<Connection>(reader, QLatin1StringView("connection"),
                                                         &Connection::read);
    record.terminalInfo = JsonRequired::object<TerminalInfo>(
        reader, QLatin1StringView("terminal_info"), &TerminalInfo::read);
    return record;
}

OrderedJson PayloadData::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["connection"] = connection.toJson();
    json["terminal_info"] = terminalInfo.toJson();
    return json;
}
