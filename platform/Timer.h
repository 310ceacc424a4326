// Timer: a one-shot or periodic timer whose expiry arrives as a
// notification on the user-interface thread, from its event loop. Standard
// C++ only; the toolkit implements it below platform/qt/, the tests with a
// fake that the test fires by hand.
//
// Getting timers: code below the toolkit line is given a TimerFactory at
// construction and creates (and owns) its timers through it.
#pragma once

#include <functional>
#include <memory>

class Timer {
public:
    virtual ~Timer() = default;

    // Raised when the timer expires. The handler may restart, stop or
    // destroy the timer.
    std::function<void()> onTimer;

    // Starts (or restarts) the timer: it expires after milliseconds, once
    // when singleShot, otherwise every milliseconds until stop(). Negative
    // intervals count as 0.
    virtual void start(int milliseconds, bool singleShot) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    // A new timer, stopped.
    virtual std::unique_ptr<Timer> createTimer() = 0;
};
