#pragma once

#include <QString>
#include <QStringList>

class LoggerTools
{
public:
    // Messages that contain any of these texts (case-insensitive) are replaced as a whole.
    static QStringList &hideLogsWithThisText();
    static QString modifyLogMessage(const QString &message);
};
