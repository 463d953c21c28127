#pragma once

#include "platform/desktop/InputGuard.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QEventLoop;
class QWidget;

// The one owner of the work that outlives a click and runs beside the window, so that the
// window's thread only runs the window. Each kind of job has a thread of its own, kept for the
// owner's life so that what a thread keeps (script engines, converters) is made once, and runs
// one job of its kind at a time. Every job can be cancelled. Stop cancels every job and joins
// every thread; it is called before anything that a job touches goes. All of it is used on the
// window's thread.
class BackgroundWork : public QObject {
public:
    enum class Kind {
        Play,
    };

    struct Job {
        // On the job's thread.
        std::function<void()> run;
        // On the window's thread, while `run` may still be under way: makes `run` end soon, and
        // what it asks of the window afterwards do nothing.
        std::function<void()> cancel;
    };

    explicit BackgroundWork(QWidget& window);
    ~BackgroundWork() override;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Starts a Play unless one is running (false then, and nothing done). While it runs, the
    // user's input to the window is dropped.
    bool StartPlay(Job play);
    bool Running(Kind kind) const;
    bool Idle() const;

    // Cancels every job; `then` runs on the window's thread once none is running, at once when
    // none is.
    void CancelAll(std::function<void()> then);
    // Handles the window's events until no job is running.
    void WaitUntilIdle();
    // Cancels every job and waits for its thread to end; nothing starts afterwards.
    void Stop();

private:
    class Worker;
    struct Lane {
        std::unique_ptr<Worker> worker;
        Job job;
        bool running = false;
    };

    bool Start(Kind kind, Job job);
    void Ended(Kind kind);

    std::map<Kind, Lane> lanes_;
    InputGuard inputGuard_;
    std::vector<std::function<void()>> whenIdle_;
    QEventLoop* waitingUntilIdle_ = nullptr;
    bool stopped_ = false;
};
