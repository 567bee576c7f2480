#pragma once

#include "AppContext.h"
#include "IsoDateTime.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QString>
#include <optional>

// The payload of a "create_task" broker message; for "gs_update_context" it carries the new
// order context.
class CreateTaskData : public JsonSerializableModel
{
public:
    QString id;
    QString terminalId;
    QString componentKey;
    qint64 relativeExpiration = 0;
    QString method;
    AppContext payload;
    std::optional<IsoDateTime> createdAt;

    static CreateTaskData fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("CreateTaskData"); }
};
