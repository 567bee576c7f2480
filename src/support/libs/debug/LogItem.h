#pragma once

#include "OrderedJson.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One line of the log viewer, read from a printed log line.
struct LogItem
{
    enum class Kind { Text, Title, Request };

    Kind kind = Kind::Text;
    QString rawText;
    QString dateText;
    QString displayText;
    // displayText in lower case, for the filters.
    QString lowerText;
    QChar logLevel = QLatin1Char('I');
    bool isOldSession = false;
    bool expanded = false;

    // Request lines.
    QString url;
    std::optional<QString> code;
    std::optional<QString> headers;
    QString data;
    std::optional<OrderedJson> dataJson;
    std::optional<OrderedJson> headersJson;
    // Why the request line could not be read, empty when it could.
    QString parseError;

    bool isError() const { return logLevel == QLatin1Char('E'); }
    bool isWarning() const { return logLevel == QLatin1Char('W'); }
    // A code from 400 to 599.
    bool hasError() const;

    static LogItem fromLine(const QString &line, bool isOldSession);
    // A heading made by the viewer: no raw line, no time, shown in red.
    static LogItem title(const QString &text);
    static QList<LogItem> mapLogs(const QStringList &lines, bool isOldSession);

    // JSON, or a printed map such as {a: 1, b: x} read as JSON on a second attempt.
    static std::optional<OrderedJson> tryParseJson(const std::optional<QString> &text);
    // "headers[..] data[..] [GET url] code[..]" in the order url, code, headers, data.
    static QString recognizeString(const QString &text);
    // Fills the request fields from displayText.
    void readRequest();
};
