#pragma once

#include "JsonSerializableModel.h"
#include "TaskPayload.h"

#include <QString>

// The body of a task request (the keep-alive subscribe).
class TaskData : public JsonSerializableModel
{
public:
    QString method;
    qint64 relativeExpiration = 0;
    TaskPayload payload;

    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("TaskData"); }
};
