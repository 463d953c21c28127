#pragma once

#include "core/Cancellation.h"

#include <QObject>
#include <QThread>

#include <memory>
#include <type_traits>

// Carries out operations on the window's thread (the one that makes this object), in the order
// asked, also when another thread (the Play's) asks for them; the window-side ports share that
// order, since the operations posted to one thread are carried out in turn. Once cancelled, an
// operation asked from another thread touches nothing and returns at once with the empty result.
class WindowThread {
public:
    explicit WindowThread(Cancellation& cancellation)
        : cancellation_(cancellation)
    {
    }

    // Runs `operation` and gives its result; a call from another thread waits for it there.
    // `operation` holds copies of what it needs, since a cancelled caller may be gone before an
    // operation under way (a message box) returns.
    template <class Operation> auto Now(Operation operation) -> decltype(operation());
    // Runs `operation`; a call from another thread does not wait for it, but everything the caller
    // asks later is carried out after it, so that the Play's thread does not wait for the window
    // once per row.
    template <class Operation> void Later(Operation operation);

private:
    Cancellation& cancellation_;
    // What the operations asked from another thread are posted to; when it goes, those not yet
    // carried out go with it.
    QObject receiver_;
};

template <class Operation> auto WindowThread::Now(Operation operation) -> decltype(operation())
{
    using Result = decltype(operation());
    if (QThread::currentThread() == receiver_.thread())
        return operation();
    struct Call {
        std::conditional_t<std::is_void_v<Result>, bool, Result> result {};
        bool done = false;
    };
    const auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        &receiver_,
        [this, call, operation]() mutable {
            if (!cancellation_.Cancelled()) {
                if constexpr (std::is_void_v<Result>)
                    operation();
                else
                    call->result = operation();
            }
            cancellation_.Tell([&call] { call->done = true; });
        },
        Qt::QueuedConnection);
    [[maybe_unused]] const bool done = cancellation_.WaitUntil([&call] { return call->done; });
    if constexpr (!std::is_void_v<Result>)
        return done ? std::move(call->result) : Result {};
}

template <class Operation> void WindowThread::Later(Operation operation)
{
    if (QThread::currentThread() == receiver_.thread()) {
        operation();
        return;
    }
    if (cancellation_.Cancelled())
        return;
    QMetaObject::invokeMethod(
        &receiver_,
        [this, operation] {
            if (!cancellation_.Cancelled())
                operation();
        },
        Qt::QueuedConnection);
}
