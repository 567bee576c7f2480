/*
 * Turns the tab-separated translation file into rows that map a language code to a text.
 * readTranslate() loads the bytes and parse() does the rest without touching the object. A header
 * line sets the columns used by the rows after it, and a line that cannot be read is added to the
 * error text while the loop goes on.
 */
#include "TranslatorService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <stdexcept>

namespace {
// Turns a written backslash and "n" into a real line break, which a cell cannot hold itself
// because the file is split at line breaks first.
QString unescapeLineBreaks(QString text)
{
    return text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

// Thrown and caught within one turn of the loop in parse(), so it ends a single line and not the
// whole reading.
class BadLine : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
} // namespace

TranslatorService::TranslatorService(QString filePath)
    : m_filePath(filePath.isEmpty() ? defaultFilePath() : std::move(filePath))
{
}

QString TranslatorService::defaultFilePath()
{
    // The same lookup as the other shipped assets: the override folder, else beside the
    // program.
    QString dir = qEnvironmentVariable("GS_ASSETS_DIR");
    if (dir.isEmpty()) {
        // applicationDirPath() needs an application object; before one exists, the current folder
        // is the base.
        const QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                          : QDir::currentPath();
        dir = QDir(base).filePath(QStringLiteral("assets"));
    }
    return QDir(dir).filePath(QStringLiteral("translate.txt"));
}

TranslatorService::Result TranslatorService::readTranslate() const
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Unable to load asset: \"%1\" (%2)")
                                     .arg(kAssetFile, file.errorString())
                                     .toStdString());
    return parse(file.readAll());
}

TranslatorService::Result TranslatorService::parse(const QByteArray &bytes)
{
    Result result;
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3); // a byte-order mark would hide the header's "Ключ"
    QStringList columns;
    bool hasHeader = false;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &raw : lines) {
        // Decoded line by line so that one broken byte sequence spoils only its own line.
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The conversion to QString does the decoding, so hasError() has a meaning only after this
        // line.
        const QString line = decoder(raw);
        try {
            if (decoder.hasError())
                throw BadLine("not UTF-8");
            if (line.startsWith(kHeaderPrefix)) {
                const QStringList cells = line.split(QLatin1Char('\t'));
                // A further header replaces the columns for the rows below it; rows already read
                // keep theirs.
                columns.clear();
                // Cell 0 is the title of the key column. Lower case and trimming turn "RU" with a
                // trailing carriage return into "ru", the form a language code is looked up by.
                for (qsizetype i = 1; i < cells.size(); ++i)
                    columns << unescapeLineBreaks(cells[i].toLower().trimmed());
                hasHeader = true;
                continue;
            }
            const QStringList cells = line.split(QLatin1Char('\t'));
            QString key = cells.first();
            // Spaces go even from the middle, so "menu . exit" is stored as "menu.exit". trimmed()
            // then takes off a carriage return, which makes a blank line of a CRLF file an empty
            // key that is skipped.
            key.remove(QLatin1Char('\t')).remove(QLatin1Char(' '));
            key = key.trimmed();
            if (key.isEmpty())
                continue;
            // Without a header the texts have no language to belong to.
            if (!hasHeader)
                throw BadLine("no header before the first row");
            Row row;
            row.key = key;
            // Column i belongs to cell i + 1, as the key takes cell 0. A short row gets empty
            // texts for the missing cells, and cells beyond the header are ignored.
            for (qsizetype i = 0; i < columns.size(); ++i) {
                QString value = i + 1 < cells.size() ? unescapeLineBreaks(cells[i + 1]) : QString();
                // Removes just the rest of a CRLF line end; other blanks around a text are kept.
                if (value.endsWith(QLatin1Char('\r')))
                    value.chop(1);
                row.values.insert(columns[i], value);
            }
            result.rows << row;
        } catch (const BadLine &) {
            if (raw.isEmpty())
                continue;
            result.error += QStringLiteral("Неверный формат [") + line + QStringLiteral("]\n");
        }
    }
    return result;
}
