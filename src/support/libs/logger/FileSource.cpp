#include "FileSource.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstdio>

FileSource::FileSource(QString path)
    : m_path(std::move(path))
{
}

bool FileSource::isExist() const
{
    return QFileInfo::exists(m_path);
}

QStringList FileSource::readLines() const
{
    QFile file(m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stdout, "Error while reading file: %s\n", qPrintable(file.errorString()));
        return {};
    }
    // Malformed bytes become replacement characters instead of failing the read.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool FileSource::append(const QString &text)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    const bool ok = file.write(bytes) == bytes.size();
    file.flush();
    return ok;
}

bool FileSource::rewrite(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += (line + QLatin1Char('\n')).toUtf8();
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    file.cancelWriting();
    // The folder takes no new file while the file itself may still be written: without this
    // the file would never shrink again.
    return rewriteInPlace(bytes);
}

bool FileSource::rewriteInPlace(const QByteArray &bytes)
{
    QFile file(m_path);
    if (!file.exists() || !file.open(QIODevice::ReadWrite))
        return false;
    // The new contents are the tail of the old ones and never longer: written from the start,
    // then the rest cut off.
    const bool ok = file.write(bytes) == bytes.size() && file.flush() && file.resize(bytes.size());
    file.close();
    return ok;
}
