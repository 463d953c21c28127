#pragma once

#include "core/Clock.h"

#include <vector>

// A clock that stands still but for the waits and PassTime, and remembers every wait.
class FakeClock : public virtual Clock {
public:
    void SetUnixTime(std::int64_t seconds) { unixTime_ = seconds; }
    // Every wait from now on is cancelled.
    void CancelWaits() { waitsCancelled_ = true; }
    // Moves both clocks, as time passing between events would.
    void PassTime(std::chrono::milliseconds duration)
    {
        steadyTime_ += duration;
        unixTime_ += std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    }
    const std::vector<std::chrono::milliseconds>& Waits() const { return waits_; }

    std::int64_t UnixTime() override { return unixTime_; }
    // Goes forward by what Wait waited, as UnixTime does.
    std::chrono::steady_clock::time_point SteadyTime() override { return steadyTime_; }
    bool Wait(std::chrono::milliseconds duration) override
    {
        waits_.push_back(duration);
        if (waitsCancelled_)
            return false;
        PassTime(duration);
        return true;
    }

private:
    std::int64_t unixTime_ = 1'766'000'000;
    std::chrono::steady_clock::time_point steadyTime_ {};
    bool waitsCancelled_ = false;
    std::vector<std::chrono::milliseconds> waits_;
};
