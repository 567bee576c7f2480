#include "DiagnosticFileOutput.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

DiagnosticFileOutput::DiagnosticFileOutput(QString folder, qint64 maxBytes, int maxFiles)
    : m_folder(std::move(folder))
    , m_maxBytes(std::max<qint64>(1024, maxBytes))
    , m_maxFiles(std::max(1, maxFiles))
{
}

QString DiagnosticFileOutput::filePathIn(const QString &folder, int index)
{
    const QString name
        = index == 0 ? kFileName : kFileName + QLatin1Char('.') + QString::number(index);
    return QDir(folder).filePath(name);
}

QString DiagnosticFileOutput::filePath(int index) const
{
    return filePathIn(m_folder, index);
}

bool DiagnosticFileOutput::ensureOpen()
{
    if (m_file.isOpen())
        return true;
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) {
        if (!m_reportedFailure)
            std::fprintf(stderr, "Error while opening the diagnostic log folder %s\n",
                         qPrintable(m_folder));
        m_reportedFailure = true;
        return false;
    }
    m_file.setFileName(filePath());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // One line for the whole streak; the other outputs go on alone.
        if (!m_reportedFailure)
            std::fprintf(stderr, "Error while opening the diagnostic log %s: %s\n",
                         qPrintable(m_file.fileName()), qPrintable(m_file.errorString()));
        m_reportedFailure = true;
        return false;
    }
    m_reportedFailure = false;
    return true;
}

void DiagnosticFileOutput::rotate()
{
    m_file.close();
    QFile::remove(filePath(m_maxFiles - 1));
    for (int i = m_maxFiles - 2; i >= 0; --i) {
        if (QFileInfo::exists(filePath(i)))
            QFile::rename(filePath(i), filePath(i + 1));
    }
    // With one file only, the current one is simply started again.
    QFile::remove(filePath());
    // A rename refused (on Windows, a reader holding the file open) must not let the current
    // file grow past its bound: it is emptied instead.
    if (QFileInfo::exists(filePath())) {
        QFile stuck(filePath());
        if (stuck.open(QIODevice::WriteOnly | QIODevice::Truncate))
            stuck.close();
    }
}

void DiagnosticFileOutput::output(const OutputEvent &event)
{
    QByteArray bytes = event.lines.join(QLatin1Char('\n')).toUtf8();
    // A single line never takes more than one file.
    if (bytes.size() + 1 > m_maxBytes)
        bytes.truncate(m_maxBytes - 1);
    bytes.append('\n');
    if (!ensureOpen())
        return;
    if (m_file.size() > 0 && m_file.size() + bytes.size() > m_maxBytes) {
        rotate();
        if (!ensureOpen())
            return;
    }
    if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        // The folder went away or the disk is full: start again with the next line.
        m_file.close();
        return;
    }
}

QStringList DiagnosticFileOutput::lastLines(const QString &folder, int maxLines)
{
    QStringList lines;
    for (int index = 0; index < 2 && lines.size() < maxLines; ++index) {
        QFile file(filePathIn(folder, index));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Only the end of the file is needed: a few hundred lines fit in 256 KiB.
        constexpr qint64 kTailBytes = 256 * 1024;
        const qint64 from = std::max<qint64>(0, file.size() - kTailBytes);
        file.seek(from);
        QByteArray data = file.readAll();
        if (from > 0) {
            const qsizetype firstBreak = data.indexOf('\n');
            data = firstBreak < 0 ? QByteArray() : data.mid(firstBreak + 1);
        }
        QStringList fileLines = QString::fromUtf8(data).split(QLatin1Char('\n'));
        if (!fileLines.isEmpty() && fileLines.constLast().isEmpty())
            fileLines.removeLast();
        const qsizetype wanted = maxLines - lines.size();
        if (fileLines.size() > wanted)
            fileLines = fileLines.mid(fileLines.size() - wanted);
        lines = fileLines + lines;
    }
    return lines;
}
