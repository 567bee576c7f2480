/*
 * Converts the broker payload between JSON and a typed record, with the same three keys used in
 * both directions.
 */
#include "UpdateConfigData.h"

using namespace Qt::StringLiterals;

UpdateConfigData UpdateConfigData::fromJson(const JsonReader &json)
{
    UpdateConfigData update;
    update.terminalId = json.requiredString("terminal_id"_L1);
    update.key = json.requiredString("key"_L1);
    // The reader callback parses the nested object, while toJson on the same member writes it
    // back.
    update.data = json.requiredObject<TerminalConfigData>("data"_L1, &TerminalConfigData::fromJson);
    return update;
}

OrderedJson UpdateConfigData::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["terminal_id"] = JsonText::str(terminalId);
    json["key"] = JsonText::str(key);
    json["data"] = data.toJson();
    return json;
}
