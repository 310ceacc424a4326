// FakeClock: a clock whose time the test sets.
#pragma once

#include "platform/Clock.h"

class FakeClock : public Clock {
public:
    uint32_t tickCount() const override { return now; }
    std::string localTimeText(bool withDate) const override { return withDate ? date + " " + time : time; }

    uint32_t now = 0;  // the tick count
    std::string date = "12/13/26";
    std::string time = "3:04:05 PM";
};
