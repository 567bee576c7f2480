/*
 * Stores a long secret as several small entries in the wrapped backend and joins them again on
 * reading. The entry under the secret's own key holds either the plain value or a mark with a tag
 * and a piece count, and that mark alone tells where the pieces lie. Writing and removing
 * therefore read this entry first, to learn which old pieces to drop. Piece work runs one request
 * at a time: each answer starts the next index, and an error ends the chain. The callbacks capture
 * this object, so the wrapped backend must not answer after it is destroyed.
 */
#include "SecretChunkedBackend.h"

#include <QRandomGenerator>

namespace {
// Far more than any secret of ours needs; a mark naming more is damaged.
constexpr int kMaxPieces = 256;
} // namespace

// The floor of 8 bytes leaves room for any UTF-8 character, which takes at most 4, so pieces cut
// by write() stay within the limit.
SecretChunkedBackend::SecretChunkedBackend(std::unique_ptr<SecretBackend> inner, int maxEntryBytes)
    : m_inner(std::move(inner))
    , m_maxEntryBytes(qMax(maxEntryBytes, 8))
{
}

// Sizes are counted in UTF-8 bytes, not in QString's UTF-16 units. An empty value gives an empty
// list.
QStringList SecretChunkedBackend::split(const QString &value, int maxBytes)
{
    const QByteArray bytes = value.toUtf8();
    QStringList pieces;
    qsizetype from = 0;
    while (from < bytes.size()) {
        // With "aé" (61 C3 A9) and maxBytes 2, end starts at 2, on the continuation byte A9, and
        // steps back to 1. The pieces are "a" and then "é".
        qsizetype end = qMin(from + qsizetype(maxBytes), bytes.size());
        // Step back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
        while (end < bytes.size() && end > from && (quint8(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        // Without this branch from would never advance. With "€" (3 bytes) and maxBytes 2 the step
        // back reaches from, so end moves forward to 3 and the piece exceeds maxBytes.
        if (end == from) { // a character longer than a piece: it goes whole
            end = from + 1;
            while (end < bytes.size() && (quint8(bytes.at(end)) & 0xC0) == 0x80)
                ++end;
        }
        pieces << QString::fromUtf8(bytes.mid(from, end - from));
        from = end;
    }
    return pieces;
}

// Turns "gs-secret-pieces:1f:3" into tag "1f" and count 3. A plain value or a malformed mark gives
// a count of 0, which valid() rejects and removePieces() treats as nothing to do.
SecretChunkedBackend::Pieces SecretChunkedBackend::parseMark(const QString &entry)
{
    if (!entry.startsWith(kPiecesMark))
        return {};
    const QStringList parts = entry.mid(kPiecesMark.size()).split(QLatin1Char(':'));
    bool ok = false;
    const int count = parts.size() == 2 ? parts.at(1).toInt(&ok) : 0;
    if (!ok || parts.at(0).isEmpty() || count < 1 || count > kMaxPieces)
        return {};
    return { parts.at(0), count };
}

// Key "token", tag "1f" and index 0 give "token.1f.0". Reading, writing and removing all build
// names here, so a changed format would orphan the pieces already stored.
QString SecretChunkedBackend::pieceKey(const QString &key, const QString &tag, int index)
{
    return key + QLatin1Char('.') + tag + QLatin1Char('.') + QString::number(index);
}

void SecretChunkedBackend::read(const QString &key, Callback done)
{
    m_inner->read(key, [this, key, done = std::move(done)](const SecretResult &result) {
        // Not found, errors and plain values pass through unchanged; only a mark leads on to the
        // pieces.
        if (!result.isOk() || !result.value.startsWith(kPiecesMark)) {
            done(result);
            return;
        }
        const Pieces pieces = parseMark(result.value);
        if (!pieces.valid()) {
            done(SecretResult::failed(QStringLiteral("damaged secret pieces entry")));
            return;
        }
        readPieces(key, pieces, 0, QByteArray(), done);
    });
}

// Adds one piece per call and answers once index reaches the count, so pieces are joined in the
// order they were cut.
void SecretChunkedBackend::readPieces(const QString &key, const Pieces &pieces, int index,
                                      QByteArray collected, Callback done)
{
    if (index == pieces.count) {
        done(SecretResult::ok(QString::fromUtf8(collected)));
        return;
    }
    m_inner->read(pieceKey(key, pieces.tag, index),
                  [this, key, pieces, index, collected = std::move(collected),
                   done = std::move(done)](const SecretResult &result) mutable {
                      if (result.isError()) {
                          done(result);
                          return;
                      }
                      // Reported as an error, because NotFound would tell the caller that no
                      // secret was ever stored although its mark is there.
                      if (result.isNotFound()) {
                          done(SecretResult::failed(QStringLiteral("secret piece missing")));
                          return;
                      }
                      collected += result.value.toUtf8();
                      readPieces(key, pieces, index + 1, std::move(collected), std::move(done));
                  });
}

// Order matters: read the old entry, write the new pieces, write the mark, then drop the old
// pieces. Until the mark is replaced, readers still follow the old one to pieces that are
// untouched.
void SecretChunkedBackend::write(const QString &key, const QString &value, Callback done)
{
    // The old entry first: its pieces go once the new secret is in place.
    m_inner->read(key, [this, key, value, done = std::move(done)](const SecretResult &old) {
        // Without the old entry its pieces could not be found later, so the write stops before
        // changing anything.
        if (old.isError()) {
            done(old);
            return;
        }
        const Pieces oldPieces = old.isOk() ? parseMark(old.value) : Pieces();
        // The new secret is in place once written: a stale piece that stays behind (still in
        // the keyring) does not make the write fail.
        const auto dropOld = [this, key, oldPieces, done](const SecretResult &written) {
            if (written.isError()) {
                done(written);
                return;
            }
            removePieces(key, oldPieces, 0,
                         [done](const SecretResult &) { done(SecretResult::ok()); });
        };
        // A value that looks like a mark goes into pieces too, so a mark is never a secret.
        if (value.toUtf8().size() <= m_maxEntryBytes && !value.startsWith(kPiecesMark)) {
            // Overwriting the main entry also replaces an old mark, after which dropOld clears the
            // pieces it named.
            m_inner->write(key, value, dropOld);
            return;
        }
        QString tag = QString::number(QRandomGenerator::global()->generate(), 16);
        // With an equal tag the new pieces would overwrite those of the secret still in use, and
        // dropOld would then delete them. The letter n is no hexadecimal digit, so "1f" becomes
        // "1fn" and differs.
        if (tag == oldPieces.tag)
            tag += QLatin1Char('n');
        // At the default limit of 2048, a value of 5000 ASCII characters gives pieces of 2048,
        // 2048 and 904 bytes, and a mark ending in ":3".
        const QStringList pieces = split(value, m_maxEntryBytes);
        const QString mark = kPiecesMark + tag + QLatin1Char(':') + QString::number(pieces.size());
        writePieces(key, tag, pieces, 0, [this, key, mark, dropOld](const SecretResult &result) {
            if (result.isError()) {
                // On an error dropOld only forwards it to the caller; the old pieces stay, since
                // the old mark still names them.
                dropOld(result);
                return;
            }
            m_inner->write(key, mark, dropOld);
        });
    });
}

// Writes the pieces in index order and reports success only after the last one, which is what
// allows write() to store the mark.
void SecretChunkedBackend::writePieces(const QString &key, const QString &tag, QStringList pieces,
                                       int index, Callback done)
{
    if (index == pieces.size()) {
        done(SecretResult::ok());
        return;
    }
    const QString piece = pieces.at(index);
    m_inner->write(pieceKey(key, tag, index), piece,
                   [this, key, tag, pieces = std::move(pieces), index,
                    done = std::move(done)](const SecretResult &result) mutable {
                       if (result.isError()) {
                           done(result);
                           return;
                       }
                       writePieces(key, tag, std::move(pieces), index + 1, std::move(done));
                   });
}

// The main entry goes before its pieces. If the work stops in between, a read answers NotFound
// instead of finding a mark whose pieces are gone.
void SecretChunkedBackend::remove(const QString &key, Callback done)
{
    m_inner->read(key, [this, key, done = std::move(done)](const SecretResult &old) {
        if (old.isError()) {
            done(old);
            return;
        }
        const Pieces pieces = old.isOk() ? parseMark(old.value) : Pieces();
        m_inner->remove(key, [this, key, pieces, done](const SecretResult &removed) {
            if (removed.isError()) {
                done(removed);
                return;
            }
            // Unlike in write(), a piece that cannot be removed makes the whole removal fail.
            removePieces(key, pieces, 0, done);
        });
    });
}

void SecretChunkedBackend::removePieces(const QString &key, const Pieces &pieces, int index,
                                        Callback done)
{
    // Default Pieces have a count of 0, so a secret stored in one entry ends here at once without
    // a request.
    if (index >= pieces.count) {
        done(SecretResult::ok());
        return;
    }
    m_inner->remove(pieceKey(key, pieces.tag, index),
                    [this, key, pieces, index, done = std::move(done)](const SecretResult &result) {
                        if (result.isError()) {
                            done(result);
                            return;
                        }
                        removePieces(key, pieces, index + 1, done);
                    });
}
