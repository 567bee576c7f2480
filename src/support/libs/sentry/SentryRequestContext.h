#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

// The request of a failed HTTP exchange as it goes into a report. Credentials in it are
// removed when the event is written (SentryScrubber).
struct SentryRequestContext
{
    QString method;
    QUrl url;
    QList<QPair<QString, QString>> headers;
    std::optional<QString> body; // absent: not reported
};
