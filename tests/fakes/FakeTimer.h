// FakeTimer: a Timer that never expires by itself; the test fires it.
// Records how it was started.
#pragma once

#include <memory>
#include <vector>

#include "platform/Timer.h"

class FakeTimer : public Timer {
public:
    ~FakeTimer() override { *alive = false; }

    void start(int milliseconds, bool singleShot) override;
    void stop() override {
        active_ = false;
        ++stopCount;
    }
    bool isActive() const override { return active_; }

    // Expires now if running: a single-shot timer stops first. False when
    // the timer was not running (nothing happens then).
    bool fire();

    int interval = 0;         // of the last start
    bool singleShot = false;  // of the last start
    int startCount = 0;
    int stopCount = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

private:
    bool active_ = false;
};

// Makes FakeTimers and keeps a pointer to each, in order of creation.
class FakeTimerFactory : public TimerFactory {
public:
    std::unique_ptr<Timer> createTimer() override;
    std::vector<FakeTimer*> created;
};
