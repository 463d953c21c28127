#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// While it lives, SIGTERM and SIGINT (a logout, Ctrl+C in the terminal) call `close` on the
// window's thread instead of ending the process at once, so that the program ends as a close
// of its window ends it. Only one lives at a time.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void()> close);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void Arrived();

    std::function<void()> close_;
    QSocketNotifier* notifier_ = nullptr;
};
