/*
 * Moves values between Qt's JSON and ordered JSON, merges layers and prepares JSON for logging.
 * Conversion to Qt goes through serialized text, while loose values travel the other way through
 * JsonRaw. Both log paths end in masked text, and the put helpers let record writers omit unset
 * keys.
 */
#include "PlumeJson.h"

#include "ColorConverterNullable.h"
#include "JsonLimits.h"
#include "JsonLogMask.h"
#include "JsonRaw.h"
#include "JsonReadError.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonValue PlumeJson::toQt(const OrderedJson &json)
{
    // QJsonDocument takes an array or object as its root, so a one-element array carries scalars
    // such as 5 or null through the text.
    OrderedJson wrapper = OrderedJson::array();
    wrapper.push_back(json);
    const QJsonDocument document = QJsonDocument::fromJson(JsonText::dumpBytes(wrapper));
    return document.array().at(0);
}

QJsonObject PlumeJson::toQtObject(const OrderedJson &json)
{
    if (!json.is_object())
        throw JsonReadError(QString(), QStringLiteral("expected an object"));
    return QJsonDocument::fromJson(JsonText::dumpBytes(json)).object();
}

OrderedJson PlumeJson::deepCopy(const OrderedJson &json)
{
    // The replace handler substitutes invalid UTF-8 bytes during the dump; the default handler
    // would throw.
    return OrderedJson::parse(json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

OrderedJson PlumeJson::mergeFirstWins(const QList<OrderedJson> &layers)
{
    OrderedJson result = OrderedJson::object();
    for (const OrderedJson &layer : layers) {
        if (!layer.is_object())
            continue;
        for (auto it = layer.begin(); it != layer.end(); ++it) {
            // Layers {a:1}, {a:2, b:3} give {a:1, b:3}. A null in an earlier layer also counts as
            // present and blocks later values.
            if (!result.contains(it.key()))
                result[it.key()] = it.value();
        }
    }
    return result;
}

OrderedJson PlumeJson::objectAt(const OrderedJson &json, const char *key)
{
    if (json.is_object()) {
        const auto it = json.find(key);
        if (it != json.end() && it->is_object())
            return *it;
    }
    return OrderedJson::object();
}

QString PlumeJson::forLog(const QString &jsonText)
{
    const QByteArray bytes = jsonText.toUtf8();
    // The limits are tested before parsing, so an oversized or too deep text never reaches the
    // parser.
    if (JsonLimits::check(bytes, JsonLimits::kMaxDepth, JsonLogMask::kMaxLogBytes)
        != JsonLimits::Verdict::Fits)
        return JsonLogMask::maskedText(bytes);
    // With exceptions turned off, a syntax error yields a discarded value, which selects the
    // pair-by-pair masking below.
    OrderedJson json = OrderedJson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded())
        return JsonLogMask::maskedPairs(jsonText);
    return forLog(json);
}

QString PlumeJson::forLog(const OrderedJson &json)
{
    // Masking works in place, so it is applied to a copy and the caller's JSON keeps its real
    // values.
    OrderedJson copy = json;
    JsonLogMask::mask(copy);
    return JsonText::dump(copy);
}

void PlumeJson::putString(OrderedJson &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json[key] = JsonText::str(*value);
}

void PlumeJson::putColor(OrderedJson &json, const char *key, const std::optional<QColor> &value)
{
    if (value)
        json[key] = ColorConverterNullable::toJson(value);
}

void PlumeJson::putNumber(OrderedJson &json, const char *key, const std::optional<double> &value)
{
    if (value)
        json[key] = *value;
}

void PlumeJson::putLoose(OrderedJson &json, const char *key, const QJsonValue &value)
{
    if (isSet(value))
        json[key] = JsonRaw::toOrdered(value);
}
