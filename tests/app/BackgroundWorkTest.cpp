/*
 * Checks which jobs may run side by side, which wait and which are dropped. Saves share two
 * places, the Play and the comment work share one thread, and the account's work has a lane of its
 * own. The jobs hold their places until a test releases or cancels them, so each test decides when
 * a place becomes free and then looks at who took it. The flags are set by the jobs while the
 * test's thread waits for them, and so a start is waited for rather than read at once.
 */
#include "app/BackgroundWork.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A job that runs until it is let go or cancelled, and says whether it started.
struct HeldJob {
    // Atomic, since the job's thread and the test's thread both use them.
    std::atomic<bool> started = false;
    std::atomic<bool> released = false;
    std::atomic<bool> cancelled = false;

    BackgroundWork::Job Job()
    {
        // Both functions point back at this object, so it must live until the job has ended or
        // been dropped. Cancelling only sets a flag; the loop sees it within about a millisecond
        // and returns.
        return {[this] {
                    started = true;
                    while (!released && !cancelled)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                },
            [this] { cancelled = true; }};
    }
};

class BackgroundWorkTest : public testing::Test {
protected:
    BackgroundWorkTest()
        : work([this](bool busy) { windowBusy.push_back(busy); })
    {
        for (auto& job : jobs)
            job = std::make_unique<HeldJob>();
    }

    // Goes on handling the thread's events while it waits, so that calls posted to it can arrive,
    // and gives up after five seconds.
    bool Soon(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5'000); }

    // What the window was told, in order: busy (true) or no longer (false).
    std::vector<bool> windowBusy;
    // Declared after windowBusy, which its callback appends to, and before the jobs, which are
    // therefore destroyed first: a test has to see its jobs ended before it returns.
    BackgroundWork work;
    std::unique_ptr<HeldJob> jobs[4];
};

TEST_F(BackgroundWorkTest, RunsTwoSavesAtOnceAndStartsTheNextWhenOneEnds)
{
    for (auto& job : jobs)
        work.QueueSave(job->Job());
    EXPECT_TRUE(Soon([&] { return jobs[0]->started && jobs[1]->started; }));
    EXPECT_EQ(work.SavesRunning(), 2);
    // Four were asked for and two have places, which leaves two.
    EXPECT_EQ(work.SavesWaiting(), 2);
    EXPECT_FALSE(jobs[2]->started);

    // The second is released while the first still runs: the place of either one is enough for the
    // third to start.
    jobs[1]->released = true;
    EXPECT_TRUE(Soon([&] { return jobs[2]->started.load(); }));
    EXPECT_FALSE(jobs[3]->started) << "still two at once";
    for (auto& job : jobs)
        job->released = true;
    // The fourth starts during this wait, once an earlier save has ended, and ends at once because
    // it is already released.
    work.WaitUntilIdle();
    EXPECT_TRUE(jobs[3]->started);
    EXPECT_TRUE(work.Idle());
}

TEST_F(BackgroundWorkTest, ASaveCancelledWhileWaitingNeverStartsAndOneRunningIsCancelled)
{
    const int first = work.QueueSave(jobs[0]->Job());
    work.QueueSave(jobs[1]->Job());
    const int third = work.QueueSave(jobs[2]->Job());
    EXPECT_TRUE(Soon([&] { return jobs[0]->started && jobs[1]->started; }));
    // The waiting save goes first. Were the running one cancelled before it, the place set free
    // could go to the third, which would then no longer be waiting.
    work.CancelSave(third);
    work.CancelSave(first);
    EXPECT_TRUE(jobs[0]->cancelled);
    EXPECT_FALSE(jobs[1]->cancelled);
    EXPECT_EQ(work.SavesWaiting(), 0);
    jobs[1]->released = true;
    work.WaitUntilIdle();
    EXPECT_FALSE(jobs[2]->started);
}

TEST_F(BackgroundWorkTest, AllJobsAreCancelledAndTheWaitingSavesDropped)
{
    EXPECT_TRUE(work.StartPlay(jobs[0]->Job()));
    // With two places for saves, jobs 1 and 2 run and job 3 waits.
    for (int index = 1; index < 4; ++index)
        work.QueueSave(jobs[index]->Job());
    EXPECT_TRUE(Soon([&] { return jobs[1]->started && jobs[2]->started; }));
    EXPECT_TRUE(work.Running(BackgroundWork::Kind::Play)) << "a Play beside the saves";
    bool idle = false;
    // The callback tells when the last job has ended, so the test waits for it before it looks at
    // the flags.
    work.CancelAll([&] { idle = true; });
    EXPECT_TRUE(Soon([&] { return idle; }));
    EXPECT_TRUE(jobs[0]->cancelled && jobs[1]->cancelled && jobs[2]->cancelled);
    EXPECT_FALSE(jobs[3]->started);

    // A cancel leaves the work usable, while Stop is final. Nothing releases this job, so it is up
    // to Stop to end or drop it, and the next request gets 0 instead of a save's number.
    work.QueueSave(jobs[3]->Job());
    work.Stop();
    EXPECT_TRUE(work.Idle());
    EXPECT_EQ(work.QueueSave(jobs[3]->Job()), 0) << "nothing starts once stopped";
}

// Saves that end while everything is cancelled leave their places to none of the waiting ones.
TEST_F(BackgroundWorkTest, NoWaitingSaveTakesThePlaceOfOneThatEndsDuringACancel)
{
    work.QueueSave(jobs[0]->Job());
    work.QueueSave(jobs[1]->Job());
    work.QueueSave(jobs[2]->Job());
    EXPECT_TRUE(Soon([&] { return jobs[0]->started && jobs[1]->started; }));
    // Both are let go just before the cancel, so that they end by themselves around the time it
    // comes, with the third still waiting for a place.
    jobs[0]->released = true;
    jobs[1]->released = true;
    bool idle = false;
    work.CancelAll([&] { idle = true; });
    EXPECT_TRUE(Soon([&] { return idle; }));
    EXPECT_FALSE(jobs[2]->started);
}

// Work on the comment list shares the Play's thread, so that it never meets a Play halfway.
TEST_F(BackgroundWorkTest, CommentWorkWaitsForNoPlayAndAPlayWaitsForItsEnd)
{
    ASSERT_TRUE(work.StartPlay(jobs[0]->Job()));
    // Refused rather than queued: the job has still not started when the Play is over and the work
    // is idle.
    EXPECT_FALSE(work.StartCommentWork(jobs[1]->Job())) << "none while a Play runs";
    jobs[0]->released = true;
    work.WaitUntilIdle();
    EXPECT_FALSE(jobs[1]->started);

    ASSERT_TRUE(work.StartCommentWork(jobs[1]->Job()));
    EXPECT_TRUE(Soon([&] { return jobs[1]->started.load(); }));
    EXPECT_TRUE(work.Running(BackgroundWork::Kind::CommentWork));
    EXPECT_FALSE(work.Running(BackgroundWork::Kind::Play));
    // One comment job runs and a second waits. The Play asked for next takes the turn of the
    // waiting one, so the order is job 1, then job 3, and job 2 never runs.
    EXPECT_TRUE(work.StartCommentWork(jobs[2]->Job())) << "the latest waits its turn";
    EXPECT_TRUE(work.StartPlay(jobs[3]->Job())) << "a Play pressed meanwhile starts after it";
    // That something does not start cannot be waited for, so a wrong start gets 50 ms to show
    // itself.
    QTest::qWait(50);
    EXPECT_FALSE(jobs[3]->started);
    jobs[1]->released = true;
    EXPECT_TRUE(Soon([&] { return jobs[3]->started.load(); }));
    EXPECT_TRUE(work.Running(BackgroundWork::Kind::Play));
    jobs[3]->released = true;
    work.WaitUntilIdle();
    EXPECT_FALSE(jobs[2]->started) << "the Play came first, and what waited is dropped for it";
}

// The window is busy from the start of a Play or of comment work to the end of the last of them
// that follow each other on the Play's thread; saves and the account's work leave it free.
TEST_F(BackgroundWorkTest, TheWindowIsBusyWhileThePlaysThreadWorksAndOnlyThen)
{
    work.QueueSave(jobs[0]->Job());
    work.StartAccountWork(jobs[1]->Job());
    EXPECT_TRUE(Soon([&] { return jobs[0]->started && jobs[1]->started; }));
    EXPECT_TRUE(windowBusy.empty()) << "a save and the account's work leave the window free";

    HeldJob comments;
    HeldJob play;
    ASSERT_TRUE(work.StartCommentWork(comments.Job()));
    // Read without waiting: the window is told before StartCommentWork returns.
    EXPECT_EQ(windowBusy, std::vector<bool> {true}) << "comment work fills the window as a Play does";
    ASSERT_TRUE(work.StartPlay(play.Job()));
    comments.released = true;
    EXPECT_TRUE(Soon([&] { return play.started.load(); }));
    // A false and a second true between the two jobs would make this list longer, and the window
    // would be free for a moment in between.
    EXPECT_EQ(windowBusy, std::vector<bool> {true}) << "still busy from the comments to the Play after them";
    play.released = true;
    // By the time the Play no longer counts as running, the window has been told that it is free.
    EXPECT_TRUE(Soon([&] { return !work.Running(BackgroundWork::Kind::Play); }));
    EXPECT_EQ(windowBusy, (std::vector<bool> {true, false}));

    // This Play is never released by the test before Stop, which has to end it and still report
    // the window free.
    ASSERT_TRUE(work.StartPlay(jobs[2]->Job()));
    work.Stop();
    EXPECT_EQ(windowBusy, (std::vector<bool> {true, false, true, false})) << "free once stopped";
    for (auto& job : jobs)
        job->released = true;
}

} // namespace

