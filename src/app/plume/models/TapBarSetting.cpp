/*
 * Carries one tab bar entry between JSON and its members. The order is a number that is only
 * stored here; nothing sorts by it.
 */
#include "TapBarSetting.h"

using namespace Qt::StringLiterals;

TapBarSetting TapBarSetting::fromJson(const JsonReader &json)
{
    TapBarSetting setting;
    setting.deeplink = json.string("deeplink"_L1);
    setting.icon = json.string("icon"_L1);
    setting.iconActive = json.string("icon_active"_L1);
    setting.order = json.wholeNumber("order"_L1);
    return setting;
}

OrderedJson TapBarSetting::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["deeplink"] = JsonText::str(deeplink);
    json["icon"] = JsonText::str(icon);
    json["icon_active"] = JsonText::str(iconActive);
    // Written as a number, not through JsonText, to match wholeNumber() on reading.
    json["order"] = order;
    return json;
}
