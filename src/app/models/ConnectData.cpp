/*
 * Writes the attributes, in list order, as one array; an empty list gives "[]".
 */
#include "ConnectData.h"

OrderedJson ConnectData::toJson() const
{
    OrderedJson json = OrderedJson::object();
    OrderedJson list = OrderedJson::array();
    for (const Attribute &attribute : attributes)
        list.push_back(attribute.toJson());
    json["attributes"] = std::move(list);
    return json;
}
