// QtClipboard: the system clipboard through QClipboard. Text arrives as
// bytes in the ANSI code page and is converted for the system. The
// selection is QClipboard's Selection mode, where the platform has one.
#pragma once

#include "platform/Clipboard.h"

class CodePage;

class QtClipboard : public Clipboard {
public:
    explicit QtClipboard(const CodePage* codePage) : codePage_(codePage) {}
    void setText(const std::string& text) override;
    void setUnicodeText(const std::string& utf8) override;
    std::string text() const override;
    bool supportsSelection() const override;
    void setSelectionText(const std::string& utf8) override;
    std::string selectionText() const override;

private:
    const CodePage* codePage_;
};
