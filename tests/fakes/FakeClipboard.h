// FakeClipboard: a Clipboard that keeps its text and counts the writes.
#pragma once

#include <string>

#include "platform/Clipboard.h"

class FakeClipboard : public Clipboard {
public:
    void setText(const std::string& text) override;
    std::string text() const override { return content; }

    std::string content;
    int writes = 0;
};
