#pragma once

#include "GeneralConfig.h"
#include "JsonReader.h"
#include "JsonSerializableModel.h"
#include "Localization.h"

#include <QJsonObject>
#include <QList>
#include <optional>

// What a deployment sets from outside the code: the general settings with the design record,
// the localizations and the table of texts.
class BuildConfig : public JsonSerializableModel
{
public:
    GeneralConfig generalConfig;
    QList<Localization> localizations;
    QJsonObject textsModel; // text key -> a text, or an object of texts by language

    static BuildConfig fromJson(const JsonReader &json);
    OrderedJson toJson() const override;
    QString className() const override { return QStringLiteral("BuildConfig"); }

    // The text for `key`: a string as is, an object by the language "ru"; none otherwise.
    std::optional<QString> getTranslate(const QString &key) const;
};
