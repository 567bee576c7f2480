#pragma once

#include "TranslatorService.h"

#include <QHash>
#include <QString>
#include <optional>

// The translation table of the screens' texts in the program's language. Filled at start-up
// from the shipped translation file, so a deployment can change texts without a rebuild;
// a key it does not answer falls through to the built-in default.
class Translate
{
public:
    static inline const QString kLanguageCode = QStringLiteral("ru");

    explicit Translate(QString filePath = {});

    QString languageCode() const { return m_languageCode; }

    // Reads the file and fills the table from the column of the program's language. Never
    // fails: a missing file leaves the table empty, bad lines are logged and skipped.
    void init();
    std::optional<QString> getTranslate(const QString &key) const;

    const QHash<QString, QString> &table() const { return m_table; }
    // The reader's error text of the last init (empty when every line was read).
    QString lastError() const { return m_lastError; }

private:
    TranslatorService m_reader;
    QString m_languageCode = kLanguageCode;
    QHash<QString, QString> m_table;
    QString m_lastError;
};
