/*
 * Runs a backend that splits long secrets into pieces against a fake keyring that refuses large
 * entries. The fake answers through the event loop, and run() hides this by waiting until the
 * callback has filled an Answer. Most tests write and read through m_backend, then look straight
 * into the keyring's map to see how the secret was stored and whether old pieces remain. The last
 * test puts a SecretStore on top of the same chain.
 */
#include "Registry.h"
#include "SecretChunkedBackend.h"
#include "SecretStore.h"
#include "SupportDI.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace {
// The Windows Credential Manager as QtKeychain before 0.14 meets it: an entry of 2 560 UTF-8
// bytes or more is refused. Answers come later from the event loop, as a keyring's do.
class CappedKeyring : public QObject, public SecretBackend
{
public:
    // The limit itself is already refused, so the largest value that fits is 2559 bytes.
    static constexpr int kCapBytes = 2560;

    void read(const QString &key, Callback done) override
    {
        // The result is fixed at the time of the call and only its delivery waits, so later
        // changes to the map do not alter it.
        answer(std::move(done),
               entries.contains(key) ? SecretResult::ok(entries.value(key))
                                     : SecretResult::notFound());
    }
    void write(const QString &key, const QString &value, Callback done) override
    {
        // Counted before either refusal, so rejected writes raise the number too.
        ++writes;
        if (failWritesFrom >= 0 && writes > failWritesFrom) {
            answer(std::move(done), SecretResult::failed(QStringLiteral("write refused")));
            return;
        }
        // The size is measured in UTF-8, not in QString units: a Cyrillic letter is one unit but
        // two bytes.
        if (value.toUtf8().size() >= kCapBytes) {
            answer(std::move(done),
                   SecretResult::failed(QStringLiteral("Credential size exceeds maximum size")));
            return;
        }
        entries.insert(key, value);
        answer(std::move(done), SecretResult::ok());
    }
    void remove(const QString &key, Callback done) override
    {
        // Removing a key that does not exist still succeeds.
        entries.remove(key);
        answer(std::move(done), SecretResult::ok());
    }

    QMap<QString, QString> entries;
    int writes = 0;
    int failWritesFrom = -1; // writes after this many fail; -1: none

private:
    // The queued call makes the answer arrive after the caller has returned, even on the same
    // thread. The keyring is the context object, so answers still pending when it is destroyed are
    // dropped. The result is captured by copy because the reference would be gone by then.
    void answer(Callback done, const SecretResult &result)
    {
        QMetaObject::invokeMethod(
            this, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
    }
};

// A connect reply as the terminals service sends it, with a terminal configuration of many
// attributes: several kilobytes of JSON with Cyrillic text.
QString largeConnectReply()
{
    QJsonArray attributes;
    for (int i = 0; i < 60; ++i)
        attributes.append(
            QJsonObject { { QStringLiteral("key"), QStringLiteral("attr_%1").arg(i) },
                          { QStringLiteral("value"),
                            QStringLiteral("Значение настройки терминала №%1 🍕").arg(i) } });
    const QJsonObject reply {
        { QStringLiteral("rabbit_mq_config"),
          QJsonObject { { QStringLiteral("host"), QStringLiteral("rabbit.example") },
                        { QStringLiteral("password"), QStringLiteral("s3cr3t-пароль") } } },
        { QStringLiteral("settings_pin"), QStringLiteral("4321") },
        { QStringLiteral("terminal_config"),
          QJsonObject { { QStringLiteral("attributes"), attributes } } },
    };
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// Holds one asynchronous result. The callback keeps a pointer to this object, so the object must
// stay in place until the answer has come.
struct Answer
{
    // Empty means that no answer has arrived, which differs from an answer that is an error.
    std::optional<SecretResult> result;
    SecretBackend::Callback callback()
    {
        return [this](const SecretResult &r) {
            result = r;
        };
    }
};
} // namespace

class TestSecretChunkedBackend : public QObject
{
    Q_OBJECT

    CappedKeyring *m_keyring = nullptr;
    // Owns the keyring that m_keyring points into, so that pointer is valid only while this object
    // lives.
    std::unique_ptr<SecretChunkedBackend> m_backend;

