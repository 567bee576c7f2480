/*
 * Turns the payload of a broker task into a typed record and back. Reading goes member by member
 * through one JsonReader, hands the nested context to AppContext, and treats only the time stamp
 * as optional here; writing uses the same keys.
 */
#include "CreateTaskData.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<IsoDateTime> readDateTime(const JsonReader &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    // A missing key and an explicit null both give no time, whereas a text that cannot be parsed
    // throws instead of passing as absent.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        JsonReader::fail(json.pathOf(key), QStringLiteral("expected an ISO 8601 date-time text"),
                         value);
    const QString text = value.toString();
    std::optional<IsoDateTime> parsed = IsoDateTime::parse(text);
    if (!parsed)
        throw JsonReadError(json.pathOf(key),
                            QStringLiteral("not an ISO 8601 date-time: \"%1\"").arg(text.left(64)));
    return parsed;
}

} // namespace

CreateTaskData CreateTaskData::fromJson(const JsonReader &json)
{
    CreateTaskData task;
    task.id = json.string("id"_L1);
    task.terminalId = json.string("terminal_id"_L1);
    task.componentKey = json.string("component_key"_L1);
    task.relativeExpiration = json.wholeNumber("relative_expiration"_L1);
    task.method = json.string("method"_L1);
    task.payload = json.requiredObject<AppContext>("payload"_L1, &AppContext::fromJson);
    task.createdAt = readDateTime(json, "created_at"_L1);
    return task;
}

OrderedJson CreateTaskData::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = JsonText::str(id);
    json["terminal_id"] = JsonText::str(terminalId);
    json["component_key"] = JsonText::str(componentKey);
    json["relative_expiration"] = relativeExpiration;
    json["method"] = JsonText::str(method);
    json["payload"] = payload.toJson();
    // Left out when there is no time, which readDateTime reads back as absent. A time read with an
    // offset goes out in UTC: "2024-05-01T10:00:00+03:00" becomes "2024-05-01T07:00:00.000Z".
    if (createdAt)
        json["created_at"] = JsonText::str(createdAt->toIso8601());
    return json;
}
