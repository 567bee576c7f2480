#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// An ordered list of header names and values with case-insensitive lookup. The order is
// kept because log lines and error reports write headers as they were set.
class HttpHeaders
{
public:
    using Entry = QPair<QString, QString>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces the value of an existing header (in place) or appends a new one.
    void set(const QString &name, const QString &value);
    void remove(const QString &name);
    bool contains(const QString &name) const;
    std::optional<QString> value(const QString &name) const;
    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // "{name: value, name: value}", leaving out the credential header.
    QString toLogText() const;

    static bool isCredential(const QString &name);

private:
    QList<Entry> m_entries;
};