    // Turns a callback-style call into a blocking one. Waiting processes events, without which the
    // queued answers would not be delivered. After five seconds without an answer it returns a
    // failed result.
    SecretResult run(const std::function<void(SecretBackend::Callback)> &call)
    {
        Answer answer;
        call(answer.callback());
        if (!QTest::qWaitFor([&answer] { return answer.result.has_value(); }, 5000))
            return SecretResult::failed(QStringLiteral("no answer"));
        return *answer.result;
    }
    SecretResult write(const QString &key, const QString &value)
    {
        return run([&](SecretBackend::Callback done) { m_backend->write(key, value, done); });
    }
    SecretResult read(const QString &key)
    {
        return run([&](SecretBackend::Callback done) { m_backend->read(key, done); });
    }
    SecretResult remove(const QString &key)
    {
        return run([&](SecretBackend::Callback done) { m_backend->remove(key, done); });
    }
    // Uses the same "at or above the limit" comparison as the keyring, so it is true when each
    // stored value would be accepted.
    bool everyEntryFits() const
    {
        for (const QString &value : m_keyring->entries)
            if (value.toUtf8().size() >= CappedKeyring::kCapBytes)
                return false;
        return true;
    }

private slots:
    void init()
    {
        auto keyring = std::make_unique<CappedKeyring>();
        // The address is taken before ownership moves into the backend; afterwards the tests have
        // no other way to the map.
        m_keyring = keyring.get();
        m_backend = std::make_unique<SecretChunkedBackend>(std::move(keyring));
    }
    void cleanup()
    {
        m_backend.reset();
        m_keyring = nullptr;
    }

    void theCapRefusesALargeReplyUnsplit()
    {
        // What made splitting necessary: the reply whole does not fit one entry.
        const QString reply = largeConnectReply();
        // More than twice the limit means that at least three pieces are needed, so the tests that
        // use this reply exercise real splitting.
        QVERIFY(reply.toUtf8().size() > 2 * CappedKeyring::kCapBytes);
        Answer answer;
        // Goes to the keyring directly, past the splitting backend, so the refusal comes from the
        // size limit itself.
        m_keyring->write(QStringLiteral("k"), reply, answer.callback());
        QTRY_VERIFY(answer.result.has_value());
        QVERIFY(answer.result->isError());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("oneEntry");
        QTest::newRow("small") << QStringLiteral("token-123") << true;
        // An empty secret is still stored as an entry and must read back as found, not as missing.
        QTest::newRow("empty") << QString() << true;
        // Each "a" is one byte, so this row sits exactly on the limit and stays whole, while the
        // next row, one byte longer, must be split.
        QTest::newRow("at the limit")
            << QString(SecretChunkedBackend::kMaxEntryBytes, QLatin1Char('a')) << true;
        QTest::newRow("one byte over")
            << QString(SecretChunkedBackend::kMaxEntryBytes + 1, QLatin1Char('a')) << false;
        // Two-byte letters and four-byte emoji across every piece boundary.
        QTest::newRow("multi-byte")
            << QString(QStringLiteral("ж🍕")).repeated(SecretChunkedBackend::kMaxEntryBytes)
            << false;
        QTest::newRow("connect reply") << largeConnectReply() << false;
        // A secret must never be taken for the entry that names pieces.
        QTest::newRow("looks like a mark")
            << SecretChunkedBackend::kPiecesMark + QStringLiteral("abc:2") << false;
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        QFETCH(bool, oneEntry);
        QVERIFY(write(QStringLiteral("ServiceTerminals.keyStorage"), value).isOk());
        QVERIFY(everyEntryFits());
        // Compares two booleans: a row marked true needs exactly one entry, a row marked false
        // must not have one. The short value that starts with the mark is expected to be split
        // despite its size, because stored as it is it would be read back as a list of pieces.
        QCOMPARE(m_keyring->entries.size() == 1, oneEntry);
        // A secret that fits is stored unchanged under its own key.
        if (oneEntry)
            QCOMPARE(m_keyring->entries.value(QStringLiteral("ServiceTerminals.keyStorage")),
                     value);
        const SecretResult back = read(QStringLiteral("ServiceTerminals.keyStorage"));
        QVERIFY(back.isOk());
        QCOMPARE(back.value, value);
    }

    void splitKeepsCharactersWhole_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("maxBytes");
        // Ten one-byte letters at three bytes a piece need at least four pieces.
        QTest::newRow("ascii") << QStringLiteral("abcdefghij") << 3;
        // Two-byte letters do not divide evenly into five: two of them take four bytes and a third
        // would make six, so a piece has to stop short of the limit.
        QTest::newRow("cyrillic, odd size") << QStringLiteral("пароль-терминала") << 5;
        // An emoji takes four bytes and the limit is two. It must still be passed on whole, so
        // splitting has to move forward even when the next character exceeds the limit.
        QTest::newRow("emoji, piece smaller than one") << QStringLiteral("a🍕b🍕") << 2;
    }
    void splitKeepsCharactersWhole()
    {
        QFETCH(QString, value);
        QFETCH(int, maxBytes);
        const QStringList pieces = SecretChunkedBackend::split(value, maxBytes);
        QCOMPARE(pieces.join(QString()), value);
        // The size exception below counts UTF-16 units: an emoji has a size of 2 but takes four
        // bytes, so a piece holding just that character may pass the limit.
        for (const QString &piece : pieces) {
            QVERIFY(!piece.isEmpty());
            QVERIFY(!piece.contains(QChar::ReplacementCharacter));
            // Only a character longer than a piece may exceed it.
            QVERIFY(piece.toUtf8().size() <= maxBytes || piece.size() <= 2);
        }
    }

