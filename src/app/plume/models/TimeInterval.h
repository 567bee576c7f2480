#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"

// A value of the record's "category_schedule" (carried only).
class TimeInterval : public JsonSerializableModel
{
public:
    QString from;
    QString to;

    static TimeInterval fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("TimeInterval"); }
};
