#pragma once

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QWidget;

// Runs the Play on a thread of its own, one at a time, so that the window's thread only runs the
// window while the Play waits on the network or reads its answers. The thread lives as long as
// this object, so that what it keeps per thread (script engines, converters) is made once.
class PlayThread {
public:
    PlayThread();
    ~PlayThread();
    PlayThread(const PlayThread&) = delete;
    PlayThread& operator=(const PlayThread&) = delete;

    // Runs `play` on the thread, then `finished` on the thread of `context`; false, and nothing
    // done, while a Play is still running.
    bool Start(std::function<void()> play, QObject* context, std::function<void()> finished);
    bool Running() const;

private:
    void Serve();

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// While it is on, the user's input to `window` (clicks, keys, the wheel, drops) is dropped, so
// that nothing the user does acts on the window while a Play fills it. Windows of their own, the
// Play's message boxes among them, take input as always; the window still paints and can be
// closed.
class InputGuard : public QObject {
public:
    explicit InputGuard(QWidget& window);
    void SetOn(bool on);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QWidget& window_;
    bool on_ = false;
};
