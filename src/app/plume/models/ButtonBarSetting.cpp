/*
 * Carries a link and an uninterpreted "labels" value; the link is always written, while null or
 * absent labels are left out.
 */
#include "ButtonBarSetting.h"

#include "PlumeJson.h"

using namespace Qt::StringLiterals;

ButtonBarSetting ButtonBarSetting::fromJson(const JsonReader &json)
{
    ButtonBarSetting setting;
    setting.link = json.string("link"_L1);
    setting.labels = json.value("labels"_L1);
    return setting;
}

OrderedJson ButtonBarSetting::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["link"] = JsonText::str(link);
    PlumeJson::putLoose(json, "labels", labels);
    return json;
}
