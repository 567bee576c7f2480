#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "TerminalConfigData.h"

#include <QString>

// The payload of an "update_config" broker message: new settings for one component.
class UpdateConfigData : public JsonSerializableModel
{
public:
    QString terminalId;
    QString key; // the component the settings are for
    TerminalConfigData data;

    static UpdateConfigData fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("UpdateConfigData"); }
};