namespace {

// Unlike comment work, where a newer request takes the waiting one's turn, the account's jobs
// queue up: 1 runs, 2 and 3 wait, and each start needs the end of the one before.
TEST_F(BackgroundWorkTest, AccountWorkRunsBesideAPlayOneJobAtATimeInTheOrderAsked)
{
    ASSERT_TRUE(work.StartPlay(jobs[0]->Job()));
    work.StartAccountWork(jobs[1]->Job());
    work.StartAccountWork(jobs[2]->Job());
    work.StartAccountWork(jobs[3]->Job());
    EXPECT_TRUE(Soon([&] { return jobs[0]->started && jobs[1]->started; })) << "beside the Play";
    EXPECT_TRUE(work.Running(BackgroundWork::Kind::Account));
    EXPECT_FALSE(jobs[2]->started);

    jobs[1]->released = true;
    EXPECT_TRUE(Soon([&] { return jobs[2]->started.load(); })) << "the next in order, none dropped";
    EXPECT_FALSE(jobs[3]->started);
    EXPECT_FALSE(work.Idle());

    // Here job 2 is running and job 3 waits, so the cancel must end the one and drop the other,
    // and the Play ends with them.
    bool cancelled = false;
    work.CancelAll([&] { cancelled = true; });
    EXPECT_TRUE(Soon([&] { return cancelled; }));
    EXPECT_TRUE(jobs[2]->cancelled);
    EXPECT_FALSE(jobs[3]->started) << "what waited is dropped";
    EXPECT_TRUE(work.Idle());
}

} // namespace
