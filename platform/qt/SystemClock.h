// SystemClock: Clock on std::chrono for ticks and on the system locale's
// formats for the local time.
#pragma once

#include "platform/Clock.h"

class SystemClock : public Clock {
public:
    uint32_t tickCount() const override;
    std::string localTimeText(bool withDate) const override;
};
