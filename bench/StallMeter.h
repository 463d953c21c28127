#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

// How long the window's thread stalls: a 1 ms timer on its event loop, from the meter's making,
// and the longest stretch the thread went between two of its ticks, in milliseconds. `eachTick`
// runs after each tick is measured, for what a probe watches meanwhile. Only the window's own
// event loop counts true: QTest's waits sleep between their rounds, and those would count as
// stalls.
class StallMeter {
public:
    explicit StallMeter(std::function<void()> eachTick = {})
        : eachTick_(std::move(eachTick))
    {
        ticks_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks_, &QTimer::timeout, [this] {
            CountTheStretchUnderWay();
            sinceTick_.restart();
            if (eachTick_)
                eachTick_();
        });
        sinceTick_.start();
        ticks_.start(1);
    }
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;

    // Counts the stretch since the last tick as well, as when the measured work has just ended.
    void CountTheStretchUnderWay() { longest_ = std::max(longest_, sinceTick_.nsecsElapsed() / 1e6); }

    double Longest() const { return longest_; }

private:
    std::function<void()> eachTick_;
    QTimer ticks_;
    QElapsedTimer sinceTick_;
    double longest_ = 0;
};
