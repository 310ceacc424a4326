// SystemClock: Clock on std::chrono and the C library's local time.
#pragma once

#include "platform/Clock.h"

class SystemClock : public Clock {
public:
    uint32_t tickCount() const override;
    std::string shortDateLongTime() const override;
};
