// A double-byte code page for tests: Shift-JIS style lead bytes 0x81 to
// 0x9F, text passed through unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "platform/CodePage.h"

class LeadByteCodePage : public CodePage {
public:
    int oemCodePage() const override { return 932; }
    int ansiCodePage() const override { return 932; }
    bool isLeadByte(int, uint8_t b) const override { return b >= 0x81 && b <= 0x9F; }
    std::string toUtf8(int, const std::string& bytes) const override { return bytes; }
    std::string fromUtf8(int, const std::string& utf8) const override { return utf8; }
};
