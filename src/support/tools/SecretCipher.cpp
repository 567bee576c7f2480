/*
 * Encrypts and authenticates byte arrays with HMAC-SHA256 as the only primitive. Encryption draws
 * a nonce, XORs the text with a keystream and appends a tag over everything before it plus the
 * entry's name. Decryption cuts the blob at fixed offsets, recomputes the tag and produces text
 * only when it matches. No state is kept between calls; both directions derive their sub-keys
 * afresh from the master key.
 */
#include "SecretCipher.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

namespace {

QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(random->bounded(256));
    return bytes;
}

// The label text is part of the derivation: changing it here or in macKey() makes every blob
// already stored undecryptable.
QByteArray encryptionKey(const QByteArray &key)
{
    return hmac(key, QByteArrayLiteral("guest-screen secret store: encryption"));
}

QByteArray macKey(const QByteArray &key)
{
    return hmac(key, QByteArrayLiteral("guest-screen secret store: authentication"));
}

// XOR undoes itself, so this one function both encrypts and decrypts. Empty data comes back empty.
QByteArray applyKeystream(const QByteArray &key, const QByteArray &nonce, const QByteArray &data)
{
    const QByteArray encKey = encryptionKey(key);
    QByteArray out = data;
    quint64 counter = 0;
    // Each block gives 32 bytes and the inner loop advances offset. For 40 bytes, counter 0 covers
    // offsets 0 to 31 and counter 1 the last 8; the rest of that block is unused.
    for (int offset = 0; offset < out.size(); ++counter) {
        char counterBytes[8];
        qToBigEndian(counter, counterBytes);
        const QByteArray block = hmac(encKey, nonce + QByteArray(counterBytes, 8));
        for (int i = 0; i < block.size() && offset < out.size(); ++i, ++offset)
            out[offset] = static_cast<char>(out[offset] ^ block[i]);
    }
    return out;
}

QByteArray tag(const QByteArray &key, const QByteArray &nonce, const QByteArray &associated,
               const QByteArray &ciphertext)
{
    // The length fixes where the name ends. Without it, name "ab" with ciphertext "c" and name "a"
    // with ciphertext "bc" would give the same message and so the same tag.
    char adLength[4];
    qToBigEndian(static_cast<quint32>(associated.size()), adLength);
    QByteArray message;
    message.reserve(1 + nonce.size() + 4 + associated.size() + ciphertext.size());
    message += SecretCipher::kVersion;
    message += nonce;
    message += QByteArray(adLength, 4);
    message += associated;
    message += ciphertext;
    return hmac(macKey(key), message);
}

// Differences are gathered over all bytes with no early exit, so the time taken does not show
// where the first mismatch lies. In decrypt() both sides are 32 bytes long.
bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QByteArray SecretCipher::newKey()
{
    return randomBytes(kKeySize);
}

// The blob is 49 bytes longer than the plain text (1 + 16 + 32). The key must have kKeySize bytes,
// as decrypt() refuses any other size.
QByteArray SecretCipher::encrypt(const QByteArray &key, const QByteArray &plain,
                                 const QByteArray &associated)
{
    const QByteArray nonce = randomBytes(kNonceSize);
    const QByteArray ciphertext = applyKeystream(key, nonce, plain);
    QByteArray blob;
    blob.reserve(1 + kNonceSize + ciphertext.size() + kTagSize);
    blob += kVersion;
    blob += nonce;
    blob += ciphertext;
    blob += tag(key, nonce, associated, ciphertext);
    return blob;
}

std::optional<QByteArray> SecretCipher::decrypt(const QByteArray &key, const QByteArray &blob,
                                                const QByteArray &associated)
{
    // Anything under 49 bytes cannot hold version, nonce and tag; exactly 49 is a valid empty
    // text. Checking this first keeps the length computed for the ciphertext from going negative.
    if (key.size() != kKeySize || blob.size() < 1 + kNonceSize + kTagSize || blob[0] != kVersion)
        return std::nullopt;
    const QByteArray nonce = blob.mid(1, kNonceSize);
    const QByteArray ciphertext = blob.mid(1 + kNonceSize, blob.size() - 1 - kNonceSize - kTagSize);
    const QByteArray receivedTag = blob.right(kTagSize);
    if (!equalConstantTime(receivedTag, tag(key, nonce, associated, ciphertext)))
        return std::nullopt;
    return applyKeystream(key, nonce, ciphertext);
}
