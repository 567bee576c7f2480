#pragma once

#include <QString>
#include <functional>
#include <optional>

// The user-visible texts of the request framework. They come from the application's
// translation catalogue once it is connected (setSource); until then, and for keys the
// catalogue does not know, the built-in defaults apply.
class RequestTexts
{
public:
    using Source = std::function<std::optional<QString>(const QString &key)>;

    static QString errorConnection();
    static QString errorUnknown();
    static QString authErrorTitle();

    // The text for a key: the source's when it gives a non-empty one, else the default.
    static QString text(const QString &key);
    static QString defaultText(const QString &key);
    // An empty function restores the defaults.
    static void setSource(Source source);
};
