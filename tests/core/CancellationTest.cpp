// The cancellation that ends the work using the surroundings when the window goes, from the
// window's thread while that work waits on its own.
#include "core/Cancellation.h"
#include "core/SystemClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

TEST(Cancellation, AWaitRunsItsTimeUntilCancelledThenEndsAtOnceAndSoDoesEveryLaterOne)
{
    Cancellation cancellation;
    SystemClock clock(cancellation);
    EXPECT_TRUE(clock.Wait(10ms));

    const auto start = std::chrono::steady_clock::now();
    bool waited = true;
    std::thread work([&] { waited = clock.Wait(60s); });
    std::this_thread::sleep_for(50ms);
    cancellation.Cancel();
    work.join();
    EXPECT_FALSE(waited);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s) << "the cancel ended the wait";

    EXPECT_TRUE(cancellation.Cancelled());
    EXPECT_FALSE(clock.Wait(60s));
}

// A waiter that the cancel wakes must find every reaction done: the transfers aborted, so that
// its next request is refused rather than sent.
TEST(Cancellation, ReactionsRunInTheOrderAddedBeforeAnyWaiterWakes)
{
    Cancellation cancellation;
    std::vector<std::string> reactions;
    cancellation.OnCancel([&] { reactions.push_back("abort the transfers"); });
    cancellation.OnCancel([&] { reactions.push_back("close the message box"); });

    std::vector<std::string> seenOnWaking;
    bool done = true;
    std::thread work([&] {
        done = cancellation.WaitUntil([] { return false; });
        seenOnWaking = reactions;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(reactions.empty());
    cancellation.Cancel();
    work.join();
    EXPECT_FALSE(done);
    EXPECT_THAT(seenOnWaking, ElementsAre("abort the transfers", "close the message box"));
}

TEST(Cancellation, AWaiterToldThatItsAnswerCameGoesOnWithIt)
{
    Cancellation cancellation;
    bool answered = false;
    bool done = false;
    std::thread work([&] { done = cancellation.WaitUntil([&] { return answered; }); });
    std::this_thread::sleep_for(20ms);
    cancellation.Tell([&] { answered = true; });
    work.join();
    EXPECT_TRUE(done);
    EXPECT_FALSE(cancellation.Cancelled());
}

} // namespace
