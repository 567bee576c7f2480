#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QJsonObject>
#include <QString>

// The POS terminal as the plug-in names it.
class IikoTerminal : public JsonSerializableModel
{
public:
    QString id;
    QString name;

    // Every member is required; throws JsonReadError naming the offending path.
    static IikoTerminal fromJson(const QJsonObject &json, const QString &path = {});
    static IikoTerminal read(const JsonReader &reader);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("IikoTerminal"); }
};
