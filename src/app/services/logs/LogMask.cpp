/*
 * Masks secrets in log text by handing the work to JsonLogMask.
 */
#include "LogMask.h"

#include "JsonLogMask.h"

bool LogMask::isSecretKey(const std::string &key)
{
    return JsonLogMask::ruleFor(key) != JsonLogMask::Rule::Keep;
}

bool LogMask::mask(OrderedJson &json)
{
    return JsonLogMask::mask(json);
}

QString LogMask::maskedJson(const OrderedJson &json)
{
    // Masking works in place, so a copy keeps the caller's record intact.
    OrderedJson copy = json;
    mask(copy);
    return JsonText::dump(copy);
}

QString LogMask::maskedBody(const QByteArray &body)
{
    return JsonLogMask::maskedText(body);
}
