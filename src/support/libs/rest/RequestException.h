#pragma once

#include "HttpResponse.h"

#include <QString>
#include <exception>
#include <optional>

// An error response of a service, mapped for the user: the text to show and the error key.
class RequestException : public std::exception
{
public:
    RequestException(HttpResponse response, QString displayText, std::optional<QString> key);

    const HttpResponse &response() const { return m_response; }
    int statusCode() const { return m_response.statusCode; }
    const QString &displayText() const { return m_displayText; }
    const std::optional<QString> &key() const { return m_key; }

    // "RequestException displayText[...] key[...]" ("null" for no key).
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    HttpResponse m_response;
    QString m_displayText;
    std::optional<QString> m_key;
    QByteArray m_what;
};
