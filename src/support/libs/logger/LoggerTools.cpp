/*
 * Swaps a message for a fixed notice naming the first listed text found in it; the list is one
 * static shared by all callers and starts empty.
 */
#include "LoggerTools.h"

QStringList &LoggerTools::hideLogsWithThisText()
{
    static QStringList list;
    return list;
}

QString LoggerTools::modifyLogMessage(const QString &message)
{
    const QString lower = message.toLower();
    for (const QString &entry : hideLogsWithThisText()) {
        if (lower.contains(entry.toLower()))
            return QStringLiteral("HIDED BY LoggerTools.collapseLogsWithThisText key[") + entry
                + QLatin1Char(']');
    }
    return message;
}
