#pragma once

#include <functional>

// The lanes on which work that outlives a click runs beside the window, so that the window's thread
// only runs the window: the Play's (which also runs the comment list's work), the saves' and the
// account's. Each lane runs one job at a time; every job can be cancelled. All of it is used on
// the window's thread.
class Lanes {
public:
    struct Job {
        // On the job's thread.
        std::function<void()> run;
        // On the window's thread, while `run` may still be under way: makes `run` end soon, and
        // what it asks of the window afterwards do nothing.
        std::function<void()> cancel;
    };

    virtual ~Lanes() = default;

    // Starts a Play unless one is running (false then, and nothing done). One asked for while
    // comment work runs starts once that work has ended.
    virtual bool StartPlay(Job play) = 0;
    // Runs work on the comment list (a page to load, a copy, an export) on the Play's thread, so
    // that it never meets a Play halfway: none while a Play runs or waits to (false then), and
    // one at a time, the latest asked for waiting its turn in the place of any before it.
    virtual bool StartCommentWork(Job work) = 0;
    // Runs work on the account (the check at start, signing in, signing out) on a lane of its
    // own, beside the Play and the saves: one at a time, the others waiting their turn in order.
    virtual void StartAccountWork(Job work) = 0;
    // Queues a save, which starts once a saves' lane is free; gives its number.
    virtual int QueueSave(Job save) = 0;
    // Cancels the save: one waiting is dropped without starting, one running is cancelled.
    virtual void CancelSave(int number) = 0;
    // Whether no job runs or waits.
    virtual bool Idle() const = 0;
    // Cancels every job, and drops the ones that wait; `then` runs on the window's thread once none
    // is running, at once when none is.
    virtual void CancelAll(std::function<void()> then) = 0;
    // Cancels every job and waits for its thread to end; nothing starts afterwards.
    virtual void Stop() = 0;
};
