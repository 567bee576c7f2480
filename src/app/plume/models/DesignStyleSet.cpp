/*
 * Stores text styles and colours in two hashes and moves them from and to JSON. The subclass
 * decides which keys exist through styleKeys() and colorKeys(), and reading, writing and the
 * setters all go by those lists. A value counts as unset when its key is not in the hash; no empty
 * placeholder is ever stored.
 */
#include "DesignStyleSet.h"

#include "ColorConverterNullable.h"
#include "TextStyleConverterNullable.h"

#include <stdexcept>

std::optional<TextStyle> DesignStyleSet::style(const QString &key) const
{
    const auto it = m_styles.constFind(key);
    if (it == m_styles.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QColor> DesignStyleSet::color(const QString &key) const
{
    const auto it = m_colors.constFind(key);
    if (it == m_colors.constEnd())
        return std::nullopt;
    return *it;
}

// Passing std::nullopt unsets the style. The key is checked first, so even unsetting an unknown
// key throws.
void DesignStyleSet::setStyle(const QString &key, const std::optional<TextStyle> &style)
{
    if (!styleKeys().contains(key))
        throw std::invalid_argument("no text style " + key.toStdString() + " in "
                                    + className().toStdString());
    if (style)
        m_styles.insert(key, *style);
    else
        m_styles.remove(key);
}

void DesignStyleSet::setColor(const QString &key, const std::optional<QColor> &color)
{
    if (!colorKeys().contains(key))
        throw std::invalid_argument("no colour " + key.toStdString() + " in "
                                    + className().toStdString());
    if (color)
        m_colors.insert(key, *color);
    else
        m_colors.remove(key);
}

// Walks the set's own keys and not those of the JSON, which is why foreign keys go unnoticed. A
// key that yields no value leaves the hash as it was, so reading into a set that already holds
// values merges and does not reset.
void DesignStyleSet::readSet(const JsonReader &json)
{
    for (const QString &key : styleKeys()) {
        // Needs a name of its own: QLatin1StringView only points at the bytes, which have to live
        // until the call is over.
        const QByteArray latin = key.toLatin1();
        if (std::optional<TextStyle> value = TextStyleConverterNullable::fromJson(
                json.object().value(key), json.pathOf(QLatin1StringView(latin))))
            m_styles.insert(key, *value);
    }
    for (const QString &key : colorKeys()) {
        const QByteArray latin = key.toLatin1();
        if (std::optional<QColor> value = ColorConverterNullable::fromJson(
                json.object().value(key), json.pathOf(QLatin1StringView(latin))))
            m_colors.insert(key, *value);
    }
}

// Goes by the key lists because QHash has no stable order; the output order thus follows
// styleKeys() and colorKeys().
OrderedJson DesignStyleSet::toJson() const
{
    OrderedJson json = OrderedJson::object();
    for (const QString &key : styleKeys()) {
        const auto it = m_styles.constFind(key);
        if (it != m_styles.constEnd())
            json[key.toStdString()] = TextStyleConverterNullable::toJson(*it);
    }
    writeBetween(json);
    for (const QString &key : colorKeys()) {
        const auto it = m_colors.constFind(key);
        if (it != m_colors.constEnd())
            json[key.toStdString()] = ColorConverterNullable::toJson(*it);
    }
    return json;
}
