/*
 * Exercises encrypted secret storage at three levels: the cipher alone, the file fallback, and the
 * store over a fake or real keyring. A test starts an asynchronous store call through a small
 * helper, which spins the event loop until the callback arrives and hands back its result. Most
 * store tests work in a temporary directory made anew for each run, and check the files there, the
 * fake keyring's map and the captured log as well as the answers. Setup has to register the
 * services before a test reads the log, and tests that simulate a restart destroy one store before
 * opening another on the same directory.
 */
#include "LimitedConsoleOutput.h"
#include "Registry.h"
#include "SecretCipher.h"
#include "SecretStore.h"
#include "SupportDI.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>
#include <optional>

namespace {
// Tests look for this text in the log, so it must stay part of the message the store writes. If
// the wording drifts, the checks for one line fail, while the checks for zero lines pass without
// proving anything.
const QString kFallbackMarker = QStringLiteral("Защищённое хранилище недоступно");
constexpr QFileDevice::Permissions kUserOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A keyring stand-in: answers from a map, fails every call, or never answers.
class FakeBackend : public SecretBackend
{
public:
    // Fail and Hang skip the requested action altogether, so the map keeps what it held before the
    // mode changed. The restart test relies on this to leave stale values in the keyring.
    enum class Mode { Answer, Fail, Hang };
    explicit FakeBackend(Mode mode)
        : m_mode(mode)
    {
    }

    void read(const QString &key, Callback done) override
    {
        respond(std::move(done), [this, key] {
            return entries.contains(key) ? SecretResult::ok(entries.value(key))
                                         : SecretResult::notFound();
        });
    }
    void write(const QString &key, const QString &value, Callback done) override
    {
        respond(std::move(done), [this, key, value] {
            entries.insert(key, value);
            return SecretResult::ok();
        });
    }
    void remove(const QString &key, Callback done) override
    {
        respond(std::move(done), [this, key] {
            entries.remove(key);
            return SecretResult::ok();
        });
    }

    void setMode(Mode mode) { m_mode = mode; }

    // Counts requests in every mode, including failed and unanswered ones, so a test can tell
    // whether the store asked the keyring again.
    int calls = 0;
    // Public so that tests can seed the keyring before a store uses it and inspect it afterwards.
    QMap<QString, QString> entries;
    // Callbacks held back in Hang mode. A test can run them later to play a keyring that answers
    // after the time-out.
    QList<SecretBackend::Callback> hanging;

private:
    // Common path of read, write and remove: they pass their work as a function, and the mode
    // decides whether it runs. The work runs before this returns or not at all, so taking it by
    // reference is enough.
    void respond(Callback done, const std::function<SecretResult()> &act)
    {
        ++calls;
        if (m_mode == Mode::Hang)
            hanging.append(std::move(done));
        else if (m_mode == Mode::Fail)
            done(SecretResult::failed(QStringLiteral("No keychain service available")));
        else
            done(act()); // synchronously, the hardest case for the store
    }
    Mode m_mode;
};

// Returns one string per output event, with the event's own lines joined by newlines. A message
// spread over several lines therefore still counts as one entry.
QStringList logLines()
{
    QStringList lines;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines << event.lines.join(QLatin1Char('\n'));
    return lines;
}

// Counts the log events that contain the text, not its occurrences: an event holding it twice adds
// 1.
int countLines(const QString &part)
{
    int count = 0;
    for (const QString &line : logLines())
        count += line.contains(part) ? 1 : 0;
    return count;
}
} // namespace

// Qt Test runs the private slots as tests and feeds a slot the rows of its namesake ending in
// _data, if there is one. The helpers stand in the plain private section so that they are not
// taken for tests.
class TestSecretStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function, and around each data row of a
    // table-driven one, so no files carry over from row to row.
    void init();
    void cleanup();

    void cipherRoundTrip_data();
    void cipherRoundTrip();
    void cipherRejectsWrongKeyOrEntry();

    void fallbackRoundTrip();
    void fallbackSurvivesNewInstanceAndHoldsNoPlainText();
    void fallbackFilesAreUserOnly();
    void tamperedBlobReadsAsError_data();
    void tamperedBlobReadsAsError();
    void missingOrDamagedKeyFileIsError_data();
    void missingOrDamagedKeyFileIsError();
    void damagedDataFileIsError();
    void fallbackIsLoggedOnceWithoutSecret();

    void hangingKeyringTimesOutToFallback();
    void failingKeyringFallsBack();
    void workingKeyringLeavesNoFile();
    void keyringMissFindsEarlierFallbackEntry();
    void callbacksRunLaterAndInOrder();
    void changesWhileKeyringWasOutWinAfterRestart();
    void unreadableFileFailsWriteWithoutWipingIt();

    void keychainRoundTrip();

