#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QString>

// The identified loyalty guest of the order.
class Client : public JsonSerializableModel
{
public:
    QString name;
    QString surname;
    QString phoneNumber;
    QString cardNumber;
    QString imageUrl; // profile picture address

    static Client fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("Client"); }
};
