/*
 * Translates between theme names and the enum with exact, case-sensitive matching: "Dark" is not
 * set, and the caller must choose the default.
 */
#include "ColorTheme.h"

namespace ColorThemes {

std::optional<ColorTheme> fromJson(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return fromName(value.toString());
}

std::optional<ColorTheme> fromName(const QString &name)
{
    if (name == QLatin1String("light"))
        return ColorTheme::light;
    if (name == QLatin1String("dark"))
        return ColorTheme::dark;
    return std::nullopt;
}

QString name(ColorTheme theme)
{
    return theme == ColorTheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace ColorThemes
