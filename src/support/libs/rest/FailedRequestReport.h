#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// What the error-reporting client receives for one failed HTTP exchange. Built without
// credentials: no "Authorization" header, no body of the token request.
struct FailedRequestReport
{
    struct Request
    {
        QString url; // without the query
        QString query; // empty when there is none
        QString method;
        QList<QPair<QString, QString>> headers;
        std::optional<QString> body; // absent when left out by the size policy
    };

    struct Response
    {
        int statusCode = 0;
        std::optional<QString> body;
        std::optional<qint64> bodySize; // from "content-length"
    };

    QString exceptionType; // the HTTP-client error's type name
    QString exceptionText; // "Failed GET url,  status code: 500"
    QString mechanismType;
    QString mechanismDescription; // the underlying cause
    Request request;
    Response response;
    QString transaction; // the request's path
    QList<QPair<QString, QString>> tags;

    std::optional<QString> tag(const QString &name) const
    {
        for (const auto &entry : tags) {
            if (entry.first == name)
                return entry.second;
        }
        return std::nullopt;
    }
};
