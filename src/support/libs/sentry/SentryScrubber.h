#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// Keeps credentials out of error reports: authorisation and cookie headers are dropped,
// credential-looking query and body fields are replaced by "[Filtered]".
class SentryScrubber
{
public:
    static inline const QString kFiltered = QStringLiteral("[Filtered]");

    static bool isSensitiveHeader(const QString &name);
    static bool isSensitiveField(const QString &name);

    static QList<QPair<QString, QString>> headers(const QList<QPair<QString, QString>> &headers);
    // The URL without user info, query and fragment.
    static QString urlWithoutQuery(const QUrl &url);
    static QString query(const QUrl &url);
    // JSON objects (at any depth) and form-encoded bodies get credential fields filtered; in
    // any other text (JSON cut short, say) the values of "name": value pairs with a
    // credential name are filtered.
    static QString body(const QString &body);
};
