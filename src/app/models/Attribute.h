/*
 * Declares a key and value pair that writes itself as JSON.
 */
#pragma once

#include "JsonSerializableModel.h"

#include <QString>

// One attribute of the connect request ("Device.os", "Device.name").
class Attribute : public JsonSerializableModel
{
public:
    Attribute() = default;
    // In the initializers the inner name is the parameter, which is moved into the member.
    Attribute(QString key, QString value)
        : key(std::move(key))
        , value(std::move(value))
    {
    }

    QString key;
    QString value;

    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("Attribute"); }
};
