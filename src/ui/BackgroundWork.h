#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;

// The one owner of the work that outlives a click and runs beside the window, so that the
// window's thread only runs the window. Each kind of job has threads of its own, kept for the
// owner's life so that what a thread keeps (script engines, converters) is made once: one Play
// at a time, up to SavesAtOnce saves, the others waiting their turn, and the account's work
// (signing in and out) one job at a time. Every job can be cancelled. Stop cancels every job and joins
// every thread; it is called before anything that a job touches goes. All of it is used on the
// window's thread.
class BackgroundWork : public QObject {
public:
    enum class Kind {
        Play,
        CommentWork, // on the Play's thread
        Save,
        Account,
    };
    static constexpr int SavesAtOnce = 2;

    struct Job {
        // On the job's thread.
        std::function<void()> run;
        // On the window's thread, while `run` may still be under way: makes `run` end soon, and
        // what it asks of the window afterwards do nothing.
        std::function<void()> cancel;
    };

    // `windowBusy` is told whenever the Play's thread starts or stops running work that fills the
    // window (a Play or comment work), true while it does.
    explicit BackgroundWork(std::function<void(bool busy)> windowBusy = {});
    ~BackgroundWork() override;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Starts a Play unless one is running (false then, and nothing done). While it runs, the
    // window is busy. One asked for while comment work runs starts once that work has ended.
    bool StartPlay(Job play);
    // Runs work on the comment list (a page to load, a copy, an export) on the Play's thread, so
    // that it never meets a Play halfway: none while a Play runs or waits to (false then), and
    // one at a time, the latest asked for waiting its turn in the place of any before it. While
    // it runs, the window is busy, as during a Play.
    bool StartCommentWork(Job work);
    // Runs work on the account (the check at start, signing in, signing out) on a thread of its
    // own, beside the Play and the saves: one at a time, the others waiting their turn in order.
    void StartAccountWork(Job work);
    // Queues a save, which starts at once unless SavesAtOnce saves run; gives its number.
    int QueueSave(Job save);
    // Cancels the save: one waiting is dropped without starting, one running is cancelled.
    void CancelSave(int number);
    bool Running(Kind kind) const;
    int SavesRunning() const;
    int SavesWaiting() const;
    bool Idle() const;

    // Cancels every job, and drops the saves that wait; `then` runs on the window's thread once none is
    // running, at once when none is.
    void CancelAll(std::function<void()> then);
    // Handles the window's events until no job is running.
    void WaitUntilIdle();
    // Cancels every job and waits for its thread to end; nothing starts afterwards.
    void Stop();

private:
    class Worker;
    // A thread of one kind of job: the Play's, or one of the saves'.
    struct LaneId {
        Kind kind;
        int slot;
        auto operator<=>(const LaneId&) const = default;
    };
    struct Lane {
        std::unique_ptr<Worker> worker;
        Job job;
        int number = 0; // a save's
        bool running = false;
        bool commentWork = false; // on the Play's lane, instead of a Play
    };
    struct WaitingSave {
        int number;
        Job job;
    };

    static constexpr LaneId PlayLane {Kind::Play, 0};
    static constexpr LaneId AccountLane {Kind::Account, 0};

    bool Start(LaneId id, Job job, int number = 0);
    void StartWaitingOnThePlaysLane();
    void StartWaitingSaves();
    void StartWaitingAccountWork();
    void Ended(LaneId id);
    void CancelRunning();
    void TellWhetherTheWindowIsBusy();

    std::map<LaneId, Lane> lanes_;
    std::vector<WaitingSave> waitingSaves_;
    std::optional<Job> waitingPlay_;
    std::optional<Job> waitingCommentWork_;
    std::vector<Job> waitingAccountWork_;
    int lastSave_ = 0;
    std::function<void(bool)> windowBusy_;
    bool windowToldBusy_ = false;
    std::vector<std::function<void()>> whenIdle_;
    QEventLoop* waitingUntilIdle_ = nullptr;
    bool stopped_ = false;
};
