#pragma once

#include "Brand.h"
#include "DesignConfig.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QList>
#include <QStringList>

// A localization of the build configuration: its server, design record and brands.
class Localization : public JsonSerializableModel
{
public:
    QString name;
    QString serverUrl;
    DesignConfig designConfig;
    QStringList associatedDomains;
    QList<Brand> brands;

    // The server URL is read with a trailing "/" (an absent one becomes "/").
    static Localization fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("Localization"); }
};
