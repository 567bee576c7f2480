/*
 * Ties each text kind to its name and palette key. The enum's numeric order carries the logic:
 * names are looked up by index, and the colour kinds are the unbroken run from plain_1 to hint. A
 * new colour kind therefore belongs inside that run, with its name at the same place in kNames.
 */
#include "TextItem.h"

namespace {
const char *const kNames[] = {
    "text",      "promocode", "accent",  "url",       "email",     "plain_1",
    "plain_2",   "basic_1",   "basic_2", "basic_3",   "dark_1",    "dark_2",
    "superdark", "light",     "general", "generalV2", "secondary", "secondaryV2",
    "tertiary",  "green",     "error",   "success",   "hint",
};
constexpr int kCount = int(sizeof(kNames) / sizeof(kNames[0]));
// This checks the count only; two swapped names would still compile and give wrong results in both
// name and fromName.
static_assert(kCount == int(TextItemType::hint) + 1, "one name per kind");
} // namespace

const QList<TextItemType> &TextItemTypes::colors()
{
    static const QList<TextItemType> list = [] {
        QList<TextItemType> kinds;
        for (int i = int(TextItemType::plain_1); i <= int(TextItemType::hint); ++i)
            kinds << TextItemType(i);
        return kinds;
    }();
    return list;
}

bool TextItemTypes::isColor(TextItemType type)
{
    return int(type) >= int(TextItemType::plain_1) && int(type) <= int(TextItemType::hint);
}

QString TextItemTypes::name(TextItemType type)
{
    const int index = int(type);
    // A value cast from outside the enum gives an empty string instead of reading past the table.
    return index >= 0 && index < kCount ? QString::fromLatin1(kNames[index]) : QString();
}

std::optional<TextItemType> TextItemTypes::fromName(const QString &name)
{
    for (int i = 0; i < kCount; ++i) {
        if (name == QLatin1String(kNames[i]))
            return TextItemType(i);
    }
    return std::nullopt;
}

QString TextItemTypes::colorKey(TextItemType type)
{
    switch (type) {
    // The palette spells these two keys with an underscore, unlike the kind's name; the other
    // colour kinds use their name as the key.
    case TextItemType::generalV2:
        return QStringLiteral("general_v2");
    case TextItemType::secondaryV2:
        return QStringLiteral("secondary_v2");
    default:
        return isColor(type) ? name(type) : QString();
    }
}

QString TextItem::toString() const
{
    return QStringLiteral("TextItem(text[") + text + QStringLiteral("] type[TextItemType.")
        + TextItemTypes::name(type) + QStringLiteral("] args[") + args + QStringLiteral("])");
}
