/*
 * Answers questions about a request's extras and renders it as text for logs and error messages,
 * withholding secret bodies before anything else is looked at.
 */
#include "HttpRequest.h"

#include "JsonLogMask.h"

bool HttpRequest::isExtraTrue(const QString &key) const
{
    // A missing key gives an invalid QVariant and counts as false.
    const QVariant value = extras.value(key);
    return value.isValid() && value.toBool();
}

QString HttpRequest::methodAndUrl() const
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + urlText();
}

QString HttpRequest::bodyLogText() const
{
    if (hasSecretBodies())
        return {};
    if (!body)
        return QStringLiteral("null");
    return JsonLogMask::maskedText(*body);
}
