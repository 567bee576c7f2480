#include "SecretStore.h"

#include "AppPaths.h"
#include "Log.h"
#include "SecretChunkedBackend.h"
#include "SecretKeychainBackend.h"

#include <QCoreApplication>
#include <QPointer>

SecretStore::SecretStore(QObject *parent)
    : SecretStore(
        std::make_unique<SecretChunkedBackend>(std::make_unique<SecretKeychainBackend>(
            QCoreApplication::organizationName().isEmpty() ? QCoreApplication::applicationName()
                                                           : QCoreApplication::organizationName()
                    + QLatin1Char('/') + QCoreApplication::applicationName())),
        defaultFolder(), parent)
{
}

SecretStore::SecretStore(std::unique_ptr<SecretBackend> primary, const QString &fallbackFolder,
                         QObject *parent)
    : QObject(parent)
    , m_primary(std::move(primary))
    , m_fallback(fallbackFolder)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &SecretStore::onPrimaryTimeout);
}

SecretStore::~SecretStore() = default;

QString SecretStore::defaultFolder()
{
    return AppPaths::dataFolder();
}

void SecretStore::read(const QString &key, Callback done)
{
    enqueue({ Kind::Read, key, QString(), std::move(done) });
}

void SecretStore::write(const QString &key, const QString &value, Callback done)
{
    enqueue({ Kind::Write, key, value, std::move(done) });
}

void SecretStore::remove(const QString &key, Callback done)
{
    enqueue({ Kind::Remove, key, QString(), std::move(done) });
}

void SecretStore::enqueue(Operation operation)
{
    m_queue.push_back(std::move(operation));
    // Started from the event loop, so a caller's callback never runs inside its own call.
    if (!m_running) {
        m_running = true;
        QMetaObject::invokeMethod(this, &SecretStore::runNext, Qt::QueuedConnection);
    }
}

void SecretStore::runNext()
{
    if (m_queue.empty()) {
        m_running = false;
        return;
    }
    m_running = true;
    if (!m_primary)
        switchToFallback(QStringLiteral("keyring not used"));
    if (m_fallbackActive)
        runOnFallback();
    else
        runOnPrimary();
}

void SecretStore::runOnPrimary()
{
    const Operation &op = m_queue.front();
    const quint64 attempt = ++m_attempt;
    QPointer<SecretStore> self(this);
    auto answer = [self, attempt](const SecretResult &result) {
        if (self && self->m_attempt == attempt && self->m_timeout.isActive())
            self->onPrimaryAnswer(result);
    };
    m_timeout.start(m_timeoutMs);
    switch (op.kind) {
    case Kind::Read:
        m_primary->read(op.key, answer);
        break;
    case Kind::Write:
        m_primary->write(op.key, op.value, answer);
        break;
    case Kind::Remove:
        m_primary->remove(op.key, answer);
        break;
    }
}

void SecretStore::onPrimaryAnswer(const SecretResult &result)
{
    m_timeout.stop();
    ++m_attempt;
    if (result.isError()) {
        switchToFallback(result.error);
        runOnFallback();
        return;
    }
    const Operation &op = m_queue.front();
    // An earlier run without a keyring may have left the entry in the file: a keyring miss
    // still finds it, and a keyring write or removal leaves no stale copy behind.
    switch (op.kind) {
    case Kind::Read:
        // A value or removal the file holds is newer than the keyring's: every keyring write
        // or removal drops the file's copy, so the file only has what was changed while the
        // keyring was out of reach (this run or an earlier one).
        if (m_fallback.hasEntry(op.key)) {
            finish(m_fallback.read(op.key));
            return;
        }
        break;
    case Kind::Write:
    case Kind::Remove:
        if (m_fallback.hasEntry(op.key))
            m_fallback.remove(op.key);
        break;
    }
    finish(result);
}

void SecretStore::onPrimaryTimeout()
{
    ++m_attempt;
    switchToFallback(QStringLiteral("no answer in %1 ms").arg(m_timeoutMs));
    runOnFallback();
}

void SecretStore::switchToFallback(const QString &reason)
{
    m_fallbackActive = true;
    if (m_fallbackLogged)
        return;
    m_fallbackLogged = true;
    logI(QStringLiteral("Защищённое хранилище недоступно [") + reason
         + QStringLiteral("], секреты хранятся зашифрованными в файле [")
         + m_fallback.dataFilePath() + QStringLiteral("]"));
}

void SecretStore::runOnFallback()
{
    const Operation &op = m_queue.front();
    switch (op.kind) {
    case Kind::Read:
        finish(m_fallback.read(op.key));
        break;
    case Kind::Write:
        finish(m_fallback.write(op.key, op.value));
        break;
    case Kind::Remove:
        // The keyring may still hold the old value: mark the removal so that it stays removed
        // when the keyring answers again.
        finish(m_primary ? m_fallback.markRemoved(op.key) : m_fallback.remove(op.key));
        break;
    }
}

void SecretStore::finish(const SecretResult &result)
{
    Operation op = std::move(m_queue.front());
    m_queue.pop_front();
    if (op.done) {
        QMetaObject::invokeMethod(
            this, [done = std::move(op.done), result] { done(result); }, Qt::QueuedConnection);
    }
    if (m_queue.empty())
        m_running = false;
    else
        QMetaObject::invokeMethod(this, &SecretStore::runNext, Qt::QueuedConnection);
}
