/*
 * Gives calendar time in whole seconds and a steady time for measuring spans, and leaves waits to
 * the shared Cancellation.
 */
#include "core/SystemClock.h"

std::int64_t SystemClock::UnixTime()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::chrono::steady_clock::time_point SystemClock::SteadyTime()
{
    return std::chrono::steady_clock::now();
}

bool SystemClock::Wait(std::chrono::milliseconds duration)
{
    return cancellation_.Wait(duration);
}
