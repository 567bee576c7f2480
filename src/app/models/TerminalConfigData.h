#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QString>
#include <optional>

// The terminal's settings from the terminals service. The PIN guards the service menu: never
// log its text form.
class TerminalConfigData : public JsonSerializableModel
{
public:
    std::optional<qint64> sessionTimeoutMinutes;
    std::optional<QString> settingsPin;

    static TerminalConfigData fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("TerminalConfigData"); }
};
