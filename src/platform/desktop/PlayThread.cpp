/*
 * A worker thread sleeps in Serve until Start hands it a job or the destructor stops it; the job's
 * end travels back as a queued call on the context's thread. One mutex guards the job and both
 * flags. The event filter further down is separate: it swallows input to one window while switched
 * on.
 */
#include "platform/desktop/PlayThread.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

PlayThread::PlayThread()
    : thread_([this] { Serve(); })
{
}

PlayThread::~PlayThread()
{
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool PlayThread::Start(std::function<void()> play, QObject* context, std::function<void()> finished)
{
    {
        const std::lock_guard guard(lock_);
        if (running_)
            return false;
        // Set here and cleared in the queued call, so a Play counts as running until the context's
        // thread has handled its end. It is cleared before finished(), which may therefore start
        // the next Play.
        running_ = true;
        job_ = [this, play = std::move(play), context, finished = std::move(finished)] {
            play();
            QMetaObject::invokeMethod(
                context,
                [this, finished] {
                    {
                        const std::lock_guard done(lock_);
                        running_ = false;
                    }
                    finished();
                },
                Qt::QueuedConnection);
        };
    }
    wake_.notify_one();
    return true;
}

bool PlayThread::Running() const
{
    const std::lock_guard guard(lock_);
    return running_;
}

void PlayThread::Serve()
{
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || job_; });
        if (stopping_)
            return;
        // A moved-from function may still test as filled, so job_ is emptied by hand or the wait
        // could pass again. The lock is released for the run, so that Start and Running can answer
        // meanwhile.
        const std::function<void()> job = std::move(job_);
        job_ = nullptr;
        guard.unlock();
        job();
        guard.lock();
    }
}

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
    }
}

} // namespace

InputGuard::InputGuard(QWidget& window)
    : window_(window)
{
    qApp->installEventFilter(this);
}

void InputGuard::SetOn(bool on)
{
    on_ = on;
}

bool InputGuard::eventFilter(QObject* receiver, QEvent* event)
{
    if (!on_ || !IsUserInput(event->type()) || !receiver->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    // True swallows the event. isAncestorOf stops at window borders, so a dialog whose parent is
    // this window still gets its input.
    return widget == &window_ || window_.isAncestorOf(widget);
}
