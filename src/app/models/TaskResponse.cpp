/*
 * Reads a task reply into a record and writes it back. Payload and result may be absent and are
 * kept as raw JSON, which goes out through JsonRaw; the other members are required. Reading
 * accepts whatever whole number the status holds, and judging it is left to isDone.
 */
#include "TaskResponse.h"

#include "JsonRaw.h"

using namespace Qt::StringLiterals;

TaskResponse TaskResponse::fromJson(const JsonReader &json)
{
    TaskResponse response;
    response.id = json.requiredString("id"_L1);
    response.terminalId = json.requiredString("terminal_id"_L1);
    response.componentKey = json.requiredString("component_key"_L1);
    response.relativeExpiration = json.requiredWholeNumber("relative_expiration"_L1);
    response.method = json.requiredString("method"_L1);
    response.payload = json.rawObjectNullable("payload"_L1);
    response.status = json.requiredWholeNumber("status"_L1);
    // Absent and null both leave the result unset, so the optional never holds a null after
    // reading. Values such as false or 0 do count as a result.
    const QJsonValue result = json.value("result"_L1);
    if (!result.isUndefined() && !result.isNull())
        response.result = result;
    response.updatedAt = json.requiredString("updated_at"_L1);
    response.createdAt = json.requiredString("created_at"_L1);
    return response;
}

OrderedJson TaskResponse::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = JsonText::str(id);
    json["terminal_id"] = JsonText::str(terminalId);
    json["component_key"] = JsonText::str(componentKey);
    json["relative_expiration"] = relativeExpiration;
    json["method"] = JsonText::str(method);
    // An unset payload or result loses its key, so a reply that came with a null result is written
    // without one.
    if (payload)
        json["payload"] = JsonRaw::toOrdered(*payload);
    json["status"] = status;
    if (result)
        json["result"] = JsonRaw::toOrdered(*result);
    json["updated_at"] = JsonText::str(updatedAt);
    json["created_at"] = JsonText::str(createdAt);
    return json;
}
