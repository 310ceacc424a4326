/*
 * Implements the fake timer's start, its firing on demand, and the factory that records every
 * timer it makes.
 */
#include "FakeTimer.h"

void FakeTimer::start(int milliseconds, bool shot) {
    interval = milliseconds < 0 ? 0 : milliseconds;
    singleShot = shot;
    active_ = true;
    ++startCount;
}

bool FakeTimer::fire() {
    if (!active_) return false;
    if (singleShot) active_ = false;
    if (onTimer) {
        // Calls a copy of the handler, so it runs whole even if it replaces onTimer.
        auto handler = onTimer;
        handler();
    }
    return true;
}

std::unique_ptr<Timer> FakeTimerFactory::createTimer() {
    auto timer = std::make_unique<FakeTimer>();
    created.push_back(timer.get());
    return timer;
}
