#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

// An element of the record's "tapbar_settings" (carried only).
class TapBarSetting : public JsonSerializableModel
{
public:
    QString deeplink;
    QString icon;
    QString iconActive;
    qint64 order = 0; // a JSON number cut to a whole number

    static TapBarSetting fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("TapBarSetting"); }
};
