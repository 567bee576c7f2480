#pragma once

#include "CreateTaskData.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "UpdateConfigData.h"

#include <QJsonObject>
#include <QString>
#include <variant>

// The envelope of every broker message. Its data is read by the method: "update_config" and
// "create_task" have records of their own, any other method keeps the raw object.
class RabbitMessage : public JsonSerializableModel
{
public:
    using Data = std::variant<QJsonObject, UpdateConfigData, CreateTaskData>;

    QString method;
    Data data;

    static RabbitMessage fromJson(const JsonReader &json);
    static RabbitMessage fromJsonBytes(const QByteArray &bytes);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("RabbitMessage"); }

    bool isConfigUpdate() const;
    // A create_task whose own method is "gs_update_context".
    bool isGsUpdateContext() const;

    // The data as its record, or null when it is of another kind.
    const UpdateConfigData *updateConfigData() const
    {
        return std::get_if<UpdateConfigData>(&data);
    }
    const CreateTaskData *createTaskData() const { return std::get_if<CreateTaskData>(&data); }
    const QJsonObject *rawData() const { return std::get_if<QJsonObject>(&data); }
};
