/*
 * Reads the terminal, its group and its restaurant and writes them back. fromJson pairs the object
 * with its path, so that errors can name the place, and read does the work with all three members
 * required.
 */
#include "TerminalInfo.h"

#include "JsonRequired.h"

TerminalInfo TerminalInfo::fromJson(const QJsonObject &json, const QString &path)
{
    return read(JsonReader(json, path));
}

TerminalInfo TerminalInfo::read(const JsonReader &reader)
{
    // Filled as a local and returned only after all three reads succeed, so a throw never leaves
    // the caller with a half-read record.
    TerminalInfo record;
    record.terminal = JsonRequired::object<IikoTerminal>(reader, QLatin1StringView("terminal"),
                                                         &IikoTerminal::read);
    record.terminalGroup = JsonRequired::object<IikoTerminalGroup>(
        reader, QLatin1StringView("terminal_group"), &IikoTerminalGroup::read);
    record.restaurant = JsonRequired::object<IikoRestaurant>(
        reader, QLatin1StringView("restaurant"), &IikoRestaurant::read);
    return record;
}

OrderedJson TerminalInfo::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["terminal"] = terminal.toJson();
    json["terminal_group"] = terminalGroup.toJson();
    json["restaurant"] = restaurant.toJson();
    return json;
}
