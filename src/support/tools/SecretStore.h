#pragma once

#include "SecretBackend.h"
#include "SecretFileStore.h"
#include "SecretResult.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

// Protected storage of credentials (tokens, passwords). Uses the platform keyring; where no
// keyring answers (an error, or no answer within the time-out) it switches, for the rest of
// its life, to an encrypted file in the app data folder and logs that once.
// Operations run one at a time in the order asked; every callback runs later on the thread
// that made the store, never inside the call. Operations still pending when the store is
// destroyed end without an answer.
class SecretStore : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const SecretResult &)>;
    static constexpr int kDefaultTimeoutMs = 5000;

    // The keyring under the application's name, with the fallback in the app data folder.
    explicit SecretStore(QObject *parent = nullptr);
    // A given primary backend (nullptr: the encrypted file only) and fallback folder.
    SecretStore(std::unique_ptr<SecretBackend> primary, const QString &fallbackFolder,
                QObject *parent = nullptr);
    ~SecretStore() override;

    void read(const QString &key, Callback done);
    void write(const QString &key, const QString &value, Callback done);
    void remove(const QString &key, Callback done);

    // How long one keyring call may take before the fallback takes over.
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }
    bool isUsingFallback() const { return m_fallbackActive; }
    const SecretFileStore &fallback() const { return m_fallback; }

    static QString defaultFolder();

private:
    enum class Kind { Read, Write, Remove };
    struct Operation
    {
        Kind kind;
        QString key;
        QString value;
        Callback done;
    };

    void enqueue(Operation operation);
    void runNext();
    void runOnPrimary();
    void onPrimaryAnswer(const SecretResult &result);
    void onPrimaryTimeout();
    void switchToFallback(const QString &reason);
    void runOnFallback();
    void finish(const SecretResult &result);

    std::unique_ptr<SecretBackend> m_primary;
    SecretFileStore m_fallback;
    bool m_fallbackActive = false;
    bool m_fallbackLogged = false;
    int m_timeoutMs = kDefaultTimeoutMs;
    std::deque<Operation> m_queue;
    bool m_running = false;
    quint64 m_attempt = 0; // tells a late primary answer from the current one
    QTimer m_timeout;
};
