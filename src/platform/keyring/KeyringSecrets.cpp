/*
 * Makes the keyring's callback jobs look like blocking calls. The public methods wrap a Keyring
 * function in a lambda and give it to Answer, which runs it on the application's thread: directly,
 * with a nested event loop, when called from there, otherwise posted while the asking thread waits
 * on a condition variable. Either way the result arrives through a shared Pending.
 */
#include "platform/keyring/KeyringSecrets.h"

#include "platform/keyring/Keyring.h"

#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <optional>

KeyringSecrets::KeyringSecrets(Cancellation& cancellation)
    : cancellation_(cancellation)
    , applicationThread_(std::make_unique<QObject>())
{
}

KeyringSecrets::~KeyringSecrets() = default;

// The answer may come after this object has gone (a keyring job outlives a cancel), so what it
// touches is shared with the operation alone.
template <class Result, class Start> Result KeyringSecrets::Answer(Start start, Result cancelled)
{
    struct Pending {
        std::mutex lock;
        std::condition_variable answered;
        std::optional<Result> answer;
    };
    const auto pending = std::make_shared<Pending>();
    const auto answer = [pending](Result given) {
        const std::lock_guard lock(pending->lock);
        pending->answer = std::move(given);
        pending->answered.notify_all();
    };
    if (QThread::currentThread() == applicationThread_->thread()) {
        QEventLoop loop;
        start([answer, &loop](Result given) {
            answer(std::move(given));
            loop.quit();
        });
        // The job may have answered inside `start`; a quit before exec has no effect, so entering
        // the loop then would wait for a second one.
        if (!pending->answer)
            loop.exec();
        return std::move(*pending->answer);
    }
    // `start` and `answer` are captured by value, as a cancel may let the asking thread leave
    // before this runs.
    QMetaObject::invokeMethod(
        applicationThread_.get(), [start, answer]() mutable { start(answer); }, Qt::QueuedConnection);
    std::unique_lock lock(pending->lock);
    // A cancel does not notify this condition, so it is looked for about every 50 ms.
    while (!pending->answer && !cancellation_.Cancelled())
        pending->answered.wait_for(lock, std::chrono::milliseconds(50));
    // An answer already in wins over a cancel; after a cancel, a posted job may still change the
    // keyring.
    return pending->answer ? std::move(*pending->answer) : cancelled;
}

SecretRead KeyringSecrets::ReadSecret(const std::string& name)
{
    return Answer<SecretRead>(
        [name](std::function<void(SecretRead)> done) { Keyring::Read(name, std::move(done)); },
        SecretRead {});
}

KeyringOutcome KeyringSecrets::KeepSecret(const std::string& name, const Bytes& secret)
{
    return Answer<KeyringOutcome>(
        [name, secret](
            std::function<void(KeyringOutcome)> done) { Keyring::Keep(name, secret, std::move(done)); },
        KeyringOutcome::Failed);
}

KeyringOutcome KeyringSecrets::ForgetSecret(const std::string& name)
{
    return Answer<KeyringOutcome>(
        [name](std::function<void(KeyringOutcome)> done) { Keyring::Forget(name, std::move(done)); },
        KeyringOutcome::Failed);
}
