#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QJsonValue>

// An element of the record's "button_bar_settings" (carried only).
class ButtonBarSetting : public JsonSerializableModel
{
public:
    QString link;
    QJsonValue labels; // kept as received

    static ButtonBarSetting fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("ButtonBarSetting"); }
};
