/*
 * Reads and writes one modifier and adds up the cost of a list of them. Amounts are held as
 * Decimal and leave as text made by DecimalConverter, not as JSON numbers.
 */
#include "ModifierItem.h"

#include "DecimalConverter.h"

using namespace Qt::StringLiterals;

ModifierItem ModifierItem::fromJson(const JsonReader &json)
{
    ModifierItem item;
    item.name = json.string("name"_L1);
    item.quantity = json.decimal("quantity"_L1);
    item.price = json.decimal("price"_L1);
    item.cost = json.decimal("cost"_L1);
    return item;
}

OrderedJson ModifierItem::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["name"] = JsonText::str(name);
    json["quantity"] = JsonText::str(DecimalConverter::toJson(quantity));
    json["price"] = JsonText::str(DecimalConverter::toJson(price));
    json["cost"] = JsonText::str(DecimalConverter::toJson(cost));
    return json;
}

Decimal ModifierItem::getTotalPrice(const QList<ModifierItem> &modifiers)
{
    // Cost is taken as the finished amount: quantity 2, price 10 and cost 20 add 20, not 40.
    Decimal total;
    for (const ModifierItem &modifier : modifiers)
        total += modifier.cost;
    return total;
}
