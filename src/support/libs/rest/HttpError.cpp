/*
 * Describes a failed exchange and builds its message once, in the constructor. The text and its
 * UTF-8 form are stored, so what() can return a pointer that stays valid as long as the error is
 * neither changed nor destroyed. Later changes made through request() do not alter the message.
 */
#include "HttpError.h"

HttpError::HttpError(Kind kind, HttpRequest request, std::optional<HttpResponse> response,
                     QString cause)
    : m_kind(kind)
    , m_request(std::move(request))
    , m_response(std::move(response))
    , m_cause(std::move(cause))
{
    m_text = typeName() + QStringLiteral(" [") + kindText(m_kind) + QStringLiteral("]: ")
        + m_request.methodAndUrl();
    if (m_response)
        m_text += QStringLiteral(" status code ") + QString::number(m_response->statusCode);
    if (!m_cause.isEmpty())
        m_text += QStringLiteral("\n") + m_cause;
    m_what = m_text.toUtf8();
}

HttpError HttpError::badResponse(HttpResponse response)
{
    // Copied out first, because the response itself is moved into the error below.
    HttpRequest request = response.request;
    const QString cause = QStringLiteral("The request failed with status code ")
        + QString::number(response.statusCode);
    return HttpError(Kind::BadResponse, std::move(request), std::move(response), cause);
}

QString HttpError::kindText(Kind kind)
{
    switch (kind) {
    case Kind::ConnectionTimeout:
        return QStringLiteral("connection timeout");
    case Kind::SendTimeout:
        return QStringLiteral("send timeout");
    case Kind::ReceiveTimeout:
        return QStringLiteral("receive timeout");
    case Kind::BadResponse:
        return QStringLiteral("bad response");
    case Kind::ConnectionError:
        return QStringLiteral("connection error");
    case Kind::Cancelled:
        return QStringLiteral("request cancelled");
    case Kind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}
