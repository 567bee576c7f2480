#include "LimitedFileOutput.h"

#include "AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdio>

LimitedFileOutput::LimitedFileOutput(int maxLineLength, int maxRows, double removePart)
    : m_maxLineLength(maxLineLength)
    , m_maxRows(maxRows)
    , m_removePart(removePart)
{
}

QString LimitedFileOutput::defaultFilePath()
{
    const QString folder = AppPaths::documentsFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(kFileName);
}

bool LimitedFileOutput::prepare()
{
    if (m_prepared)
        return !m_failed;
    m_prepared = true;
    const QString path = defaultFilePath();
    QString error;
    if (path.isEmpty()) {
        error = QStringLiteral("no documents folder");
    } else if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot create ") + QFileInfo(path).absolutePath();
    } else {
        auto source = std::make_unique<FileSource>(path);
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error = probe.errorString();
        } else {
            probe.close();
            source->rows = int(source->readLines().size());
            m_source = std::move(source);
        }
    }
    if (!error.isEmpty()) {
        // Never reaches the caller of a logging function: one line on standard output, then
        // the file is simply left out.
        std::fprintf(stdout, "Error while wait for file %s\n", qPrintable(error));
        std::fflush(stdout);
        m_failed = true;
        return false;
    }
    return true;
}

void LimitedFileOutput::output(const OutputEvent &event)
{
    if (!prepare())
        return;
    const QString text = event.lines.join(QLatin1Char('\n')).left(m_maxLineLength);
    if (!m_source->append(text)) {
        // The folder or the file went away or became unwritable: one line for the whole
        // streak, then the other outputs go on alone until a write works again.
        if (!m_writeFailing) {
            std::fprintf(stdout, "Error while write file %s\n", qPrintable(m_source->path()));
            std::fflush(stdout);
        }
        m_writeFailing = true;
        return;
    }
    m_writeFailing = false;
    m_source->rows += 1;
    if (m_source->rows > m_maxRows) {
        QStringList lines = m_source->readLines();
        const int keep = int(std::lround(m_maxRows * (1.0 - m_removePart)));
        if (lines.size() > keep)
            lines.remove(0, lines.size() - keep);
        // Counted as trimmed only when it was: otherwise the next row tries again.
        if (m_source->rewrite(lines))
            m_source->rows = int(lines.size());
    }
}
