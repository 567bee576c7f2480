#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// Reads the deployment's INI text line by line. Qt's INI reader is not used: it takes ";" for
// the start of a comment and splits values at commas, which changes passwords and keys, and
// one broken line makes it drop the whole file. Here a value is every character after the
// first "=" up to the end of its line; a broken line costs only itself; every problem is kept
// with its line number, and no problem text ever holds a value of a secret key (nor the text
// of a line that could not be read, which may be a pasted secret).
class AppSettingsReader
{
public:
    // Dsn: a Sentry client key URL, or empty (reporting off).
    enum class Kind { Text, Url, Number, Boolean, Dsn };

    // One key the program knows, "section/name".
    struct Key
    {
        QString name;
        QString defaultValue;
        Kind kind = Kind::Text;
        bool secret = false;
        qint64 min = 0; // Number only
        qint64 max = 0;
        QString meaning; // one line for the technician
    };

    struct Problem
    {
        int line = 0; // 0: the file as a whole
        QString text;
    };

    struct Entry
    {
        QString value; // as the program uses it (numbers trimmed, booleans "true"/"false")
        int line = 0;
    };

    struct Result
    {
        QHash<QString, Entry> values; // only keys read from the text and valid
        QList<Problem> problems; // in line order
    };

    static Result read(const QByteArray &text, const QList<Key> &keys);

    // The value as the program uses it, or nothing when it does not parse for the key's kind.
    static std::optional<QString> normalized(const Key &key, const QString &value);
    // Why a value does not parse, for a problem text (never quotes a secret).
    static QString expected(const Key &key);
};
