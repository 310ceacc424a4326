#include "platform/qt/SystemClock.h"

#include <chrono>
#include <ctime>

uint32_t SystemClock::tickCount() const {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string SystemClock::shortDateLongTime() const {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%x %X", &tm);
    return buf;
}
