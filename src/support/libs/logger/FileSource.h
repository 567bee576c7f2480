#pragma once

#include <QString>
#include <QStringList>

// The log file and the count of rows written to it.
class FileSource
{
public:
    explicit FileSource(QString path);

    const QString &path() const { return m_path; }
    bool isExist() const;
    // UTF-8 lines split at "\n", "\r\n" or "\r"; empty when the file is missing or unreadable.
    QStringList readLines() const;
    // Appends text + "\n" and flushes. False when the file cannot be written.
    bool append(const QString &text);
    // Replaces the file with the lines, each followed by "\n": through a temporary file
    // beside it, or, when none can be made there (a read-only folder), over its own contents.
    bool rewrite(const QStringList &lines);

    int rows = 0;

private:
    bool rewriteInPlace(const QByteArray &bytes);

    QString m_path;
};
