// Clock: time as the program sees it: a millisecond tick count for
// intervals, and the local date and time as text for the trace log.
#pragma once

#include <cstdint>
#include <string>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps like a 32-bit counter.
    virtual uint32_t tickCount() const = 0;
    // The local date in the short form and the time in the long form,
    // separated by a space ("12/12/2026 15:41:45").
    virtual std::string shortDateLongTime() const = 0;
};