private:
    SecretResult wait(const std::function<void(SecretStore::Callback)> &start);
    SecretResult read(SecretStore &store, const QString &key);
    SecretResult write(SecretStore &store, const QString &key, const QString &value);
    SecretResult remove(SecretStore &store, const QString &key);
    std::unique_ptr<SecretStore> fallbackStore();
    QJsonObject dataFile() const;
    void writeDataFile(const QJsonObject &object) const;

    // Held by pointer so that init can make a new directory each time and cleanup can delete it,
    // contents included, between tests.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSecretStore::init()
{
    setupSupportDI({});
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSecretStore::cleanup()
{
    // Stores are locals of the test functions, so they are already destroyed when the directory
    // goes.
    m_dir.reset();
    Registry::instance().reset();
}

// Turns an asynchronous call into a returned result. Helper failures come back as error results
// prefixed with "test:", so a check for isOk or isNotFound fails on them; a bare isError check
// would accept them.
SecretResult TestSecretStore::wait(const std::function<void(SecretStore::Callback)> &start)
{
    std::optional<SecretResult> result;
    int calls = 0;
    start([&](const SecretResult &r) {
        result = r;
        ++calls;
    });
    // The 10000 ms limit lies above the store time-outs set in this suite, 50 and 5000 ms, so a
    // store that gives up on its keyring can still answer from the file in time.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        return SecretResult::failed(QStringLiteral("test: no answer"));
    // Spins the event loop a little longer, giving a second answer to the same request the chance
    // to arrive before the count is checked.
    QTest::qWait(1);
    if (calls != 1)
        return SecretResult::failed(QStringLiteral("test: answered %1 times").arg(calls));
    return *result;
}

SecretResult TestSecretStore::read(SecretStore &store, const QString &key)
{
    return wait([&](SecretStore::Callback done) { store.read(key, std::move(done)); });
}

SecretResult TestSecretStore::write(SecretStore &store, const QString &key, const QString &value)
{
    return wait([&](SecretStore::Callback done) { store.write(key, value, std::move(done)); });
}

SecretResult TestSecretStore::remove(SecretStore &store, const QString &key)
{
    return wait([&](SecretStore::Callback done) { store.remove(key, std::move(done)); });
}

// Without a backend the store works from its files at once. Calling this twice in one test gives
// two stores on the same directory, which is how a restart is played.
std::unique_ptr<SecretStore> TestSecretStore::fallbackStore()
{
    return std::make_unique<SecretStore>(nullptr, m_dir->path());
}

// Yields an empty object if the file is missing or does not hold a JSON object. A check that an
// entry is absent therefore also passes when there is no file at all.
QJsonObject TestSecretStore::dataFile() const
{
    QFile file(QDir(m_dir->path()).filePath(SecretFileStore::kDataFileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void TestSecretStore::writeDataFile(const QJsonObject &object) const
{
    QFile file(QDir(m_dir->path()).filePath(SecretFileStore::kDataFileName));
    // A QVERIFY here would leave just this helper and let the test carry on with the old file;
    // qFatal ends the run instead.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the data file");
    file.write(QJsonDocument(object).toJson());
}

void TestSecretStore::cipherRoundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    // The lengths probe the edges: nothing, less than 32 bytes, exactly 32, and 101, which is 3 *
    // 32 + 5 and so leaves a partial block.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("short") << QByteArray("pin 0000");
    QTest::newRow("one block") << QByteArray(32, 'x');
    QTest::newRow("several blocks, ragged end") << QByteArray(101, 'y');
    QTest::newRow("utf-8") << QStringLiteral("пароль ✓").toUtf8();
}

void TestSecretStore::cipherRoundTrip()
{
    QFETCH(QByteArray, plain);
    const QByteArray key = SecretCipher::newKey();
    QCOMPARE(key.size(), SecretCipher::kKeySize);
    const QByteArray blob = SecretCipher::encrypt(key, plain, "entry");
    // A blob is a version byte, the nonce, the ciphertext and the tag, in that order. The
    // ciphertext is as long as the text, so "pin 0000" gives a blob 8 bytes longer than the empty
    // row does.
    QCOMPARE(blob.size(), 1 + SecretCipher::kNonceSize + plain.size() + SecretCipher::kTagSize);
    // An empty array is contained in any other, so the empty row has to skip this check. The
    // remaining rows have at least 8 bytes, too many to turn up in the blob by chance.
    if (plain.size() >= 8)
        QVERIFY(!blob.contains(plain));
    // Comparing with a filled optional keeps the empty row meaningful: an empty text that decrypts
    // differs from a failed decryption, which has no value.
    QCOMPARE(SecretCipher::decrypt(key, blob, "entry"), std::optional<QByteArray>(plain));
    // A fresh nonce each time: the same text never gives the same blob.
    QVERIFY(SecretCipher::encrypt(key, plain, "entry") != blob);
}

void TestSecretStore::cipherRejectsWrongKeyOrEntry()
{
    const QByteArray key = SecretCipher::newKey();
    QVERIFY(key != SecretCipher::newKey());
    const QByteArray blob = SecretCipher::encrypt(key, "token", "ServiceAuth.keyToken");
    QVERIFY(!SecretCipher::decrypt(SecretCipher::newKey(), blob, "ServiceAuth.keyToken"));
    // The entry name is authenticated along with the text, so the right key alone does not open a
    // blob under another name.
    QVERIFY(!SecretCipher::decrypt(key, blob, "ServiceAuth.keyOther"));
    // A key cut to 16 bytes must be refused, not padded or used as it is.
    QVERIFY(!SecretCipher::decrypt(key.left(16), blob, "ServiceAuth.keyToken"));
    // Shows that the refusals above came from the changed inputs and not from a blob that no input
    // could open.
    QVERIFY(SecretCipher::decrypt(key, blob, "ServiceAuth.keyToken"));
}

void TestSecretStore::fallbackRoundTrip()
{
    auto store = fallbackStore();
    // The non-ASCII characters show whether the text survives its conversion to bytes and back.
    const QString secret = QStringLiteral("eyJhbGciOi.tok-Ä✓");
    QVERIFY(write(*store, QStringLiteral("ServiceAuth.keyToken"), secret).isOk());
    QVERIFY(store->isUsingFallback());

    const SecretResult found = read(*store, QStringLiteral("ServiceAuth.keyToken"));
    QVERIFY(found.isOk());
    QCOMPARE(found.value, secret);
    // An absent entry is reported as not found, which callers can tell apart from an error.
    QVERIFY(read(*store, QStringLiteral("ServiceAuth.other")).isNotFound());

    QVERIFY(write(*store, QStringLiteral("ServiceAuth.keyToken"), QStringLiteral("second")).isOk());
    QCOMPARE(read(*store, QStringLiteral("ServiceAuth.keyToken")).value, QStringLiteral("second"));

    QVERIFY(remove(*store, QStringLiteral("ServiceAuth.keyToken")).isOk());
    QVERIFY(read(*store, QStringLiteral("ServiceAuth.keyToken")).isNotFound());
    // Removing an entry that is already gone counts as success, so callers need not check for it
    // first.
    QVERIFY(remove(*store, QStringLiteral("ServiceAuth.keyToken")).isOk());
}

void TestSecretStore::fallbackSurvivesNewInstanceAndHoldsNoPlainText()
{
    const QString secret = QStringLiteral("broker-password-42");
    {
        // The inner scope destroys the first store, so the second can know the secret just from
        // what was written to disk.
        auto store = fallbackStore();
        QVERIFY(write(*store, QStringLiteral("a"), secret).isOk());
        QVERIFY(write(*store, QStringLiteral("b"), QStringLiteral("other")).isOk());
    }
    auto again = fallbackStore();
    const SecretResult result = read(*again, QStringLiteral("a"));
    QVERIFY(result.isOk());
    QCOMPARE(result.value, secret);

    const QJsonObject entries = dataFile();
    // Entry names are stored in the clear as JSON keys, and the values are what gets encrypted.
    // QJsonObject returns its keys sorted, so the order of the writes does not matter here.
    QCOMPARE(entries.keys(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    QVERIFY(!QByteArray::fromBase64(entries.value("a").toString().toLatin1()).isEmpty());
    for (const QString &name : QDir(m_dir->path()).entryList(QDir::Files)) {
        QFile file(QDir(m_dir->path()).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(name));
        // Blobs are stored as Base64, so a secret that was encoded without being encrypted would
        // show up in this form.
        QVERIFY2(!bytes.contains(secret.toUtf8().toBase64()), qPrintable(name));
    }
}

void TestSecretStore::fallbackFilesAreUserOnly()
{
    auto store = fallbackStore();
    QVERIFY(write(*store, QStringLiteral("a"), QStringLiteral("s")).isOk());
    const QString keyFile = store->fallback().keyFilePath();
    const QString dataFile = store->fallback().dataFilePath();
    // Qt reports the current user's rights in separate User flags beside the Owner ones. They are
    // masked out because kUserOnly is built from Owner flags alone.
    const auto ownerBits = [](const QString &path) {
        return QFile::permissions(path)
            & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    QCOMPARE(ownerBits(keyFile), kUserOnly);
    QCOMPARE(ownerBits(dataFile), kUserOnly);

    // A key file someone opened up is closed again on the next use.
    QVERIFY(QFile::setPermissions(keyFile,
                                  kUserOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(read(*store, QStringLiteral("a")).isOk());
    QCOMPARE(ownerBits(keyFile), kUserOnly);
}

void TestSecretStore::tamperedBlobReadsAsError_data()
{
    // The string picks a branch in the test. One that matches no branch would leave the blob
    // intact, the read would succeed and the row would fail.
    QTest::addColumn<QString>("change");
    QTest::newRow("ciphertext byte") << "ciphertext";
    QTest::newRow("tag byte") << "tag";
    QTest::newRow("nonce byte") << "nonce";
    QTest::newRow("version") << "version";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("tag cut off") << "no tag";
    QTest::newRow("empty") << "empty";
    QTest::newRow("not base64") << "not base64";
    QTest::newRow("not a string") << "number";
    QTest::newRow("blob of another entry") << "swapped";
}

void TestSecretStore::tamperedBlobReadsAsError()
{
    QFETCH(QString, change);
    {
        auto store = fallbackStore();
        QVERIFY(
            write(*store, QStringLiteral("a"), QStringLiteral("secret-of-a-long-enough")).isOk());
        // The second entry serves twice: as the source of the swapped blob, and as proof that
        // damage to one entry leaves its neighbour readable.
        QVERIFY(write(*store, QStringLiteral("b"), QStringLiteral("secret-of-b")).isOk());
    }
    QJsonObject entries = dataFile();
    QByteArray blob = QByteArray::fromBase64(entries.value("a").toString().toLatin1());
    // Offsets follow the blob layout: the version is byte 0, the nonce starts at 1 and the
    // ciphertext comes right after the nonce.
    const int nonceAt = 1;
    const int cipherAt = 1 + SecretCipher::kNonceSize;
    QJsonValue replaced;
    // XOR with a non-zero mask is sure to change the byte, whereas assigning a fixed value could
    // match what was there. The secret has 23 bytes, so index 3 lies within the ciphertext.
    if (change == "ciphertext")
        blob[cipherAt + 3] = static_cast<char>(blob[cipherAt + 3] ^ 0x01);
    else if (change == "tag")
        blob[blob.size() - 1] = static_cast<char>(blob[blob.size() - 1] ^ 0x80);
    else if (change == "nonce")
        blob[nonceAt] = static_cast<char>(blob[nonceAt] ^ 0x01);
    else if (change == "version")
        blob[0] = 2;
    else if (change == "truncated")
        blob.chop(1);
    else if (change == "no tag")
        blob.chop(SecretCipher::kTagSize);
    else if (change == "empty")
        blob.clear();
    // Three cases replace the JSON value outright and ignore the edited blob. The swapped one is a
    // valid blob under the same key, so just its tie to the entry name "b" can make it fail.
    if (change == "not base64")
        replaced = QStringLiteral("@@not*base64@@");
    else if (change == "number")
        replaced = 42;
    else if (change == "swapped")
        replaced = entries.value("b");
    else
        replaced = QString::fromLatin1(blob.toBase64());
    entries.insert(QStringLiteral("a"), replaced);
    writeDataFile(entries);

    auto store = fallbackStore();
    // Damage has to surface as an error with a message, not as a missing entry, and no partly
    // decrypted text may come along in the value.
    const SecretResult result = read(*store, QStringLiteral("a"));
    QVERIFY(result.isError());
    QVERIFY(result.value.isEmpty());
    QVERIFY(!result.error.isEmpty());
    // The other entry is untouched.
    QCOMPARE(read(*store, QStringLiteral("b")).value, QStringLiteral("secret-of-b"));
}

void TestSecretStore::missingOrDamagedKeyFileIsError_data()
{
    QTest::addColumn<bool>("deleteKey");
    QTest::newRow("missing") << true;
    QTest::newRow("wrong length") << false;
}

void TestSecretStore::missingOrDamagedKeyFileIsError()
{
    QFETCH(bool, deleteKey);
    // One store instance is used throughout, so the test also requires that a change to the key
    // file is noticed and not hidden by a key kept in memory.
    auto store = fallbackStore();
    QVERIFY(write(*store, QStringLiteral("a"), QStringLiteral("secret-a")).isOk());
    const QString keyFile = store->fallback().keyFilePath();
    if (deleteKey) {
        QVERIFY(QFile::remove(keyFile));
    } else {
        // The file object's scope ends before the read, which flushes and closes it, so the store
        // sees the 5-byte key.
        QFile file(keyFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("short");
    }

    const SecretResult result = read(*store, QStringLiteral("a"));
    // The data file still lists the entry, so losing the key must not look like the entry was
    // never stored.
    QVERIFY(result.isError());
    QVERIFY(result.value.isEmpty());

    // Writing starts the store over; what the lost key protected is gone.
    QVERIFY(write(*store, QStringLiteral("b"), QStringLiteral("secret-b")).isOk());
    QCOMPARE(read(*store, QStringLiteral("b")).value, QStringLiteral("secret-b"));
    QVERIFY(read(*store, QStringLiteral("a")).isNotFound());
}

void TestSecretStore::damagedDataFileIsError()
{
    auto store = fallbackStore();
    QVERIFY(write(*store, QStringLiteral("a"), QStringLiteral("secret-a")).isOk());
    QFile file(store->fallback().dataFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    // The object lives until the end of the test, so it must be closed here to get the buffered
    // text onto disk before the store reads it.
    file.close();

    QVERIFY(read(*store, QStringLiteral("a")).isError());
    // Removal reports an error too, since the store cannot tell what a file it cannot parse
    // contains.
    QVERIFY(remove(*store, QStringLiteral("a")).isError());
    // A write replaces content that cannot be parsed. A file that cannot be opened is treated
    // differently: there the write fails, as unreadableFileFailsWriteWithoutWipingIt checks.
    QVERIFY(write(*store, QStringLiteral("a"), QStringLiteral("fresh")).isOk());
    QCOMPARE(read(*store, QStringLiteral("a")).value, QStringLiteral("fresh"));
}

void TestSecretStore::fallbackIsLoggedOnceWithoutSecret()
{
    const QString secret = QStringLiteral("pin-98765");
    auto store = fallbackStore();
    // Creating the store logs nothing; the message comes with the first use.
    QCOMPARE(countLines(kFallbackMarker), 0);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(write(*store, QStringLiteral("k%1").arg(i), secret).isOk());
        QCOMPARE(read(*store, QStringLiteral("k%1").arg(i)).value, secret);
    }
    // Three writes and three reads went to the file, yet the message appears once per store, not
    // once per call.
    QCOMPARE(countLines(kFallbackMarker), 1);
    for (const QString &line : logLines())
        QVERIFY2(!line.contains(secret), qPrintable(line));
}

void TestSecretStore::hangingKeyringTimesOutToFallback()
{
    auto backend = std::make_unique<FakeBackend>(FakeBackend::Mode::Hang);
    // The store takes ownership of the backend, so this raw pointer is valid for as long as the
    // store lives.
    FakeBackend *fake = backend.get();
    SecretStore store(std::move(backend), m_dir->path());
    store.setTimeoutMs(50);

    QVERIFY(write(store, QStringLiteral("a"), QStringLiteral("secret-a")).isOk());
    QVERIFY(store.isUsingFallback());
    // The one call is the write that timed out. Its value was then saved to the file, and the
    // caller saw success.
    QCOMPARE(fake->calls, 1);
    // The keyring is not asked again, so later calls wait for no time-out.
    QCOMPARE(read(store, QStringLiteral("a")).value, QStringLiteral("secret-a"));
    QCOMPARE(fake->calls, 1);

    // The abandoned call answering late changes nothing (wait() checks single answers).
    for (const auto &late : fake->hanging)
        late(SecretResult::failed(QStringLiteral("late")));
    // The held write was already answered after the time-out. Its late failure must neither
    // disturb the stored value nor log the message again.
    QCOMPARE(read(store, QStringLiteral("a")).value, QStringLiteral("secret-a"));
    QCOMPARE(countLines(kFallbackMarker), 1);
}

void TestSecretStore::failingKeyringFallsBack()
{
    auto backend = std::make_unique<FakeBackend>(FakeBackend::Mode::Fail);
    FakeBackend *fake = backend.get();
    SecretStore store(std::move(backend), m_dir->path());
    // The failed keyring read is repeated on the file, which is still empty, so the caller gets
    // "not found" and not the keyring's error.
    QVERIFY(read(store, QStringLiteral("a")).isNotFound());
    QVERIFY(store.isUsingFallback());
    QVERIFY(write(store, QStringLiteral("a"), QStringLiteral("secret-a")).isOk());
    // The read used up the single attempt; the write that followed went straight to the file.
    QCOMPARE(fake->calls, 1);
    QVERIFY(dataFile().contains("a"));
    QCOMPARE(countLines(kFallbackMarker), 1);
    // The backend's error text has to reach the log, so that the reason for the fallback can be
    // seen there.
    QCOMPARE(countLines(QStringLiteral("No keychain service available")), 1);
}

void TestSecretStore::workingKeyringLeavesNoFile()
{
    auto backend = std::make_unique<FakeBackend>(FakeBackend::Mode::Answer);
    FakeBackend *fake = backend.get();
    SecretStore store(std::move(backend), m_dir->path());
    QVERIFY(write(store, QStringLiteral("a"), QStringLiteral("secret-a")).isOk());
    QCOMPARE(fake->entries.value("a"), QStringLiteral("secret-a"));
    QCOMPARE(read(store, QStringLiteral("a")).value, QStringLiteral("secret-a"));
    QVERIFY(remove(store, QStringLiteral("a")).isOk());
    QVERIFY(read(store, QStringLiteral("a")).isNotFound());
    QVERIFY(!store.isUsingFallback());
    // Not even a key file may appear: as long as the keyring answers, a write, a removal and a
    // missed read all leave the directory empty.
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(countLines(kFallbackMarker), 0);
}

void TestSecretStore::keyringMissFindsEarlierFallbackEntry()
{
    {
        auto store = fallbackStore();
        QVERIFY(write(*store, QStringLiteral("a"), QStringLiteral("from-last-run")).isOk());
    }
    auto backend = std::make_unique<FakeBackend>(FakeBackend::Mode::Answer);
    FakeBackend *fake = backend.get();
    SecretStore store(std::move(backend), m_dir->path());
    // The fake's map is empty, so the keyring answers "not found" and the store then looks in the
    // file left by the earlier run.
    QCOMPARE(read(store, QStringLiteral("a")).value, QStringLiteral("from-last-run"));

    // Once the keyring holds it, no stale copy stays in the file.
    QVERIFY(write(store, QStringLiteral("a"), QStringLiteral("new")).isOk());
    QCOMPARE(fake->entries.value("a"), QStringLiteral("new"));
    QVERIFY(!dataFile().contains("a"));
    QCOMPARE(read(store, QStringLiteral("a")).value, QStringLiteral("new"));
}

void TestSecretStore::callbacksRunLaterAndInOrder()
{
    auto backend = std::make_unique<FakeBackend>(FakeBackend::Mode::Answer);
    SecretStore keyring(std::move(backend), m_dir->path());
    auto file = fallbackStore();
    // Runs the same sequence over both paths, since the fake keyring answers synchronously and the
    // file path has no backend to wait for. The final remove leaves "k" absent for the second
    // round.
    for (SecretStore *store : { &keyring, file.get() }) {
        QStringList order;
        // True while the requests are being issued. A callback that runs in that time records that
        // it was called from inside a store call.
        bool inCall = true;
        bool calledInsideCall = false;
        // Builds a callback that records its label and the value it got. It refers to locals of
        // this loop round, so all the answers must be in before the round ends.
        const auto note = [&](const QString &what) {
            return [&, what](const SecretResult &r) {
                calledInsideCall |= inCall;
                order << what + QLatin1Char(':') + r.value;
            };
        };
        // The six requests are issued without waiting. The first read must still see v1 although
        // the write of v2 is queued before it is answered, so the store has to work through them
        // strictly in order.
        store->write(QStringLiteral("k"), QStringLiteral("v1"), note(QStringLiteral("write")));
        store->read(QStringLiteral("k"), note(QStringLiteral("read")));
        store->write(QStringLiteral("k"), QStringLiteral("v2"), note(QStringLiteral("write")));
        store->read(QStringLiteral("k"), note(QStringLiteral("read")));
        store->remove(QStringLiteral("k"), note(QStringLiteral("remove")));
        store->read(QStringLiteral("k"), note(QStringLiteral("read")));
        inCall = false;
        QVERIFY(order.isEmpty());
        // Runs the event loop until all six answers have arrived or the macro's time limit passes.
        QTRY_COMPARE(order.size(), 6);
        // Writes and removals carry no value, so nothing follows the colon. The last read has none
        // either, because the entry is gone by then.
        QCOMPARE(order,
                 (QStringList { "write:", "read:v1", "write:", "read:v2", "remove:", "read:" }));
        QVERIFY(!calledInsideCall);
    }
}

void TestSecretStore::changesWhileKeyringWasOutWinAfterRestart()
{
    // Declared outside the block to carry the keyring's contents over the simulated restart.
    QMap<QString, QString> keyring;
    {
        auto backend = std::make_unique<FakeBackend>(FakeBackend::Mode::Answer);
        FakeBackend *fake = backend.get();
        SecretStore store(std::move(backend), m_dir->path());
        store.setTimeoutMs(50);
        QVERIFY(write(store, QStringLiteral("password"), QStringLiteral("old")).isOk());
        QVERIFY(write(store, QStringLiteral("pin"), QStringLiteral("1111")).isOk());
        // The keyring stops answering: the rest of this run goes to the file.
        fake->setMode(FakeBackend::Mode::Hang);
        QVERIFY(write(store, QStringLiteral("password"), QStringLiteral("new")).isOk());
        QVERIFY(store.isUsingFallback());
        // The keyring cannot be reached, so the file has to remember the removal itself. Otherwise
        // 1111 would come back from the keyring at the next start.
        QVERIFY(remove(store, QStringLiteral("pin")).isOk());
        QVERIFY(read(store, QStringLiteral("pin")).isNotFound());
        // Must be copied before the block ends, because the store destroys the fake along with
        // itself.
        keyring = fake->entries;
    }
    // The keyring still holds the stale values.
    QCOMPARE(keyring.value("password"), QStringLiteral("old"));
    QCOMPARE(keyring.value("pin"), QStringLiteral("1111"));

    // Next start, the keyring answers again: what changed last wins.
    auto backend = std::make_unique<FakeBackend>(FakeBackend::Mode::Answer);
    FakeBackend *fake = backend.get();
    fake->entries = keyring;
    SecretStore store(std::move(backend), m_dir->path());
    // The keyring would answer "old", but the entry left in the file is newer and takes
    // precedence. The removed pin is likewise hidden although the keyring still has it.
    QCOMPARE(read(store, QStringLiteral("password")).value, QStringLiteral("new"));
    QVERIFY(read(store, QStringLiteral("pin")).isNotFound());
    // Taking an answer from the file does not count as falling back while the keyring itself still
    // works.
    QVERIFY(!store.isUsingFallback());

    // A keyring write or removal takes over from the file for good.
    QVERIFY(write(store, QStringLiteral("password"), QStringLiteral("newer")).isOk());
    // This clears both places: the stale 1111 in the keyring and the file's record of the earlier
    // removal.
    QVERIFY(remove(store, QStringLiteral("pin")).isOk());
    QVERIFY(!dataFile().contains("password"));
    QVERIFY(!dataFile().contains("pin"));
    QCOMPARE(read(store, QStringLiteral("password")).value, QStringLiteral("newer"));
    QVERIFY(read(store, QStringLiteral("pin")).isNotFound());
    QVERIFY(!fake->entries.contains("pin"));
}

void TestSecretStore::unreadableFileFailsWriteWithoutWipingIt()
{
    auto store = fallbackStore();
    QVERIFY(write(*store, QStringLiteral("a"), QStringLiteral("secret-a")).isOk());
    const QString data = store->fallback().dataFilePath();
    // The file cannot be opened for a moment (something else holds the name).
    QVERIFY(QFile::rename(data, data + QStringLiteral(".aside")));
    // A directory under the data file's name exists but cannot be opened as a file. This differs
    // from a missing file, in whose place a write would simply start a new one.
    QVERIFY(QDir().mkdir(data));
    QVERIFY(write(*store, QStringLiteral("b"), QStringLiteral("secret-b")).isError());
    // rmdir removes just empty directories, so this also shows that the failed write left nothing
    // inside.
    QVERIFY(QDir().rmdir(data));
    QVERIFY(QFile::rename(data + QStringLiteral(".aside"), data));
    // Nothing was thrown away: the next write works beside the earlier secret.
    QCOMPARE(read(*store, QStringLiteral("a")).value, QStringLiteral("secret-a"));
    QVERIFY(write(*store, QStringLiteral("b"), QStringLiteral("secret-b")).isOk());
    QCOMPARE(read(*store, QStringLiteral("a")).value, QStringLiteral("secret-a"));
    QCOMPARE(read(*store, QStringLiteral("b")).value, QStringLiteral("secret-b"));
}

void TestSecretStore::keychainRoundTrip()
{
    // Set where the test runs beside a keyring started for it: skipping would hide a fault.
    const bool required = qEnvironmentVariableIsSet("GS_REQUIRE_KEYRING");
    // Without a session bus the test is skipped, unless GS_REQUIRE_KEYRING is set, in which case
    // it fails. The same rule applies below when no keyring answers.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        QVERIFY2(!required, "no D-Bus session");
        QSKIP("no D-Bus session here, so no keyring to talk to (tst_SecretStore_keyring runs "
              "this under dbus-run-session with gnome-keyring-daemon)");
    }
    // No backend or directory is passed, so the store uses its own defaults and not the temporary
    // directory of this test.
    SecretStore store;
    // Stays below the 10000 ms limit in wait, so a silent keyring ends in the fallback and not in
    // a helper error.
    store.setTimeoutMs(5000);
    // The random part keeps the entry apart from those of other runs, since a real keyring may be
    // shared and outlives the test.
    const QString key
        = QStringLiteral("tst_SecretStore.") + QUuid::createUuid().toString(QUuid::Id128);
    // The result is checked after the fallback test below, because a write that went to the file
    // can succeed as well and would prove nothing about the keyring.
    const SecretResult written = write(store, key, QStringLiteral("keyring-secret"));
    if (store.isUsingFallback()) {
        QVERIFY2(!required, "the keyring did not answer");
        QSKIP("a D-Bus session exists but no keyring answers; the fallback tests cover that path");
    }
    QVERIFY(written.isOk());
    QCOMPARE(read(store, key).value, QStringLiteral("keyring-secret"));
    QVERIFY(remove(store, key).isOk());
    QVERIFY(read(store, key).isNotFound());
    QVERIFY(!store.isUsingFallback());
    QVERIFY(!QFile::exists(store.fallback().dataFilePath()));
}

// The test class has Q_OBJECT in a .cpp file, so the generated moc code must be included here,
// after the class definition, for the program to link.
GS_TEST_MAIN(TestSecretStore)
#include "tst_SecretStore.moc"
