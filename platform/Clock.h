// Clock: time as the program sees it: a millisecond tick count for
// intervals, and the local time as text for the trace logs.
#pragma once

#include <cstdint>
#include <string>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps like a 32-bit counter.
    virtual uint32_t tickCount() const = 0;
    // The local time in the system's long time format (hours, minutes and
    // seconds with the locale's separators and AM/PM designators, no time
    // zone: "3:04:05 PM"); withDate puts the date in the system's short
    // format and a blank before it ("12/13/26 3:04:05 PM").
    virtual std::string localTimeText(bool withDate) const = 0;
};