    void rewritingAndRemovingLeaveNoStalePiece()
    {
        const QString key = QStringLiteral("k");
        const QString big = largeConnectReply();
        QVERIFY(write(key, big).isOk());
        // Counts the pieces together with the entry under the key that names them.
        const int bigEntries = int(m_keyring->entries.size());
        QVERIFY(bigEntries > 2);
        // The doubled value needs more pieces. When the shorter one is written again, the count
        // must return to the earlier number, which shows that the surplus pieces were deleted.
        QVERIFY(write(key, big + big).isOk());
        QCOMPARE(read(key).value, big + big);
        QVERIFY(write(key, big).isOk());
        QCOMPARE(int(m_keyring->entries.size()), bigEntries);
        QVERIFY(write(key, QStringLiteral("small")).isOk());
        // Going from split to whole must leave the plain value under the key and none of the
        // earlier pieces.
        QCOMPARE(m_keyring->entries.keys(), QStringList { key });
        QVERIFY(write(key, big).isOk());
        QVERIFY(remove(key).isOk());
        // Removing the key has to take its pieces along, not just the entry that names them.
        QVERIFY(m_keyring->entries.isEmpty());
        QVERIFY(read(key).isNotFound());
        // Removing a secret that is already gone is not an error.
        QVERIFY(remove(key).isOk());
    }

    void aWriteThatStopsHalfWayKeepsThePreviousSecret()
    {
        const QString key = QStringLiteral("k");
        const QString old = largeConnectReply();
        QVERIFY(write(key, old).isOk());
        // The counter already includes the first secret's writes. If it stood at 5, the limit
        // would be 6: write 6 passes and write 7 is refused, as is each one after it.
        m_keyring->failWritesFrom = m_keyring->writes + 1; // the second piece fails
        QVERIFY(write(key, old + QStringLiteral("-new")).isError());
        // One new piece was stored before the failure, and no later write could have restored
        // anything. The old value can read back whole only if that piece did not overwrite an old
        // one and the entry under the key still names the old set.
        const SecretResult back = read(key);
        QVERIFY(back.isOk());
        QCOMPARE(back.value, old);
    }

    void damagedPiecesReadAsError_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("piece missing") << "piece";
        QTest::newRow("mark unreadable") << "mark";
    }
    void damagedPiecesReadAsError()
    {
        QFETCH(QString, damage);
        const QString key = QStringLiteral("k");
        QVERIFY(write(key, largeConnectReply()).isOk());
        if (damage == QLatin1String("piece")) {
            QString piece;
            // Whatever is not stored under the key itself is a piece. The loop keeps the last one
            // found, and losing any one of them must be noticed.
            for (const QString &name : m_keyring->entries.keys())
                if (name != key)
                    piece = name;
            m_keyring->entries.remove(piece);
        } else {
            // The value still starts with the mark, so it is treated as a list of pieces, but what
            // follows cannot be read as one.
            m_keyring->entries.insert(key, SecretChunkedBackend::kPiecesMark + QStringLiteral("x"));
        }
        const SecretResult back = read(key);
        // Damage has to be told apart from a missing secret, and no part of the text may be
        // returned in place of the whole.
        QVERIFY(back.isError());
        QVERIFY(back.value.isEmpty());
    }

    void theStoreKeepsALargeReplyInTheCappedKeyring()
    {
        // The other tests need no container. This one sets it up for SecretStore and resets the
        // registry at its end.
        setupSupportDI({});
        QTemporaryDir fallback;
        auto keyring = std::make_unique<CappedKeyring>();
        CappedKeyring *raw = keyring.get();
        // The store owns the splitting backend, which owns the keyring, so the raw pointer stays
        // usable as long as the store exists.
        SecretStore store(std::make_unique<SecretChunkedBackend>(std::move(keyring)),
                          fallback.path());
        const QString reply = largeConnectReply();
        std::optional<SecretResult> written;
        std::optional<SecretResult> readBack;
        store.write(QStringLiteral("ServiceTerminals.keyStorage"), reply,
                    [&written](const SecretResult &r) { written = r; });
        // The read is issued without waiting for the write to finish, yet it must return the new
        // value, so the store has to keep the two in order. Waiting for the read is then enough
        // for both answers.
        store.read(QStringLiteral("ServiceTerminals.keyStorage"),
                   [&readBack](const SecretResult &r) { readBack = r; });
        QTRY_VERIFY(readBack.has_value());
        QVERIFY(written && written->isOk());
        QCOMPARE(readBack->value, reply);
        // Kept in the keyring, not in the fallback file.
        QVERIFY(!store.isUsingFallback());
        // More than one entry shows that the reply went through the splitting backend and reached
        // the keyring in pieces.
        QVERIFY(raw->entries.size() > 1);
        Registry::instance().reset();
    }
};

GS_TEST_MAIN(TestSecretChunkedBackend)
#include "tst_SecretChunkedBackend.moc"
