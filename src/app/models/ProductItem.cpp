/*
 * Converts one product to and from JSON, prices it with its modifiers and tells whether it is
 * blank. Summing the modifiers is left to ModifierItem, so products and order lines share one rule
 * for modifier costs.
 */
#include "ProductItem.h"

#include "DecimalConverter.h"

using namespace Qt::StringLiterals;

ProductItem ProductItem::fromJson(const JsonReader &json)
{
    ProductItem item;
    item.name = json.string("name"_L1);
    item.quantity = json.decimal("quantity"_L1);
    item.price = json.decimal("price"_L1);
    item.cost = json.decimal("cost"_L1);
    item.modifiers = json.objectList<ModifierItem>("modifiers"_L1, &ModifierItem::fromJson);
    return item;
}

OrderedJson ProductItem::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["name"] = JsonText::str(name);
    json["quantity"] = JsonText::str(DecimalConverter::toJson(quantity));
    json["price"] = JsonText::str(DecimalConverter::toJson(price));
    json["cost"] = JsonText::str(DecimalConverter::toJson(cost));
    OrderedJson list = OrderedJson::array();
    for (const ModifierItem &modifier : modifiers)
        list.push_back(modifier.toJson());
    json["modifiers"] = std::move(list);
    return json;
}

Decimal ProductItem::getTotalPrice() const
{
    // A cost of 200 with modifiers costing 30 and 20 gives 250; price and quantity take no part.
    return cost + ModifierItem::getTotalPrice(modifiers);
}

bool ProductItem::isEmpty() const
{
    // Quantity 1 is accepted as well as 0, so one nameless piece at price 0 is still blank. Cost
    // takes no part in the test.
    return name.isEmpty() && modifiers.isEmpty() && (quantity.isZero() || quantity == Decimal(1))
        && price.isZero();
}
