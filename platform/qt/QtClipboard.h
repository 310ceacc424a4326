// QtClipboard: the system clipboard through QClipboard. Text arrives as
// bytes in the ANSI code page and is converted for the system.
#pragma once

#include "platform/Clipboard.h"

class CodePage;

class QtClipboard : public Clipboard {
public:
    explicit QtClipboard(const CodePage* codePage) : codePage_(codePage) {}
    void setText(const std::string& text) override;
    void setUnicodeText(const std::string& utf8) override;
    std::string text() const override;

private:
    const CodePage* codePage_;
};
