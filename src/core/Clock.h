#pragma once

#include <chrono>
#include <cstdint>

// The time, and waiting, on the caller's thread.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t UnixTime() = 0;
    // A clock that only goes forward, for measuring how long ago something happened.
    virtual std::chrono::steady_clock::time_point SteadyTime() = 0;
    // Waits for `duration`; false when the work that waits was cancelled meanwhile, which ends
    // the wait.
    virtual bool Wait(std::chrono::milliseconds duration) = 0;
};
