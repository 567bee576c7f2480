/*
 * Declares the wrapper that holds the terminal's optional settings.
 */
#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "TerminalConfigData.h"

#include <optional>

// The "config" of the connect reply.
class TerminalConfig : public JsonSerializableModel
{
public:
    // Unset when the config carries no settings, so check it before use.
    std::optional<TerminalConfigData> data;

    static TerminalConfig fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("TerminalConfig"); }

    // Leaves this record unchanged; passing nullopt gives a copy without settings.
    TerminalConfig copyWithData(std::optional<TerminalConfigData> newData) const;
};
