/*
 * Converts the order context between its JSON and the record, using the same member names both
 * ways. Reading fills a local record and returns it only when every member was accepted, so a
 * failed read leaves nothing half filled. Writing leaves out the optional members that are not
 * set.
 */
#include "AppContext.h"

using namespace Qt::StringLiterals;

AppContext AppContext::fromJson(const JsonReader &json)
{
    AppContext context;
    context.terminalId = json.stringNullable("terminalId"_L1);
    context.greetingText = json.stringNullable("greetingText"_L1);
    context.greetingLogoImage = json.stringNullable("greetingLogoImage"_L1);
    // Absent or null keeps the default, RoundingRule::down, while an unknown text fails the whole
    // read. The message quotes at most 64 characters of it, so a huge value cannot swell the
    // error.
    if (const std::optional<QString> rule = json.stringNullable("roundingRule"_L1)) {
        const std::optional<RoundingRule> known = roundingRuleFromWire(*rule);
        if (!known)
            throw JsonReadError(json.pathOf("roundingRule"_L1),
                                QStringLiteral("expected \"None\", \"Down\" or \"Up\", got \"%1\"")
                                    .arg(rule->left(64)));
        context.roundingRule = *known;
    }
    context.greetingPromoImages = json.stringList("greetingPromoImages"_L1);
    context.currentIikoScreen = json.stringNullable("currentIikoScreen"_L1);
    context.orderOpened = json.booleanNullable("orderOpened"_L1);
    context.order = json.objectNullable<Order>("order"_L1, &Order::fromJson);
    return context;
}

AppContext AppContext::fromJsonBytes(const QByteArray &bytes)
{
    return fromJson(JsonReader(JsonReader::parseObject(bytes)));
}

OrderedJson AppContext::toJson() const
{
    OrderedJson json = OrderedJson::object();
    if (terminalId)
        json["terminalId"] = JsonText::str(*terminalId);
    if (greetingText)
        json["greetingText"] = JsonText::str(*greetingText);
    if (greetingLogoImage)
        json["greetingLogoImage"] = JsonText::str(*greetingLogoImage);
    // The rule and the image list are not optional, so they are written even when the source JSON
    // had neither.
    json["roundingRule"] = JsonText::str(roundingRuleToWire(roundingRule));
    json["greetingPromoImages"] = JsonText::strings(greetingPromoImages);
    if (currentIikoScreen)
        json["currentIikoScreen"] = JsonText::str(*currentIikoScreen);
    if (orderOpened)
        json["orderOpened"] = *orderOpened;
    if (order)
        json["order"] = order->toJson();
    return json;
}

bool AppContext::isPaymentScreen() const
{
    return currentIikoScreen && *currentIikoScreen == QLatin1StringView("OrderPayScreen");
}
