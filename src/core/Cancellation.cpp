#include "core/Cancellation.h"

void Cancellation::OnCancel(std::function<void()> react)
{
    const std::lock_guard lock(lock_);
    reactions_.push_back(std::move(react));
}

// What waits is woken only once every reaction has run: a Play that the cancel wakes from a wait
// on the window must find its next request refused, not sent.
void Cancellation::Cancel()
{
    std::vector<std::function<void()>> reactions;
    {
        const std::lock_guard lock(lock_);
        reactions = reactions_;
    }
    for (const std::function<void()>& react : reactions)
        react();
    const std::lock_guard lock(lock_);
    cancelled_ = true;
    changed_.notify_all();
}

bool Cancellation::Wait(std::chrono::milliseconds duration)
{
    std::unique_lock lock(lock_);
    return !changed_.wait_for(lock, duration, [this] { return cancelled_.load(); });
}

bool Cancellation::WaitUntil(const std::function<bool()>& done)
{
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return done() || cancelled_; });
    return done();
}

void Cancellation::Tell(const std::function<void()>& change)
{
    const std::lock_guard lock(lock_);
    change();
    changed_.notify_all();
}
