#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

#include <QString>
#include <exception>
#include <optional>

// A failed HTTP exchange: either no response at all (time-out, refused connection, ...)
// or an error status (400 and above) with the response.
class HttpError : public std::exception
{
public:
    enum class Kind {
        ConnectionTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadResponse,
        ConnectionError,
        Cancelled,
        Unknown
    };

    HttpError(Kind kind, HttpRequest request, std::optional<HttpResponse> response, QString cause);

    static HttpError badResponse(HttpResponse response);

    Kind kind() const { return m_kind; }
    const HttpRequest &request() const { return m_request; }
    HttpRequest &request() { return m_request; }
    const std::optional<HttpResponse> &response() const { return m_response; }
    bool hasResponse() const { return m_response.has_value(); }
    // What went wrong underneath (the network layer's own text).
    const QString &cause() const { return m_cause; }

    // "HttpError [receive timeout]: ..."
    QString text() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

    static QString typeName() { return QStringLiteral("HttpError"); }
    static QString kindText(Kind kind);

private:
    Kind m_kind;
    HttpRequest m_request;
    std::optional<HttpResponse> m_response;
    QString m_cause;
    QString m_text;
    QByteArray m_what;
};
