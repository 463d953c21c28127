#include "platform/desktop/BackgroundWork.h"

#include <QEventLoop>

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
            if (!job_)
                return;
            const std::function<void()> job = std::move(job_);
            job_ = nullptr;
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

BackgroundWork::BackgroundWork(QWidget& window)
    : inputGuard_(window)
{
}

BackgroundWork::~BackgroundWork()
{
    Stop();
}

bool BackgroundWork::StartPlay(Job play)
{
    if (!Start(Kind::Play, std::move(play)))
        return false;
    inputGuard_.SetOn(true);
    return true;
}

bool BackgroundWork::Start(Kind kind, Job job)
{
    Lane& lane = lanes_[kind];
    if (stopped_ || lane.running)
        return false;
    if (!lane.worker)
        lane.worker = std::make_unique<Worker>();
    lane.running = true;
    lane.job = job;
    lane.worker->Run([this, kind, run = std::move(job.run)] {
        run();
        QMetaObject::invokeMethod(this, [this, kind] { Ended(kind); }, Qt::QueuedConnection);
    });
    return true;
}

bool BackgroundWork::Running(Kind kind) const
{
    const auto lane = lanes_.find(kind);
    return lane != lanes_.end() && lane->second.running;
}

bool BackgroundWork::Idle() const
{
    for (const auto& [kind, lane] : lanes_)
        if (lane.running)
            return false;
    return true;
}

void BackgroundWork::Ended(Kind kind)
{
    Lane& lane = lanes_[kind];
    lane.running = false;
    lane.job = {};
    if (kind == Kind::Play)
        inputGuard_.SetOn(false);
    if (!Idle())
        return;
    if (waitingUntilIdle_)
        waitingUntilIdle_->quit();
    for (const std::function<void()>& then : std::exchange(whenIdle_, {}))
        then();
}

void BackgroundWork::CancelAll(std::function<void()> then)
{
    if (Idle()) {
        then();
        return;
    }
    whenIdle_.push_back(std::move(then));
    for (auto& [kind, lane] : lanes_)
        if (lane.running && lane.job.cancel)
            lane.job.cancel();
}

void BackgroundWork::WaitUntilIdle()
{
    if (Idle() || waitingUntilIdle_)
        return;
    QEventLoop loop;
    waitingUntilIdle_ = &loop;
    loop.exec();
    waitingUntilIdle_ = nullptr;
}

// The workers' threads are joined without handling the window's events: a cancelled job asks
// nothing of the window that it waits for.
void BackgroundWork::Stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    for (auto& [kind, lane] : lanes_)
        if (lane.running && lane.job.cancel)
            lane.job.cancel();
    lanes_.clear();
    whenIdle_.clear();
    inputGuard_.SetOn(false);
    if (waitingUntilIdle_)
        waitingUntilIdle_->quit();
}
