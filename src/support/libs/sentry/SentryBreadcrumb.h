#pragma once

#include <QString>
#include <QVariantMap>

// A step the user or the program took before an error (a page opened, a request made).
struct SentryBreadcrumb
{
    qint64 timeMicros = 0; // 0: the time it is added
    QString type = QStringLiteral("default"); // "navigation", "http", ...
    QString category;
    QString message;
    QString level = QStringLiteral("info");
    QVariantMap data;
};
