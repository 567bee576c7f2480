#pragma once

#include "Decimal.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"

#include <QList>
#include <QString>

// A modifier of a dish or of an order line (a sauce, an extra portion).
class ModifierItem : public JsonSerializableModel
{
public:
    QString name;
    Decimal quantity;
    Decimal price;
    Decimal cost;

    static ModifierItem fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("ModifierItem"); }

    // The sum of their costs; 0 for none. Prices and quantities are for display only.
    static Decimal getTotalPrice(const QList<ModifierItem> &modifiers);
};
