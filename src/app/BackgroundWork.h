#pragma once

#include "core/Lanes.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;

// The one owner of the work that outlives a click and runs beside the window, as Lanes says.
// Each kind of job has threads of its own, kept for the owner's life so that what a thread keeps
// (script engines, converters) is made once: one Play at a time, up to SavesAtOnce saves, the
// others waiting their turn, and the account's work (signing in and out) one job at a time. Stop
// is called before anything that a job touches goes. It holds no window: it tells whoever made it
// when the window is busy.
class BackgroundWork : public QObject, public Lanes {
public:
    enum class Kind {
        Play,
        CommentWork, // on the Play's thread
        Save,
        Account,
    };
    static constexpr int SavesAtOnce = 2;

    // `windowBusy` is told whenever the Play's thread starts or stops running work that fills the
    // window (a Play or comment work), true while it does.
    explicit BackgroundWork(std::function<void(bool busy)> windowBusy = {});
    ~BackgroundWork() override;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    bool StartPlay(Job play) override;
    bool StartCommentWork(Job work) override;
    void StartAccountWork(Job work) override;
    int QueueSave(Job save) override;
    void CancelSave(int number) override;
    bool Running(Kind kind) const;
    int SavesRunning() const;
    int SavesWaiting() const;
    bool Idle() const override;

    void CancelAll(std::function<void()> then) override;
    // Handles the window's events until no job is running.
    void WaitUntilIdle();
    void Stop() override;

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
