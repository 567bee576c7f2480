/*
 * Reads and writes the session timeout and the PIN, each of which may be unset on its own. An
 * unset value leaves its key out, which keeps a missing timeout distinct from one of 0.
 */
#include "TerminalConfigData.h"

using namespace Qt::StringLiterals;

TerminalConfigData TerminalConfigData::fromJson(const JsonReader &json)
{
    TerminalConfigData data;
    data.sessionTimeoutMinutes = json.wholeNumberNullable("session_timeout_minutes"_L1);
    data.settingsPin = json.stringNullable("settings_pin"_L1);
    return data;
}

OrderedJson TerminalConfigData::toJson() const
{
    OrderedJson json = OrderedJson::object();
    if (sessionTimeoutMinutes)
        json["session_timeout_minutes"] = *sessionTimeoutMinutes;
    // The PIN is written in full, so the result is as sensitive as the record.
    if (settingsPin)
        json["settings_pin"] = JsonText::str(*settingsPin);
    return json;
}
