/*
 * Names the text styles that "font_styles" may set and reads them through readSet. "title" goes
 * beyond the modern variant's six keys.
 */
#include "FontStyles.h"

const QStringList &FontStyles::keys()
{
    static const QStringList list = {
        QStringLiteral("small"), QStringLiteral("small_2"), QStringLiteral("medium"),
        QStringLiteral("name"),  QStringLiteral("basic"),   QStringLiteral("big"),
        QStringLiteral("title"),
    };
    return list;
}

FontStyles FontStyles::fromJson(const JsonReader &json)
{
    FontStyles styles;
    styles.readSet(json);
    return styles;
}
