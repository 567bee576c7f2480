/*
 * Adds the "languages" map to the styles and colours of DesignStyleSet, and holds the helpers that
 * combine blocks. readBlock reads the plain set first and then the map; writeBetween puts the map
 * back when the base's toJson calls it. overlay works on JSON, fillFrom on the values themselves.
 */
#include "DesignVariantBlock.h"

#include "PlumeJson.h"
#include "TextStyleConverterNullable.h"

using namespace Qt::StringLiterals;

void DesignVariantBlock::readBlock(const JsonReader &json)
{
    readSet(json);
    const QJsonValue value = json.value("languages"_L1);
    // Leaves `languages` unset when there is nothing to read, whereas an empty object sets an
    // empty map; only the second is written again.
    if (!PlumeJson::isSet(value))
        return;
    const QString path = json.pathOf("languages"_L1);
    if (!value.isObject())
        JsonReader::fail(path, QStringLiteral("expected an object"), value);
    Languages map;
    const QJsonObject object = value.toObject();
    for (auto language = object.begin(); language != object.end(); ++language) {
        const QString languagePath = path + QLatin1Char('.') + language.key();
        // A null language is dropped, so it is missing when the block is written. A style entry
        // without a value, in contrast, stays in the map under its key as std::nullopt.
        if (language.value().isNull())
            continue;
        if (!language.value().isObject())
            JsonReader::fail(languagePath, QStringLiteral("expected an object"), language.value());
        LanguageStyles styles;
        const QJsonObject entries = language.value().toObject();
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
            styles.insert(entry.key(),
                          TextStyleConverterNullable::fromJson(
                              entry.value(), languagePath + QLatin1Char('.') + entry.key()));
        map.insert(language.key(), styles);
    }
    // Assigned last, so a failure halfway leaves the former `languages` in place.
    languages = map;
}

void DesignVariantBlock::writeBetween(OrderedJson &json) const
{
    if (!languages)
        return;
    OrderedJson map = OrderedJson::object();
    for (auto language = languages->begin(); language != languages->end(); ++language) {
        OrderedJson styles = OrderedJson::object();
        for (auto entry = language->begin(); entry != language->end(); ++entry)
            styles[entry.key().toStdString()] = TextStyleConverterNullable::toJson(entry.value());
        map[language.key().toStdString()] = std::move(styles);
    }
    json["languages"] = std::move(map);
}

// Replaces whole values and does not merge inside a style: a "small" in `styles` takes the place
// of the block's entire "small". Unset styles are not in the JSON and so erase nothing. A key the
// block's kind lacks, such as "title" for the modern one, gets in here but is ignored on reading
// back.
QJsonObject DesignVariantBlock::overlay(const OrderedJson &block, const OrderedJson &styles)
{
    OrderedJson result = block;
    for (auto it = styles.begin(); it != styles.end(); ++it)
        result[it.key()] = it.value();
    return PlumeJson::toQtObject(result);
}

void DesignVariantBlock::fillFrom(const DesignVariantBlock &block,
                                  const DesignVariantBlock &defaults)
{
    for (const QString &key : styleKeys()) {
        std::optional<TextStyle> value = block.style(key);
        // When neither side has the value, this unsets the key, so the result is complete only if
        // `defaults` is.
        setStyle(key, value ? value : defaults.style(key));
    }
    for (const QString &key : colorKeys()) {
        std::optional<QColor> value = block.color(key);
        setColor(key, value ? value : defaults.color(key));
    }
    // The languages of `defaults` are not consulted, even when `block` has none.
    languages = block.languages.value_or(Languages());
}
