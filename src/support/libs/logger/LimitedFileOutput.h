#pragma once

#include "FileSource.h"
#include "LogOutput.h"

#include <memory>

// Appends every printed text to "app_logs.txt" in the documents folder, keeping the file
// bounded: above maxRows rows it is cut to the newest (1 - removePart) * maxRows lines.
class LimitedFileOutput : public LogOutput
{
public:
    static constexpr int kDefaultMaxLineLength = 5000;
    static constexpr int kDefaultMaxRows = 500;
    static constexpr double kDefaultRemovePart = 0.2;
    static inline const QString kFileName = QStringLiteral("app_logs.txt");

    LimitedFileOutput(int maxLineLength = kDefaultMaxLineLength, int maxRows = kDefaultMaxRows,
                      double removePart = kDefaultRemovePart);

    void output(const OutputEvent &event) override;

    // The file, once prepared; null before the first event or when it could not be prepared.
    FileSource *fileSource() const { return m_source.get(); }
    static QString defaultFilePath();

private:
    bool prepare();

    int m_maxLineLength;
    int m_maxRows;
    double m_removePart;
    std::unique_ptr<FileSource> m_source;
    bool m_prepared = false;
    bool m_failed = false;
    // A write failed and was reported; the next success ends the streak.
    bool m_writeFailing = false;
};
