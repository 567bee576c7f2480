#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "RabbitMQConfig.h"
#include "TerminalConfig.h"

#include <QJsonArray>
#include <QString>

// The reply of the connect request, also kept in storage as JSON text. Holds the broker
// password and the settings PIN: never log its text form.
class ConnectResponse : public JsonSerializableModel
{
public:
    QString id;
    qint64 number = 0;
    RabbitMQConfig rabbitMqConfig;
    TerminalConfig config;
    QJsonArray attributes; // held unread
    QJsonArray tasks; // held unread

    static ConnectResponse fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("ConnectResponse"); }

    ConnectResponse copyWithConfig(TerminalConfig newConfig) const;
};
