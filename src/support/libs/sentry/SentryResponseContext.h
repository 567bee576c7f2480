#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The response of a failed HTTP exchange as it goes into a report.
struct SentryResponseContext
{
    int statusCode = 0;
    QList<QPair<QString, QString>> headers;
    std::optional<QString> body; // absent: not reported
    std::optional<qint64> bodySize; // from content-length; absent when unknown
};
