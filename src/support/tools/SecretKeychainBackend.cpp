/*
 * Turns each read, write or removal into one QtKeychain job and translates its outcome into a
 * SecretResult. A job is configured, connected and then started, and its finished signal delivers
 * the answer later through the callback. The backend keeps no list of jobs; they delete
 * themselves, and their connections end with m_receiver.
 */
#include "SecretKeychainBackend.h"

#include <qt6keychain/keychain.h>

namespace {

// A job that never finishes stays alive on its own (it deletes itself if it ever does);
// deleting it while the keyring still holds its request is not safe.
template<class JobT> JobT *makeJob(const QString &service, const QString &key)
{
    // With the insecure fallback off, a missing keyring ends in an error rather than plain-text
    // storage. SecretStore takes that error as its signal to switch to the encrypted file.
    auto *job = new JobT(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

SecretKeychainBackend::SecretKeychainBackend(QString service)
    : m_service(std::move(service))
{
}

// A missing entry must stay apart from the errors: SecretStore leaves the keyring for its file
// after any error, so a secret that was never saved would otherwise cause the switch.
void SecretKeychainBackend::read(const QString &key, Callback done)
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    // Connected before start() so that the answer cannot be missed. Using m_receiver as the
    // context drops the callback once the backend is destroyed, even if the job is still running.
    QObject::connect(job, &QKeychain::Job::finished, &m_receiver,
                     [job, done = std::move(done)](QKeychain::Job *) {
                         if (job->error() == QKeychain::NoError)
                             done(SecretResult::ok(job->textData()));
                         else if (job->error() == QKeychain::EntryNotFound)
                             done(SecretResult::notFound());
                         else
                             done(SecretResult::failed(job->errorString()));
                     });
    job->start();
}

void SecretKeychainBackend::write(const QString &key, const QString &value, Callback done)
{
    auto *job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    // The text has to be in the job before it starts, as start() hands the request over.
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, &m_receiver,
                     [job, done = std::move(done)](QKeychain::Job *) {
                         if (job->error() == QKeychain::NoError)
                             done(SecretResult::ok());
                         else
                             done(SecretResult::failed(job->errorString()));
                     });
    job->start();
}

void SecretKeychainBackend::remove(const QString &key, Callback done)
{
    auto *job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    QObject::connect(job, &QKeychain::Job::finished, &m_receiver,
                     [job, done = std::move(done)](QKeychain::Job *) {
                         // An entry that is already gone counts as removed, so a removal can be
                         // repeated. SecretChunkedBackend relies on this to get past missing
                         // pieces.
                         if (job->error() == QKeychain::NoError
                             || job->error() == QKeychain::EntryNotFound)
                             done(SecretResult::ok());
                         else
                             done(SecretResult::failed(job->errorString()));
                     });
    job->start();
}
