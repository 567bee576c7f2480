/*
 * Reads the remaining seconds and the nested payload and writes them back. fromJson only wraps the
 * object in a reader; read does the work and throws at the first member that is missing or null.
 */
#include "RootPayload.h"

#include "JsonRequired.h"

RootPayload RootPayload::fromJson(const QJsonObject &json, const QString &path)
{
    return read(JsonReader(json, path));
}

RootPayload RootPayload::read(const JsonReader &reader)
{
    RootPayload record;
    record.secondsLeft = JsonRequired::wholeNumber(reader, QLatin1StringView("seconds_left"));
    // PayloadData::read is passed instead of its fromJson because the callback receives a reader,
    // not a QJsonObject.
    record.payload = JsonRequired::object<PayloadData>(reader, QLatin1StringView("payload"),
                                                       &PayloadData::read);
    return record;
}

OrderedJson RootPayload::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["seconds_left"] = secondsLeft;
    json["payload"] = payload.toJson();
    return json;
}
