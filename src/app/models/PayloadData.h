#pragma once

#include "Connection.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "TerminalInfo.h"

#include <QJsonObject>
#include <QString>

// The plug-in payload: the launch argument's exact form, and the heart of a payload reply.
class PayloadData : public JsonSerializableModel
{
public:
    Connection connection;
    TerminalInfo terminalInfo;

    // Every member is required; throws JsonReadError naming the offending path.
    static PayloadData fromJson(const QJsonObject &json, const QString &path = {});
    static PayloadData read(const JsonReader &reader);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("PayloadData"); }
};
