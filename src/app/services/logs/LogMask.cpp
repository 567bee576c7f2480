#include "LogMask.h"

#include <QRegularExpression>

bool LogMask::isSecretKey(const std::string &key)
{
    return key == "password" || key == "settings_pin";
}

bool LogMask::mask(OrderedJson &json)
{
    bool masked = false;
    if (json.is_object()) {
        for (auto it = json.begin(); it != json.end(); ++it) {
            if (isSecretKey(it.key()) && !it.value().is_null()) {
                it.value() = kMask.toStdString();
                masked = true;
            } else {
                masked = mask(it.value()) || masked;
            }
        }
    } else if (json.is_array()) {
        for (auto &element : json)
            masked = mask(element) || masked;
    }
    return masked;
}

QString LogMask::maskedJson(const OrderedJson &json)
{
    OrderedJson copy = json;
    mask(copy);
    return JsonText::dump(copy);
}

QString LogMask::maskedBody(const QByteArray &body)
{
    // Most bodies (every order context) name no secret: skip the parse for them.
    if (!body.contains("password") && !body.contains("settings_pin"))
        return QString::fromUtf8(body);
    OrderedJson json = OrderedJson::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (!json.is_discarded()) {
        if (!mask(json))
            return QString::fromUtf8(body);
        return JsonText::dump(json);
    }
    static const QRegularExpression pattern(
        QStringLiteral(R"re(("(?:password|settings_pin)"\s*:\s*)"(?:[^"\\]|\\.)*")re"));
    QString text = QString::fromUtf8(body);
    text.replace(pattern, QStringLiteral("\\1\"") + kMask + QLatin1Char('"'));
    return text;
}
