#pragma once

#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "ModifierItem.h"
#include "ProductItem.h"

#include <QList>
#include <optional>

// One line of the order: the dish, an optional second product and the line's own modifiers.
class OrderItem : public JsonSerializableModel
{
public:
    qint64 itemType = 0;
    ProductItem primary;
    std::optional<ProductItem> secondary;
    QList<ModifierItem> modifiers;

    static OrderItem fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("OrderItem"); }
};
