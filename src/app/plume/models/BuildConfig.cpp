/*
 * Reads and writes the deployment settings as three sections, and looks up texts in the last of
 * them. The text table stays raw JSON, so the shape of an entry is judged at lookup and not at
 * load.
 */
#include "BuildConfig.h"

#include "JsonRaw.h"
#include "PlumeJson.h"

using namespace Qt::StringLiterals;

BuildConfig BuildConfig::fromJson(const JsonReader &json)
{
    BuildConfig config;
    config.generalConfig
        = json.object<GeneralConfig>("general_config"_L1, &GeneralConfig::fromJson);
    config.localizations
        = json.objectList<Localization>("localizations"_L1, &Localization::fromJson);
    const QJsonValue texts = json.value("texts_model"_L1);
    // Absent or null leaves an empty table, which toJson writes as an empty object; another
    // non-object type fails the read.
    if (PlumeJson::isSet(texts)) {
        if (!texts.isObject())
            JsonReader::fail(json.pathOf("texts_model"_L1), QStringLiteral("expected an object"),
                             texts);
        config.textsModel = texts.toObject();
    }
    return config;
}

OrderedJson BuildConfig::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["general_config"] = generalConfig.toJson();
    OrderedJson list = OrderedJson::array();
    for (const Localization &localization : localizations)
        list.push_back(localization.toJson());
    json["localizations"] = std::move(list);
    json["texts_model"] = JsonRaw::toOrdered(textsModel);
    return json;
}

std::optional<QString> BuildConfig::getTranslate(const QString &key) const
{
    // A missing key yields an undefined value, which passes neither test and ends in nullopt. An
    // empty string is still returned as a text.
    const QJsonValue value = textsModel.value(key);
    if (value.isString())
        return value.toString();
    if (value.isObject()) {
        const QJsonValue text = value.toObject().value(QLatin1String("ru"));
        if (text.isString())
            return text.toString();
    }
    return std::nullopt;
}
