/*
 * Turns a broker message into a typed record and back. The method is read first because it decides
 * which alternative of data is filled. Afterwards isConfigUpdate goes by the method text and the
 * data accessors by the alternative held, so code that sets the fields by hand has to keep the two
 * in step.
 */
#include "RabbitMessage.h"

#include "JsonRaw.h"

using namespace Qt::StringLiterals;

RabbitMessage RabbitMessage::fromJson(const JsonReader &json)
{
    RabbitMessage message;
    message.method = json.requiredString("method"_L1);
    // The data is required in every branch. An unknown method is no error: its object is kept raw.
    const QLatin1StringView dataKey("data");
    if (message.method == QLatin1StringView("update_config"))
        message.data = json.requiredObject<UpdateConfigData>(dataKey, &UpdateConfigData::fromJson);
    else if (message.method == QLatin1StringView("create_task"))
        message.data = json.requiredObject<CreateTaskData>(dataKey, &CreateTaskData::fromJson);
    else
        message.data = json.requiredRawObject(dataKey);
    return message;
}

RabbitMessage RabbitMessage::fromJsonBytes(const QByteArray &bytes)
{
    return fromJson(JsonReader(JsonReader::parseObject(bytes)));
}

OrderedJson RabbitMessage::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["method"] = JsonText::str(method);
    // A raw object has no toJson of its own and goes through JsonRaw. The choice has to be made
    // with if constexpr, as a plain if would need both branches to compile for every alternative.
    json["data"] = std::visit(
        [](const auto &value) -> OrderedJson {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QJsonObject>)
                return JsonRaw::toOrdered(value);
            else
                return value.toJson();
        },
        data);
    return json;
}

bool RabbitMessage::isConfigUpdate() const
{
    return method == QLatin1StringView("update_config");
}

bool RabbitMessage::isGsUpdateContext() const
{
    // Null for other kinds of data, so it is checked before the task's own method is read, which
    // is a separate field from the envelope's.
    const CreateTaskData *task = createTaskData();
    return task && task->method == QLatin1StringView("gs_update_context");
}
