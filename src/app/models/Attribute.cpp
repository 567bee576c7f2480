/*
 * Writes the attribute as an object of two texts.
 */
#include "Attribute.h"

OrderedJson Attribute::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["key"] = JsonText::str(key);
    json["value"] = JsonText::str(value);
    return json;
}
