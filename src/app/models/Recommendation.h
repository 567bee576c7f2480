#pragma once

#include "Decimal.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QString>
#include <QStringList>

// A recommended dish for the slide show.
class Recommendation : public JsonSerializableModel
{
public:
    QString name;
    QStringList tags;
    QString imageUrl;
    Decimal price;
    Decimal weight;
    QString weightType; // the unit of the weight, spelt as the sender spells it

    static Recommendation fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("Recommendation"); }
};
