#pragma once

#include "HttpRequest.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <optional>

// One HTTP response with the request it answers.
class HttpResponse
{
public:
    using HeaderEntry = QPair<QString, QStringList>;

    HttpRequest request;
    int statusCode = 0;
    // Names in lower case, in the order received.
    QList<HeaderEntry> headers;
    QByteArray body;

    std::optional<QString> header(const QString &name) const;
    // "name: value, value; name: value"
    QString headersLogText() const;
    // The body as compact JSON text when it is a JSON object or a list of objects, else
    // its own text; "" for the token request, whose body is secret.
    QString bodyLogText() const;
    // The body as compact JSON text when it is a JSON object or a list of objects, else
    // its own text; credentials and personal data masked (JsonLogMask), a body over the size
    // or depth limit replaced by a note of its size.
    QString bodyText() const;
};
