#include "Promotion.h"

using namespace Qt::StringLiterals;

Promotion Promotion::fromJson(const JsonReader &json)
{
    Promotion promotion;
    promotion.name = json.string("name"_L1);
    promotion.tags = json.stringList("tags"_L1);
    promotion.imageUrl = json.string("imageUrl"_L1);
    return promotion;
}

OrderedJson Promotion::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["name"] = JsonText::str(name);
    json["tags"] = JsonText::strings(tags);
    json["imageUrl"] = JsonText::str(imageUrl);
    return json;
}
