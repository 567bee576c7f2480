/*
 * Converts one order line to and from JSON, leaving products and modifiers to their own records.
 * The line's modifiers are kept apart from those nested in each product, so pricing a line has to
 * count both sets.
 */
#include "OrderItem.h"

using namespace Qt::StringLiterals;

OrderItem OrderItem::fromJson(const JsonReader &json)
{
    OrderItem item;
    item.itemType = json.wholeNumber("itemType"_L1);
    item.primary = json.object<ProductItem>("primary"_L1, &ProductItem::fromJson);
    item.secondary = json.objectNullable<ProductItem>("secondary"_L1, &ProductItem::fromJson);
    item.modifiers = json.objectList<ModifierItem>("modifiers"_L1, &ModifierItem::fromJson);
    return item;
}

OrderedJson OrderItem::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["itemType"] = itemType;
    json["primary"] = primary.toJson();
    // Without a second product the key is left out, while an empty modifier list is still written
    // as an empty array.
    if (secondary)
        json["secondary"] = secondary->toJson();
    OrderedJson list = OrderedJson::array();
    for (const ModifierItem &modifier : modifiers)
        list.push_back(modifier.toJson());
    json["modifiers"] = std::move(list);
    return json;
}
