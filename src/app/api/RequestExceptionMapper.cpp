/*
 * Makes a RequestException from an error response by reading its body twice, once for the text
 * shown to the user and once for the error key. The two are independent: a body may give one
 * without the other, and only the display text has a default.
 */
#include "RequestExceptionMapper.h"

#include "JsonReadError.h"
#include "JsonReader.h"
#include "RequestTexts.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Malformed or empty input and valid JSON that is not an object, such as an array, all give
// nothing.
std::optional<QJsonObject> asObject(const QByteArray &body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Trimming serves only the blank test; the text is returned with its own spaces.
std::optional<QString> nonBlankText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString();
}
} // namespace

RequestException RequestExceptionMapper::instanceException(const HttpResponse &response)
{
    // This can throw JsonReadError, in which case no RequestException is made.
    const std::optional<QString> key = getErrorKey(response.body);
    const QString displayText
        = getApiErrorMessages(response.body).value_or(RequestTexts::errorUnknown());
    return RequestException(response, displayText, key);
}

std::optional<QString> RequestExceptionMapper::getApiErrorMessages(const QByteArray &body)
{
    const std::optional<QJsonObject> object = asObject(body);
    if (!object)
        return std::nullopt;
    // A blank "error" does not hide the other field: {"error": " ", "detail": "No access"} gives
    // "No access".
    if (std::optional<QString> error = nonBlankText(*object, QStringLiteral("error")))
        return error;
    return nonBlankText(*object, QStringLiteral("detail"));
}

std::optional<QString> RequestExceptionMapper::getErrorKey(const QByteArray &body)
{
    if (body.isEmpty())
        return std::nullopt;
    const std::optional<QJsonObject> object = asObject(body);
    // {"error_code": "X"} gives "X", a null gives no key, and another type such as 12 throws.
    if (object && object->contains(QStringLiteral("error_code"))) {
        const QJsonValue code = object->value(QStringLiteral("error_code"));
        if (code.isNull())
            return std::nullopt;
        if (!code.isString())
            throw JsonReadError(QStringLiteral("error_code"),
                                QStringLiteral("expected a string, got ")
                                    + JsonReader::typeName(code));
        return code.toString();
    }
    // Without an "error_code" field the whole body text, JSON or not, serves as the key.
    return QString::fromUtf8(body);
}
