/*
 * Turns each keyring operation into a QtKeychain job that reports back through a callback. Read,
 * Keep and Forget get their job from StartedJob, connect to its finished signal and only then
 * start it, so that the signal cannot be missed. OutcomeOf folds the library's errors into the few
 * outcomes callers know. Nothing here waits for the answer.
 */
#include "platform/keyring/Keyring.h"

#include <qt6keychain/keychain.h>

namespace {

const QString Service = QStringLiteral("clipscope");

KeyringOutcome OutcomeOf(QKeychain::Error error)
{
    switch (error) {
    // A missing item counts as Done: Forget has nothing left to delete, and Read shows it by
    // leaving the secret unset.
    case QKeychain::NoError:
    case QKeychain::EntryNotFound: return KeyringOutcome::Done;
    // No session bus to ask, or nothing on it that keeps secrets, reads as another error.
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError: return KeyringOutcome::NoKeyring;
    default: return KeyringOutcome::Failed;
    }
}

template <class Job> Job* StartedJob(const std::string& name)
{
    auto* job = new Job(Service);
    // The job deletes itself once it has finished, so no caller frees it.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(QString::fromStdString(name));
    return job;
}

} // namespace

namespace Keyring {

void Read(const std::string& name, std::function<void(SecretRead)> done)
{
    auto* job = StartedJob<QKeychain::ReadPasswordJob>(name);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* finished) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
        SecretRead outcome {OutcomeOf(read->error()), std::nullopt};
        // The secret is set only on success, so a stored secret of zero bytes still differs from a
        // missing item, which has no value.
        if (read->error() == QKeychain::NoError) {
            const QByteArray data = read->binaryData();
            outcome.secret = Bytes(data.begin(), data.end());
        }
        done(std::move(outcome));
    });
    job->start();
}

void Keep(const std::string& name, const Bytes& secret, std::function<void(KeyringOutcome)> done)
{
    auto* job = StartedJob<QKeychain::WritePasswordJob>(name);
    job->setBinaryData(
        QByteArray(reinterpret_cast<const char*>(secret.data()), static_cast<qsizetype>(secret.size())));
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* finished) {
        // OutcomeOf would turn a missing entry into Done, which after a write would claim that the
        // secret was kept.
        done(finished->error() == QKeychain::EntryNotFound ? KeyringOutcome::Failed
                                                           : OutcomeOf(finished->error()));
    });
    job->start();
}

void Forget(const std::string& name, std::function<void(KeyringOutcome)> done)
{
    auto* job = StartedJob<QKeychain::DeletePasswordJob>(name);
    QObject::connect(job, &QKeychain::Job::finished,
        [done = std::move(done)](QKeychain::Job* finished) { done(OutcomeOf(finished->error())); });
    job->start();
}

} // namespace Keyring
