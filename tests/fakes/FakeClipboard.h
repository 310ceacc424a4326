// FakeClipboard: a Clipboard that keeps its text and counts the writes; with
// hasSelection it also keeps a selection apart from the clipboard, as X11
// does.
#pragma once

#include <string>

#include "platform/Clipboard.h"

class FakeClipboard : public Clipboard {
public:
    void setText(const std::string& text) override;
    void setUnicodeText(const std::string& utf8) override;
    std::string text() const override { return content; }
    bool supportsSelection() const override { return hasSelection; }
    void setSelectionText(const std::string& utf8) override;
    std::string selectionText() const override { return hasSelection ? selection : std::string(); }

    std::string content;  // the last text set, either way
    int writes = 0;
    bool unicode = false;  // the last text came as UTF-8

    bool hasSelection = false;
    std::string selection;  // the last selection set
    int selectionWrites = 0;
};
