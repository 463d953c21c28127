#pragma once

#include "core/Cancellation.h"
#include "core/Clock.h"

// The system's clocks, and waits that the cancel ends.
class SystemClock : public virtual Clock {
public:
    explicit SystemClock(Cancellation& cancellation)
        : cancellation_(cancellation)
    {
    }

    std::int64_t UnixTime() override;
    std::chrono::steady_clock::time_point SteadyTime() override;
    bool Wait(std::chrono::milliseconds duration) override;

private:
    Cancellation& cancellation_;
};
