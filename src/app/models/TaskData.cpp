/*
 * Writes the body of a task request, nesting the payload's own JSON form.
 */
#include "TaskData.h"

OrderedJson TaskData::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["method"] = JsonText::str(method);
    json["relative_expiration"] = relativeExpiration;
    json["payload"] = payload.toJson();
    return json;
}
