#pragma once

#include "SecretResult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The fallback for machines without a working keyring: a JSON file of name -> base64 blob
// (SecretCipher), with the random 256-bit key in a separate file only the user can read.
// Works synchronously; SecretStore makes the answers asynchronous.
class SecretFileStore
{
public:
    static inline const QString kKeyFileName = QStringLiteral("secret-store.key");
    static inline const QString kDataFileName = QStringLiteral("secret-store.json");

    explicit SecretFileStore(QString folder);

    SecretResult read(const QString &key) const;
    SecretResult write(const QString &key, const QString &value);
    SecretResult remove(const QString &key);
    // Whether a value is stored under the name.
    bool contains(const QString &key) const;
    // Records that the name was removed while the keyring was out of reach: the keyring may
    // still hold an older value, and this mark keeps it from coming back. read() then
    // answers NotFound; remove() drops the mark with the rest.
    SecretResult markRemoved(const QString &key);
    // A value or a removal mark: the file knows something newer than the keyring.
    bool hasEntry(const QString &key) const;

    QString keyFilePath() const;
    QString dataFilePath() const;

private:
    enum class KeyState { Missing, Damaged, Unreadable, Ok };
    KeyState loadKey(QByteArray *key) const;
    bool createKey(QByteArray *key, QString *error);
    // nullopt when the file exists but cannot be read as an object of texts; damaged tells
    // a file that is not JSON (start over) from one that could not be opened (try later).
    std::optional<QJsonObject> loadEntries(QString *error, bool *damaged = nullptr) const;
    bool saveEntries(const QJsonObject &entries, QString *error);

    QString m_folder;
};
