// FakeWindowControl: records the window state asked for, in order, as
// "minimize", "restore", "front" and "hide".
#pragma once

#include <string>
#include <vector>

#include "platform/WindowControl.h"

class FakeWindowControl : public WindowControl {
public:
    std::vector<std::string> windowCalls;

    void minimizeWindow() override { windowCalls.push_back("minimize"); }
    void restoreWindow() override { windowCalls.push_back("restore"); }
    void bringToFront() override { windowCalls.push_back("front"); }
    void hideWindow() override { windowCalls.push_back("hide"); }
};
