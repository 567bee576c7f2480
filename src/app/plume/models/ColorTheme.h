#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// The colour theme of the design: "light" or "dark" on the wire.
enum class ColorTheme { light, dark };

namespace ColorThemes {
// Any other value (another string, another case, a non-string, null) is "not set".
std::optional<ColorTheme> fromJson(const QJsonValue &value);
std::optional<ColorTheme> fromName(const QString &name);
QString name(ColorTheme theme);
} // namespace ColorThemes
