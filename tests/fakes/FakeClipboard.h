// FakeClipboard: a Clipboard that keeps its text and counts the writes.
#pragma once

#include <string>

#include "platform/Clipboard.h"

class FakeClipboard : public Clipboard {
public:
    void setText(const std::string& text) override;
    void setUnicodeText(const std::string& utf8) override;
    std::string text() const override { return content; }

    std::string content;  // the last text set, either way
    int writes = 0;
    bool unicode = false;  // the last text came as UTF-8
};
