/*
 * Keeps both ends of an interval as text; they are neither parsed nor compared here, so their
 * order goes unchecked.
 */
#include "TimeInterval.h"

using namespace Qt::StringLiterals;

TimeInterval TimeInterval::fromJson(const JsonReader &json)
{
    TimeInterval interval;
    interval.from = json.string("from"_L1);
    interval.to = json.string("to"_L1);
    return interval;
}

OrderedJson TimeInterval::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["from"] = JsonText::str(from);
    json["to"] = JsonText::str(to);
    return json;
}
