/*
 * Converts a recommended dish between JSON and a record. Price and weight are read as decimals and
 * written as text through DecimalConverter.
 */
#include "Recommendation.h"

#include "DecimalConverter.h"

using namespace Qt::StringLiterals;

Recommendation Recommendation::fromJson(const JsonReader &json)
{
    Recommendation recommendation;
    recommendation.name = json.string("name"_L1);
    recommendation.tags = json.stringList("tags"_L1);
    recommendation.imageUrl = json.string("imageUrl"_L1);
    recommendation.price = json.decimal("price"_L1);
    // Only the number is held here, with its unit in weightType: 250 and "g" stay two separate
    // fields. Nothing checks one against the other or converts between units, so a display has to
    // show them together.
    recommendation.weight = json.decimal("weight"_L1);
    recommendation.weightType = json.string("weightType"_L1);
    return recommendation;
}

OrderedJson Recommendation::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["name"] = JsonText::str(name);
    json["tags"] = JsonText::strings(tags);
    json["imageUrl"] = JsonText::str(imageUrl);
    json["price"] = JsonText::str(DecimalConverter::toJson(price));
    json["weight"] = JsonText::str(DecimalConverter::toJson(weight));
    json["weightType"] = JsonText::str(weightType);
    return json;
}
