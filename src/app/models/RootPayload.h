#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "PayloadData.h"

#include <QJsonObject>
#include <QString>

// The payloads service's reply for a connection code; the stored plug-in payload.
class RootPayload : public JsonSerializableModel
{
public:
    qint64 secondsLeft = 0;
    PayloadData payload;

    // Every member is required; throws JsonReadError naming the offending path.
    static RootPayload fromJson(const QJsonObject &json, const QString &path = {});
    static RootPayload read(const JsonReader &reader);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("RootPayload"); }
};
