#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The reply of a task request. Status 3 means the task was carried out.
class TaskResponse : public JsonSerializableModel
{
public:
    static constexpr qint64 kStatusDone = 3;

    QString id;
    QString terminalId;
    QString componentKey;
    qint64 relativeExpiration = 0;
    QString method;
    std::optional<QJsonObject> payload;
    qint64 status = 0;
    std::optional<QJsonValue> result; // any JSON value but null
    QString updatedAt;
    QString createdAt;

    static TaskResponse fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("TaskResponse"); }

    bool isDone() const { return status == kStatusDone; }
};
