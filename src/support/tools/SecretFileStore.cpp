/*
 * Keeps encrypted secrets in one JSON object on disk, with the master key in a second file beside
 * it. Nothing is cached: each operation loads the whole object, and a change saves it whole again.
 * A string value is a secret, and a null value records a removal. Reading reports a lost key or a
 * damaged file as an error, while writing replaces what is beyond recovery and carries on.
 * Listing, marking and removing entries work without the key file.
 */
#include "SecretFileStore.h"

#include "Log.h"
#include "SecretCipher.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace {
constexpr QFileDevice::Permissions kUserOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

SecretFileStore::SecretFileStore(QString folder)
    : m_folder(std::move(folder))
{
}

QString SecretFileStore::keyFilePath() const
{
    return QDir(m_folder).filePath(kKeyFileName);
}

QString SecretFileStore::dataFilePath() const
{
    return QDir(m_folder).filePath(kDataFileName);
}

// Fills key only when the file could be opened. A wrong length counts as Damaged, yet the bytes
// read are still left in key, so callers must go by the returned state.
SecretFileStore::KeyState SecretFileStore::loadKey(QByteArray *key) const
{
    QFile file(keyFilePath());
    if (!file.exists())
        return KeyState::Missing;
    // A key file others can read is tightened rather than trusted as it is.
    if ((file.permissions() & ~(kUserOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        file.setPermissions(kUserOnly);
    // Not opened now (locked, a passing I/O error): the key may well be fine.
    if (!file.open(QIODevice::ReadOnly))
        return KeyState::Unreadable;
    *key = file.readAll();
    // Only the length is checked here. A wrong key of 32 bytes is noticed later, when decrypt()
    // finds that the tag does not match.
    return key->size() == SecretCipher::kKeySize ? KeyState::Ok : KeyState::Damaged;
}

// Makes every blob written with the previous key undecryptable, so write() calls it only after
// emptying the entries. The key is handed out only once it has been written and flushed.
bool SecretFileStore::createKey(QByteArray *key, QString *error)
{
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot create the folder of the secret store");
        return false;
    }
    // NewOnly fails on an existing file, so a damaged key file has to go first.
    QFile::remove(keyFilePath());
    QFile file(keyFilePath());
    // Created user-only from the first byte; NewOnly refuses a file that appeared meanwhile.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kUserOnly)) {
        *error = QStringLiteral("cannot create the key file: ") + file.errorString();
        return false;
    }
    const QByteArray fresh = SecretCipher::newKey();
    if (file.write(fresh) != fresh.size() || !file.flush()) {
        *error = QStringLiteral("cannot write the key file: ") + file.errorString();
        file.close();
        // A partly written key would be taken for a damaged one at the next load.
        QFile::remove(keyFilePath());
        return false;
    }
    *key = fresh;
    return true;
}

// A missing file gives an empty object, which lets the very first write start from nothing. The
// error text is set only when nullopt is returned.
std::optional<QJsonObject> SecretFileStore::loadEntries(QString *error, bool *damaged) const
{
    if (damaged)
        *damaged = false;
    QFile file(dataFilePath());
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the secret file: ") + file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read the secret file: ") + file.errorString();
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    // Valid JSON that is not an object, such as [], counts as damaged too. The values are not
    // checked here; read() does that for the entry it needs.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("the secret file is damaged");
        if (damaged)
            *damaged = true;
        return std::nullopt;
    }
    return doc.object();
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a save that fails leaves
// the previous entries as they were.
bool SecretFileStore::saveEntries(const QJsonObject &entries, QString *error)
{
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot create the folder of the secret store");
        return false;
    }
    QSaveFile file(dataFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the secret file: ") + file.errorString();
        return false;
    }
    // Set before the content is written, so the secrets are not first stored under wider
    // permissions.
    file.setPermissions(kUserOnly);
    file.write(QJsonDocument(entries).toJson(QJsonDocument::Indented));
    // An earlier failed write also makes commit() fail, which is why the result of write() is not
    // checked separately.
    if (!file.commit()) {
        *error = QStringLiteral("cannot write the secret file: ") + file.errorString();
        return false;
    }
    return true;
}

// A removal mark is null, not a string, so it gives false here and true in hasEntry(). Both also
// answer false when the file cannot be loaded.
bool SecretFileStore::contains(const QString &key) const
{
    QString error;
    const auto entries = loadEntries(&error);
    return entries && entries->value(key).isString();
}

bool SecretFileStore::hasEntry(const QString &key) const
{
    QString error;
    const auto entries = loadEntries(&error);
    return entries && entries->contains(key);
}

