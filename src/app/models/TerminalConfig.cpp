/*
 * Reads and writes the wrapper around the terminal's settings and makes changed copies of it. With
 * no settings, toJson gives an empty object, not null.
 */
#include "TerminalConfig.h"

using namespace Qt::StringLiterals;

TerminalConfig TerminalConfig::fromJson(const JsonReader &json)
{
    TerminalConfig config;
    config.data = json.objectNullable<TerminalConfigData>("data"_L1, &TerminalConfigData::fromJson);
    return config;
}

OrderedJson TerminalConfig::toJson() const
{
    OrderedJson json = OrderedJson::object();
    if (data)
        json["data"] = data->toJson();
    return json;
}

TerminalConfig TerminalConfig::copyWithData(std::optional<TerminalConfigData> newData) const
{
    // Copying the whole record first means that a member added later is carried over too.
    TerminalConfig copy = *this;
    copy.data = std::move(newData);
    return copy;
}
