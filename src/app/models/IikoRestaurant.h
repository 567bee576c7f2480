#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QJsonObject>
#include <QString>

// The restaurant of the POS terminal.
class IikoRestaurant : public JsonSerializableModel
{
public:
    QString name;
    QString companyName;
    QString address;

    // Every member is required; throws JsonReadError naming the offending path.
    static IikoRestaurant fromJson(const QJsonObject &json, const QString &path = {});
    static IikoRestaurant read(const JsonReader &reader);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("IikoRestaurant"); }
};