SecretResult SecretFileStore::markRemoved(const QString &key)
{
    QString error;
    std::optional<QJsonObject> entries = loadEntries(&error);
    if (!entries)
        return SecretResult::failed(error);
    // Replaces any stored blob under this name, so the old secret leaves the file together with
    // its entry.
    entries->insert(key, QJsonValue::Null);
    if (!saveEntries(*entries, &error))
        return SecretResult::failed(error);
    return SecretResult::ok();
}

SecretResult SecretFileStore::read(const QString &key) const
{
    QString error;
    const auto entries = loadEntries(&error);
    if (!entries)
        return SecretResult::failed(error);
    // Checked before the key is loaded, so an absent or removed name is NotFound even when the key
    // file is missing.
    if (!entries->contains(key) || entries->value(key).isNull())
        return SecretResult::notFound();
    QByteArray masterKey;
    switch (loadKey(&masterKey)) {
    case KeyState::Missing:
        return SecretResult::failed(QStringLiteral("the key file of the secret store is missing"));
    case KeyState::Damaged:
        return SecretResult::failed(QStringLiteral("the key file of the secret store is damaged"));
    case KeyState::Unreadable:
        return SecretResult::failed(QStringLiteral("cannot read the key file of the secret store"));
    case KeyState::Ok:
        break;
    }
    const QJsonValue stored = entries->value(key);
    // Strict decoding makes a stray character an error; the default would skip it and hand altered
    // bytes to decrypt().
    const auto blob = QByteArray::fromBase64Encoding(stored.toString().toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!stored.isString() || !blob)
        return SecretResult::failed(QStringLiteral("the stored secret is damaged"));
    // The name must be the one used in write(), since the tag covers it. A blob moved from entry
    // "a" to entry "b" fails here.
    const auto plain = SecretCipher::decrypt(masterKey, *blob, key.toUtf8());
    if (!plain)
        return SecretResult::failed(QStringLiteral("the stored secret is damaged"));
    return SecretResult::ok(QString::fromUtf8(*plain));
}

// Both files are examined before anything changes, because the outcome depends on the pair. A
// temporary failure of either ends the write; a missing or damaged key, or damaged JSON, leads to
// a fresh start.
SecretResult SecretFileStore::write(const QString &key, const QString &value)
{
    QString error;
    bool damaged = false;
    std::optional<QJsonObject> entries = loadEntries(&error, &damaged);
    QByteArray masterKey;
    const KeyState keyState = loadKey(&masterKey);
    // A file or key that could not be read just now is no reason to throw every secret
    // away: this write fails and the next one tries again.
    if (!entries && !damaged)
        return SecretResult::failed(error);
    if (keyState == KeyState::Unreadable)
        return SecretResult::failed(QStringLiteral("cannot read the key file of the secret store"));
    // On first use the key is missing and the entries are empty, so a key is made and nothing is
    // logged. With a good key and damaged JSON the entries are emptied but the key is kept.
    if (keyState != KeyState::Ok || !entries) {
        // Whatever is stored can no longer be decrypted (or read): start over rather than
        // stay broken for good. The names of what is lost are enough for the log.
        if (entries && !entries->isEmpty()) {
            logE(QStringLiteral("Хранилище секретов сброшено: ключ недоступен, записи потеряны [")
                 + entries->keys().join(QStringLiteral(", ")) + QStringLiteral("]"));
        } else if (!entries) {
            logE(QStringLiteral("Хранилище секретов сброшено: ") + error);
        }
        entries = QJsonObject();
        if (keyState != KeyState::Ok && !createKey(&masterKey, &error))
            return SecretResult::failed(error);
    }
    // A fresh nonce is drawn on each call, so writing the same value twice stores different text.
    const QByteArray blob = SecretCipher::encrypt(masterKey, value.toUtf8(), key.toUtf8());
    entries->insert(key, QString::fromLatin1(blob.toBase64()));
    if (!saveEntries(*entries, &error))
        return SecretResult::failed(error);
    return SecretResult::ok();
}

SecretResult SecretFileStore::remove(const QString &key)
{
    QString error;
    std::optional<QJsonObject> entries = loadEntries(&error);
    if (!entries)
        return SecretResult::failed(error);
    // Removing an unknown name succeeds without rewriting the file.
    if (!entries->contains(key))
        return SecretResult::ok();
    entries->remove(key);
    if (!saveEntries(*entries, &error))
        return SecretResult::failed(error);
    return SecretResult::ok();
}
