/*
 * Supplies the list of colour keys and leaves the reading of them to the base class's readSet,
 * with no text-style keys of its own.
 */
#include "ColorStyles.h"

const QStringList &ColorStyles::keys()
{
    // Built once on the first call, so the returned reference stays valid afterwards. The entries
    // are key names, so changing a spelling changes which key is meant.
    static const QStringList list = {
        QStringLiteral("plain_1"),
        QStringLiteral("plain_2"),
        QStringLiteral("basic_1"),
        QStringLiteral("basic_2"),
        QStringLiteral("basic_3"),
        QStringLiteral("dark_1"),
        QStringLiteral("dark_2"),
        QStringLiteral("general"),
        QStringLiteral("secondary"),
        QStringLiteral("tertiary"),
        QStringLiteral("superdark"),
        QStringLiteral("light"),
        QStringLiteral("hint"),
        QStringLiteral("error"),
        QStringLiteral("success"),
        QStringLiteral("active_order_color"),
        QStringLiteral("order_complite"),
        QStringLiteral("order_error"),
        QStringLiteral("bottombar_background"),
        QStringLiteral("bottombar_icon"),
        QStringLiteral("flex_background"),
    };
    return list;
}

ColorStyles ColorStyles::fromJson(const JsonReader &json)
{
    ColorStyles styles;
    styles.readSet(json);
    return styles;
}
