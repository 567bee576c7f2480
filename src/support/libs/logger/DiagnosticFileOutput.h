#pragma once

#include "LogOutput.h"

#include <QFile>
#include <QString>
#include <QStringList>

// The log that is always there: every printed line, as the other outputs get it (secrets and
// personal data are masked before a line is printed), appended to "guest-screen.log" in the
// logs folder. The files are bounded by bytes: when the next line would take the current file
// past maxBytes it is renamed to ".1" (".1" to ".2" and so on; the oldest goes), so the logs
// never take more than maxFiles * maxBytes. Each line is flushed at once: the lines just
// before a crash are on disk.
//
// Like every output, it runs on the logger's thread (the GUI thread): events of other threads
// reach it through the logger's queued hand-over.
class DiagnosticFileOutput : public LogOutput
{
public:
    static constexpr qint64 kDefaultMaxBytes = 5 * 1024 * 1024;
    static constexpr int kDefaultMaxFiles = 5;
    static inline const QString kFileName = QStringLiteral("guest-screen.log");

    explicit DiagnosticFileOutput(QString folder, qint64 maxBytes = kDefaultMaxBytes,
                                  int maxFiles = kDefaultMaxFiles);

    void output(const OutputEvent &event) override;

    // The file written now; file(i) the i-th older one (".i").
    QString filePath(int index = 0) const;
    static QString filePathIn(const QString &folder, int index = 0);

    // The newest lines of the diagnostic log in folder, oldest first (the current file, and
    // the one before it when the current one holds fewer); at most maxLines.
    static QStringList lastLines(const QString &folder, int maxLines);

private:
    bool ensureOpen();
    void rotate();

    QString m_folder;
    qint64 m_maxBytes;
    int m_maxFiles;
    QFile m_file;
    bool m_reportedFailure = false;
};
