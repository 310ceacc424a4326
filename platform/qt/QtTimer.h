// QtTimer: Timer over QTimer. Expiry arrives from the Qt event loop of the
// thread that created the timer (the user-interface thread).
#pragma once

#include <memory>

#include "platform/Timer.h"

class QTimer;

class QtTimer final : public Timer {
public:
    // precise: expiry kept to the millisecond (display frames); otherwise
    // the toolkit may move it by a few per cent to save wake-ups.
    explicit QtTimer(bool precise = false);
    ~QtTimer() override;
    QtTimer(const QtTimer&) = delete;
    QtTimer& operator=(const QtTimer&) = delete;

    void start(int milliseconds, bool singleShot) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer* timer_;
    bool inHandler_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class QtTimerFactory final : public TimerFactory {
public:
    explicit QtTimerFactory(bool precise = false) : precise_(precise) {}
    std::unique_ptr<Timer> createTimer() override;

private:
    bool precise_;
};
