#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Reads the translation table shipped as "assets/translate.txt": UTF-8, one text per line,
// cells separated by tabs. The header line starts with "Ключ" and names the language
// columns after the key column; every other line is a key and its texts in those columns.
class TranslatorService
{
public:
    static inline const QString kAssetFile = QStringLiteral("assets/translate.txt");
    static inline const QString kHeaderPrefix = QStringLiteral("Ключ");

    struct Row
    {
        QString key;
        QMap<QString, QString> values; // language code -> text
    };
    struct Result
    {
        QList<Row> rows;
        // One "Неверный формат [line]" and a line break per line that could not be read.
        QString error;
    };

    // The file to read; empty means "assets/translate.txt" beside the program (or under the
    // folder named by GS_ASSETS_DIR).
    explicit TranslatorService(QString filePath = {});

    QString filePath() const { return m_filePath; }

    // Reads the file; throws std::runtime_error when it cannot be opened. Bad lines only add
    // to the error text.
    Result readTranslate() const;
    // The same reading for text already loaded.
    static Result parse(const QByteArray &bytes);

    static QString defaultFilePath();

private:
    QString m_filePath;
};
