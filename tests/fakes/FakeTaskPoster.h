// FakeTaskPoster: keeps posted tasks when acceptTasks is set (else refuses
// them) and runs them when the test says, as the event loop would, in order.
#pragma once

#include <deque>
#include <functional>
#include <utility>

#include "platform/TaskPoster.h"

class FakeTaskPoster : public TaskPoster {
public:
    bool acceptTasks = false;
    std::deque<std::function<void()>> tasks;

    bool postTask(std::function<void()> task) override {
        if (!acceptTasks) return false;
        tasks.push_back(std::move(task));
        return true;
    }
    // Runs the tasks posted, those they post included; returns how many.
    int runTasks() {
        int n = 0;
        while (!tasks.empty()) {
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            task();
            ++n;
        }
        return n;
    }
};
