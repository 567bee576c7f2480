#pragma once

#include <QByteArray>
#include <optional>

// Authenticated encryption for the fallback secret file, built only from SHA-256 because no
// crypto library is in the stack:
// - two sub-keys are derived from the 256-bit master key with HMAC-SHA256 (one to encrypt,
//   one to authenticate), so the same key never serves both purposes;
// - the keystream is HMAC-SHA256(encKey, nonce || 64-bit block counter), XORed with the
//   plain text (a PRF in counter mode); the 128-bit nonce is random per encryption, so a
//   keystream is never reused;
// - the tag is HMAC-SHA256(macKey, version || nonce || len(ad) || ad || ciphertext), checked
//   in constant time before anything is decrypted (encrypt-then-MAC). The associated data is
//   the entry's name, so a blob copied to another entry fails too.
// Blob: version (1 byte) || nonce (16) || ciphertext || tag (32).
class SecretCipher
{
public:
    static constexpr int kKeySize = 32;
    static constexpr int kNonceSize = 16;
    static constexpr int kTagSize = 32;
    static constexpr char kVersion = 1;

    // A new random master key from the system's secure generator.
    static QByteArray newKey();
    static QByteArray encrypt(const QByteArray &key, const QByteArray &plain,
                              const QByteArray &associated);
    // nullopt when the blob is truncated, altered, made with another key or for another entry.
    static std::optional<QByteArray> decrypt(const QByteArray &key, const QByteArray &blob,
                                             const QByteArray &associated);
};
