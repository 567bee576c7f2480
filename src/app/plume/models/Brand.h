#pragma once

#include "DesignConfig.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"

// A brand of a localization with its own design record.
class Brand : public JsonSerializableModel
{
public:
    QString name;
    QString companyName;
    QString slug;
    DesignConfig designConfig;

    static Brand fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("Brand"); }
};
