/*
 * Converts the connect reply between JSON and the record, nested broker and terminal settings
 * included. Every member is required on reading, and toJson writes them all, so the stored text
 * can be read again.
 */
#include "ConnectResponse.h"

#include "JsonRaw.h"

using namespace Qt::StringLiterals;

ConnectResponse ConnectResponse::fromJson(const JsonReader &json)
{
    ConnectResponse response;
    response.id = json.requiredString("id"_L1);
    response.number = json.requiredWholeNumber("number"_L1);
    response.rabbitMqConfig
        = json.requiredObject<RabbitMQConfig>("rabbit_mq_config"_L1, &RabbitMQConfig::fromJson);
    response.config = json.requiredObject<TerminalConfig>("config"_L1, &TerminalConfig::fromJson);
    response.attributes = json.requiredRawList("attributes"_L1);
    response.tasks = json.requiredRawList("tasks"_L1);
    return response;
}

OrderedJson ConnectResponse::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = JsonText::str(id);
    json["number"] = number;
    json["rabbit_mq_config"] = rabbitMqConfig.toJson();
    json["config"] = config.toJson();
    json["attributes"] = JsonRaw::toOrdered(attributes);
    json["tasks"] = JsonRaw::toOrdered(tasks);
    return json;
}

ConnectResponse ConnectResponse::copyWithConfig(TerminalConfig newConfig) const
{
    // The original stays as it was; only the copy gets the new config, and the id, broker settings
    // and raw lists carry over.
    ConnectResponse copy = *this;
    copy.config = std::move(newConfig);
    return copy;
}
