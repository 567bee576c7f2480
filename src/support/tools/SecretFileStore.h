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
    bool contains(const QString &key) const;

    QString keyFilePath() const;
    QString dataFilePath() const;

private:
    enum class KeyState { Missing, Damaged, Ok };
    KeyState loadKey(QByteArray *key) const;
    bool createKey(QByteArray *key, QString *error);
    // nullopt when the file exists but cannot be read as an object of texts.
    std::optional<QJsonObject> loadEntries(QString *error) const;
    bool saveEntries(const QJsonObject &entries, QString *error);

    QString m_folder;
};
