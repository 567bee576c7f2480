/*
 * Holds the texts of one language in a hash. init() has the reader parse the file and copies the
 * matching column; getTranslate() then answers from the hash, with nullopt for an unknown key.
 */
#include "Translate.h"

#include "Log.h"

Translate::Translate(QString filePath)
    : m_reader(std::move(filePath))
{
}

void Translate::init()
{
    // Cleared before reading, so a failed read leaves an empty table instead of the texts of an
    // earlier init().
    m_table.clear();
    m_lastError.clear();
    TranslatorService::Result result;
    try {
        result = m_reader.readTranslate();
    } catch (const std::exception &error) {
        logE(QStringLiteral("Файл переводов не прочитан"), error);
        return;
    }
    m_lastError = result.error;
    if (!result.error.isEmpty())
        logE(QStringLiteral("Файл переводов прочитан с ошибками"), result.error.trimmed());
    // When a key occurs twice, the later non-empty text wins.
    for (const TranslatorService::Row &row : result.rows) {
        const auto value = row.values.constFind(m_languageCode);
        // An empty cell is a text nobody wrote: the default stays in force.
        if (value != row.values.constEnd() && !value->isEmpty())
            m_table.insert(row.key, *value);
    }
    logI(QStringLiteral("Загружено переводов [%1]").arg(m_table.size()));
}

std::optional<QString> Translate::getTranslate(const QString &key) const
{
    const auto it = m_table.constFind(key);
    if (it == m_table.constEnd())
        return std::nullopt;
    return *it;
}
