#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QJsonObject>
#include <QString>

// The POS terminal's group as the plug-in names it.
class IikoTerminalGroup : public JsonSerializableModel
{
public:
    QString id;
    QString name;

    // Every member is required; throws JsonReadError naming the offending path.
    static IikoTerminalGroup fromJson(const QJsonObject &json, const QString &path = {});
    static IikoTerminalGroup read(const JsonReader &reader);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("IikoTerminalGroup"); }
};
