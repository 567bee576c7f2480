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
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &line : lines)
        file.write((line + QLatin1Char('\n')).toUtf8());
    return file.commit();
}
