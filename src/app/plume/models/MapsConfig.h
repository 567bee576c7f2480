#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

// The record's "maps" (carried only): five strings, absent ones held as "".
class MapsConfig : public JsonSerializableModel
{
public:
    QString mapService;
    QString homescreenMap;
    QString mapStyle;
    QString apiKey;
    QString yandexWebApiKey;

    static MapsConfig fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("MapsConfig"); }
};
