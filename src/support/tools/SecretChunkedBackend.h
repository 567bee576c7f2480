#pragma once

#include "SecretBackend.h"

#include <QString>
#include <QStringList>
#include <memory>

// Keeps a secret of any size in a keyring whose entries are small: the Windows Credential
// Manager refuses 2 560 bytes and more (QtKeychain before 0.14 does not spread a larger one).
// A secret that fits stays one entry under its key, as before; a larger one goes into pieces
// under fresh names, and the entry under its key, written last, names them. So a write that
// stops half-way leaves the previous secret readable, and a rewrite leaves no stale piece.
class SecretChunkedBackend : public SecretBackend
{
public:
    // UTF-8 bytes of one entry, well below the Credential Manager's limit.
    static constexpr int kMaxEntryBytes = 2048;
    // What the entry under the key starts with when the secret lies in pieces.
    static inline const QString kPiecesMark = QStringLiteral("gs-secret-pieces:");

    explicit SecretChunkedBackend(std::unique_ptr<SecretBackend> inner,
                                  int maxEntryBytes = kMaxEntryBytes);

    void read(const QString &key, Callback done) override;
    void write(const QString &key, const QString &value, Callback done) override;
    void remove(const QString &key, Callback done) override;

    // The value cut into pieces of at most maxBytes UTF-8 bytes, never inside a character.
    static QStringList split(const QString &value, int maxBytes);

private:
    struct Pieces
    {
        QString tag;
        int count = 0;
        bool valid() const { return count > 0; }
    };
    static Pieces parseMark(const QString &entry);
    static QString pieceKey(const QString &key, const QString &tag, int index);

    void writePieces(const QString &key, const QString &tag, QStringList pieces, int index,
                     Callback done);
    void readPieces(const QString &key, const Pieces &pieces, int index, QByteArray collected,
                    Callback done);
    // Removes the pieces from index on; a missing one counts as removed.
    void removePieces(const QString &key, const Pieces &pieces, int index, Callback done);

    std::unique_ptr<SecretBackend> m_inner;
    int m_maxEntryBytes;
};
