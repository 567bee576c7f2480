/*
 * Looks up user texts by key: a source installed at run time is asked first, and a built-in
 * Russian text is the fallback. The source sits in one function-local static, empty until
 * setSource fills it. Nothing locks it, so setSource must not run alongside a lookup.
 */
#include "RequestTexts.h"

namespace {
RequestTexts::Source &source()
{
    static RequestTexts::Source s;
    return s;
}
} // namespace

QString RequestTexts::defaultText(const QString &key)
{
    if (key == QLatin1String("errorConnection"))
        return QStringLiteral("Не удалось подключиться к интернету");
    if (key == QLatin1String("authErrorTitle"))
        return QStringLiteral("Не удалось войти в аккаунт");
    if (key == QLatin1String("errorUnknown"))
        return QStringLiteral("Что-то пошло не так");
    // An unknown key comes back as itself.
    return key;
}

QString RequestTexts::text(const QString &key)
{
    if (source()) {
        const std::optional<QString> value = source()(key);
        if (value && !value->isEmpty())
            return *value;
    }
    return defaultText(key);
}

QString RequestTexts::errorConnection()
{
    return text(QStringLiteral("errorConnection"));
}

QString RequestTexts::errorUnknown()
{
    return text(QStringLiteral("errorUnknown"));
}

QString RequestTexts::authErrorTitle()
{
    return text(QStringLiteral("authErrorTitle"));
}

void RequestTexts::setSource(Source s)
{
    source() = std::move(s);
}
