#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// The end of the work that uses the surroundings, for a window that is going: once cancelled,
// every real implementation of a port carries out nothing more and returns at once with the
// empty result. It stays cancelled. Every implementation that consults it is made before the
// cancel can come and goes before it does.
class Cancellation {
public:
    // What the cancel does before it wakes anything that waits (aborting transfers, closing a
    // message box), in the order added; called on the thread that cancels.
    void OnCancel(std::function<void()> react);
    void Cancel();
    bool Cancelled() const { return cancelled_; }

    // Waits for `duration`; false when cancelled before or meanwhile.
    bool Wait(std::chrono::milliseconds duration);
    // Waits until `done` holds, read under the lock that Tell holds, or until cancelled; true when
    // done.
    bool WaitUntil(const std::function<bool()>& done);
    // Carries out `change` to what a WaitUntil reads, and wakes it.
    void Tell(const std::function<void()>& change);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::atomic<bool> cancelled_ = false;
    std::vector<std::function<void()>> reactions_;
};
