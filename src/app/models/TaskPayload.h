#pragma once

#include "JsonSerializableModel.h"

#include <QString>

// The payload of a task request: who asks.
class TaskPayload : public JsonSerializableModel
{
public:
    QString terminalId;
    QString deviceName;
    QString componentKey;

    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("TaskPayload"); }
};
