/*
 * Runs jobs on threads beside the window. A job handed in goes through Start to its lane's worker,
 * whose thread runs it and then posts Ended back to the thread this object lives in. Ended frees
 * the lane, starts what waited for it and, once nothing runs or waits, releases those who wait for
 * idleness. The lanes and queues have no lock, so the public methods belong on that same thread.
 */
#include "app/BackgroundWork.h"

#include <QEventLoop>

#include <algorithm>

#include <condition_variable>
#include <mutex>
#include <thread>

// A thread that runs the jobs it is given, one after the other, until it goes.
class BackgroundWork::Worker {
public:
    Worker()
        : thread_([this] { Serve(); })
    {
    }

    // Joining blocks until the job under way has returned, so a long job has to be cancelled
    // first.
    ~Worker()
    {
        {
            const std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // There is room for one job only: a second one given before the thread takes the first would
    // replace it. Start prevents that by refusing a lane that is still running.
    void Run(std::function<void()> job)
    {
        {
            const std::lock_guard guard(lock_);
            job_ = std::move(job);
        }
        wake_.notify_one();
    }

private:
    // A job handed over before the thread is told to stop still runs, so that whoever waits for
    // its end is told.
    void Serve()
    {
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [this] { return stopping_ || job_; });
            // The job is tested rather than stopping_, so a job given just before the stop runs
            // first and the next round ends the thread.
            if (!job_)
                return;
            const std::function<void()> job = std::move(job_);
            // A moved-from function may still hold something, and the wait above would then see a
            // job again.
            job_ = nullptr;
            // The job runs unlocked, so that the destructor can set stopping_ meanwhile.
            guard.unlock();
            job();
            guard.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool stopping_ = false;
    std::thread thread_;
};

BackgroundWork::BackgroundWork(std::function<void(bool busy)> windowBusy)
    : windowBusy_(std::move(windowBusy))
{
}

BackgroundWork::~BackgroundWork()
{
    Stop();
}

bool BackgroundWork::StartPlay(Job play)
{
    const Lane& lane = lanes_[PlayLane];
    // Comment work is not cancelled for a Play: the Play waits for it to end and takes the place
    // of comment work that waited. True therefore means accepted, not yet started. A second Play
    // while one waits falls through to Start, which refuses it.
    if (!stopped_ && lane.running && lane.commentWork && !waitingPlay_) {
        waitingCommentWork_.reset();
        waitingPlay_ = std::move(play);
        return true;
    }
    if (!Start(PlayLane, std::move(play)))
        return false;
    TellWhetherTheWindowIsBusy();
    return true;
}

bool BackgroundWork::StartCommentWork(Job work)
{
    const Lane& lane = lanes_[PlayLane];
    if (stopped_ || waitingPlay_ || (lane.running && !lane.commentWork))
        return false;
    if (lane.running) {
        // One piece of comment work waits at most; a newer one replaces it.
        waitingCommentWork_ = std::move(work);
        return true;
    }
    if (!Start(PlayLane, std::move(work)))
        return false;
    // Setting this after Start is in time, because Ended is queued to this thread and cannot run
    // before this method returns.
    lanes_[PlayLane].commentWork = true;
    TellWhetherTheWindowIsBusy();
    return true;
}

// What waited for the Play's lane takes it: a Play first.
void BackgroundWork::StartWaitingOnThePlaysLane()
{
    if (std::optional<Job> play = std::exchange(waitingPlay_, std::nullopt))
        StartPlay(std::move(*play));
    else if (std::optional<Job> work = std::exchange(waitingCommentWork_, std::nullopt))
        StartCommentWork(std::move(*work));
}

void BackgroundWork::StartAccountWork(Job work)
{
    if (stopped_)
        return;
    waitingAccountWork_.push_back(std::move(work));
    if (!lanes_[AccountLane].running)
        StartWaitingAccountWork();
}

void BackgroundWork::StartWaitingAccountWork()
{
    if (waitingAccountWork_.empty())
        return;
    Job next = std::move(waitingAccountWork_.front());
    waitingAccountWork_.erase(waitingAccountWork_.begin());
    Start(AccountLane, std::move(next));
}

// Numbers count up from 1, so 0 can mean that the save was refused after Stop.
int BackgroundWork::QueueSave(Job save)
{
    if (stopped_)
        return 0;
    waitingSaves_.push_back({++lastSave_, std::move(save)});
    StartWaitingSaves();
    return lastSave_;
}

void BackgroundWork::StartWaitingSaves()
{
    for (int slot = 0; slot < SavesAtOnce && !waitingSaves_.empty(); ++slot) {
        // The job is copied, so a refused one stays in the queue. With slot 0 running and saves 5
        // and 6 waiting, slot 0 refuses 5, slot 1 takes it, and 6 waits for the next Ended.
        if (Start({Kind::Save, slot}, waitingSaves_.front().job, waitingSaves_.front().number))
            waitingSaves_.erase(waitingSaves_.begin());
    }
}

// A waiting save vanishes without running. A running one is only asked to end, and keeps its slot
// until Ended.
void BackgroundWork::CancelSave(int number)
{
    std::erase_if(waitingSaves_, [number](const WaitingSave& save) { return save.number == number; });
    for (auto& [id, lane] : lanes_)
        if (id.kind == Kind::Save && lane.running && lane.number == number && lane.job.cancel)
            lane.job.cancel();
}

bool BackgroundWork::Start(LaneId id, Job job, int number)
{
    Lane& lane = lanes_[id];
    if (stopped_ || lane.running)
        return false;
    if (!lane.worker)
        lane.worker = std::make_unique<Worker>();
    lane.running = true;
    lane.number = number;
    // The lane keeps its own copy so that cancel can be reached while the worker runs the job;
    // cancel is thus called on another thread than run.
    lane.job = job;
    lane.worker->Run([this, id, run = std::move(job.run)] {
        run();
        QMetaObject::invokeMethod(
            this, [this, id] { Ended(id); }, Qt::QueuedConnection);
    });
    return true;
}

bool BackgroundWork::Running(Kind kind) const
{
    return std::any_of(lanes_.begin(), lanes_.end(), [kind](const auto& entry) {
        const Lane& lane = entry.second;
        const Kind running
            = entry.first.kind == Kind::Play && lane.commentWork ? Kind::CommentWork : entry.first.kind;
        return lane.running && running == kind;
    });
}

int BackgroundWork::SavesRunning() const
{
    return static_cast<int>(std::count_if(lanes_.begin(), lanes_.end(),
        [](const auto& entry) { return entry.first.kind == Kind::Save && entry.second.running; }));
}

int BackgroundWork::SavesWaiting() const
{
    return static_cast<int>(waitingSaves_.size());
}

// A waiting Play or comment work needs no test here, since either waits only while the Play's lane
// is running.
bool BackgroundWork::Idle() const
{
    for (const auto& [id, lane] : lanes_)
        if (lane.running)
            return false;
    return waitingSaves_.empty() && waitingAccountWork_.empty();
}

void BackgroundWork::Ended(LaneId id)
{
    Lane& lane = lanes_[id];
    lane.running = false;
    lane.job = {};
    lane.commentWork = false;
    if (id.kind == Kind::Play) {
        StartWaitingOnThePlaysLane();
        // When a waiting Play has just taken the lane from comment work, busy stays true and the
        // window is told nothing.
        TellWhetherTheWindowIsBusy();
    }
    if (id.kind == Kind::Save)
        StartWaitingSaves();
    if (id.kind == Kind::Account)
        StartWaitingAccountWork();
    if (!Idle())
        return;
    if (waitingUntilIdle_)
        waitingUntilIdle_->quit();
    // The list is emptied before the calls, so each is made once and may itself add another
    // through CancelAll.
    for (const std::function<void()>& then : std::exchange(whenIdle_, {}))
        then();
}

void BackgroundWork::TellWhetherTheWindowIsBusy()
{
    const auto playLane = lanes_.find(PlayLane);
    const bool busy = playLane != lanes_.end() && playLane->second.running;
    if (busy == std::exchange(windowToldBusy_, busy))
        return;
    if (windowBusy_)
        windowBusy_(busy);
}

void BackgroundWork::CancelAll(std::function<void()> then)
{
    CancelRunning();
    if (Idle()) {
        then();
        return;
    }
    whenIdle_.push_back(std::move(then));
}

// The saves that wait are dropped first, so that none starts in the place of one cancelled.
void BackgroundWork::CancelRunning()
{
    waitingSaves_.clear();
    waitingPlay_.reset();
    waitingCommentWork_.reset();
    waitingAccountWork_.clear();
    for (auto& [id, lane] : lanes_)
        if (lane.running && lane.job.cancel)
            lane.job.cancel();
}

void BackgroundWork::WaitUntilIdle()
{
    if (Idle() || waitingUntilIdle_)
        return;
    QEventLoop loop;
    waitingUntilIdle_ = &loop;
    // The loop delivers the queued Ended calls, without which no lane would become free.
    loop.exec();
    waitingUntilIdle_ = nullptr;
}

// The workers' threads are joined without handling the window's events: a cancelled job asks
// nothing of the window that it waits for.
void BackgroundWork::Stop()
{
    if (stopped_)
        return;
    // Set before the cancelling, so that Start refuses new jobs from here on.
    stopped_ = true;
    CancelRunning();
    lanes_.clear();
    whenIdle_.clear();
    TellWhetherTheWindowIsBusy();
    if (waitingUntilIdle_)
        waitingUntilIdle_->quit();
}
