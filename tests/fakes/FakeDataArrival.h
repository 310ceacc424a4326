// FakeDataArrival: counts the connection's news of a received block and runs
// an optional reaction (a test takes the block there, as the window does).
#pragma once

#include <functional>

#include "platform/DataArrival.h"

class FakeDataArrival : public DataArrival {
public:
    int dataArrivedCount = 0;
    std::function<void()> onDataArrived;

    void dataArrived() override {
        ++dataArrivedCount;
        if (onDataArrived) onDataArrived();
    }
};
