// FakeWindowMessages: records the messages posted to the window, in order,
// and runs an optional reaction after each.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/WindowMessages.h"

class FakeWindowMessages : public WindowMessages {
public:
    std::vector<Message> posted;
    std::function<void(Message)> onPostMessage;

    int postedCount(Message message) const {
        return static_cast<int>(std::count(posted.begin(), posted.end(), message));
    }

    void postMessage(Message message) override {
        posted.push_back(message);
        if (onPostMessage) onPostMessage(message);
    }
};
