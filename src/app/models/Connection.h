#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QJsonObject>
#include <QString>

// Which POS terminal and plug-in component the terminals service is asked about.
class Connection : public JsonSerializableModel
{
public:
    QString terminalId;
    QString componentName;

    // Every member is required; throws JsonReadError naming the offending path.
    static Connection fromJson(const QJsonObject &json, const QString &path = {});
    static Connection read(const JsonReader &reader);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("Connection"); }
};
