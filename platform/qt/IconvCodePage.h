// IconvCodePage: the code pages through iconv. The OEM and ANSI code pages
// follow the locale of the session (Japanese 932, simplified Chinese 936,
// Korean 949, traditional Chinese 950; otherwise 437 and 1252) unless
// KORVID_OEMCP / KORVID_ANSICP name them.
#pragma once

#include <array>
#include <map>
#include <mutex>

#include "platform/CodePage.h"

class IconvCodePage : public CodePage {
public:
    IconvCodePage();
    int oemCodePage() const override { return oem_; }
    int ansiCodePage() const override { return ansi_; }
    bool isLeadByte(int codePage, uint8_t byte) const override;
    std::string toUtf8(int codePage, const std::string& bytes) const override;
    std::string fromUtf8(int codePage, const std::string& utf8) const override;
    // Letters of a single-byte code page through Unicode's capitals; in a
    // double-byte code page only ASCII letters outside a character pair.
    std::string upperCase(int codePage, const std::string& bytes) const override;

private:
    using CaseTable = std::array<uint8_t, 256>;
    const CaseTable& upperTable(int codePage) const;

    mutable std::mutex tablesGuard_;
    mutable std::map<int, CaseTable> upperTables_;
    int oem_ = 437;
    int ansi_ = 1252;
};
