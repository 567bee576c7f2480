#pragma once

#include "IikoRestaurant.h"
#include "IikoTerminal.h"
#include "IikoTerminalGroup.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QJsonObject>
#include <QString>

// The names of the POS terminal, its group and its restaurant.
class TerminalInfo : public JsonSerializableModel
{
public:
    IikoTerminal terminal;
    IikoTerminalGroup terminalGroup;
    IikoRestaurant restaurant;

    // Every member is required; throws JsonReadError naming the offending path.
    static TerminalInfo fromJson(const QJsonObject &json, const QString &path = {});
    static TerminalInfo read(const JsonReader &reader);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("TerminalInfo"); }
};
