#pragma once

#include "Decimal.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "ModifierItem.h"

#include <QList>
#include <QString>

// One product of an order line with the modifiers that belong to it.
class ProductItem : public JsonSerializableModel
{
public:
    QString name;
    Decimal quantity;
    Decimal price; // unit price
    Decimal cost; // the line amount of this product
    QList<ModifierItem> modifiers;

    static ProductItem fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("ProductItem"); }

    // cost plus the cost of its own modifiers.
    Decimal getTotalPrice() const;
    // Nothing worth a line of its own: no name, no modifiers, quantity 0 or 1, price 0.
    bool isEmpty() const;
};
