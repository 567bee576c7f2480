#pragma once

#include "HttpError.h"
#include "RequestException.h"

#include <QString>
#include <exception>
#include <optional>

// Any failure a request can end in, as a value: the thrown object (when there was one),
// its type name and its text. A failure may also be a plain text ("Was Skip").
class RequestFailure
{
public:
    static RequestFailure fromText(const QString &text);
    static RequestFailure fromException(std::exception_ptr error);
    static RequestFailure fromApi(const RequestException &error);

    const QString &text() const { return m_text; }
    const QString &typeName() const { return m_typeName; }
    bool isText() const { return !m_exception; }
    std::exception_ptr exception() const { return m_exception; }
    // The thrown object again, or a std::runtime_error with the text for a plain text.
    std::exception_ptr toExceptionPtr() const;

    const HttpError *httpError() const { return m_http ? &*m_http : nullptr; }
    const RequestException *requestException() const { return m_api ? &*m_api : nullptr; }

private:
    QString m_text;
    QString m_typeName;
    std::exception_ptr m_exception;
    std::optional<HttpError> m_http;
    std::optional<RequestException> m_api;
};
