/*
 * Stores headers in a plain list and finds them by a linear, case-insensitive scan. set keeps
 * names unique, which lets value stop at the first match. The log text passes over credentials but
 * otherwise follows the list's order.
 */
#include "HttpHeaders.h"

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
{
    // Going through set merges duplicates: A: 1, B: 2, a: 3 ends as A: 3, B: 2.
    for (const Entry &entry : entries)
        set(entry.first, entry.second);
}

void HttpHeaders::set(const QString &name, const QString &value)
{
    for (Entry &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            // Only the value changes; the entry keeps its position and the spelling of its first
            // name.
            entry.second = value;
            return;
        }
    }
    m_entries.append({ name, value });
}

void HttpHeaders::remove(const QString &name)
{
    m_entries.removeIf(
        [&](const Entry &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool HttpHeaders::contains(const QString &name) const
{
    return value(name).has_value();
}

std::optional<QString> HttpHeaders::value(const QString &name) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return std::nullopt;
}

bool HttpHeaders::isCredential(const QString &name)
{
    return name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0;
}

QString HttpHeaders::toLogText() const
{
    QStringList parts;
    for (const Entry &entry : m_entries) {
        if (!isCredential(entry.first))
            parts << entry.first + QStringLiteral(": ") + entry.second;
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}
