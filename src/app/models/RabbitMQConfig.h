#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QString>

// Broker access for this terminal, from the connect reply. Holds the broker password: never
// log its text form.
class RabbitMQConfig : public JsonSerializableModel
{
public:
    QString user;
    QString password;
    QString vhost;
    QString host;
    QString port; // travels as text

    static RabbitMQConfig fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("RabbitMQConfig"); }
};
