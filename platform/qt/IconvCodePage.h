// IconvCodePage: the code pages through iconv. The OEM and ANSI code pages
// follow the locale of the session (Japanese 932, simplified Chinese 936,
// Korean 949, traditional Chinese 950; otherwise 437 and 1252) unless
// KORVID_OEMCP / KORVID_ANSICP name them.
#pragma once

#include "platform/CodePage.h"

class IconvCodePage : public CodePage {
public:
    IconvCodePage();
    int oemCodePage() const override { return oem_; }
    int ansiCodePage() const override { return ansi_; }
    bool isLeadByte(int codePage, uint8_t byte) const override;
    std::string toUtf8(int codePage, const std::string& bytes) const override;
    std::string fromUtf8(int codePage, const std::string& utf8) const override;

private:
    int oem_ = 437;
    int ansi_ = 1252;
};
