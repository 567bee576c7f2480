/*
 * Writes the three identifying fields of a task request as text under snake-case keys.
 */
#include "TaskPayload.h"

OrderedJson TaskPayload::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["terminal_id"] = JsonText::str(terminalId);
    json["device_name"] = JsonText::str(deviceName);
    json["component_key"] = JsonText::str(componentKey);
    return json;
}
