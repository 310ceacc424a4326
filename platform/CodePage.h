// CodePage: the system's code pages. Host bytes stay bytes in the ANSI code
// page below the toolkit line; this interface answers what they mean: the
// OEM and ANSI code pages, the double-byte lead-byte test, and conversion
// to and from UTF-8 for drawing and the clipboard.
#pragma once

#include <cstdint>
#include <string>

class CodePage {
public:
    virtual ~CodePage() = default;

    virtual int oemCodePage() const = 0;
    virtual int ansiCodePage() const = 0;
    virtual bool isLeadByte(int codePage, uint8_t byte) const = 0;
    // Unconvertible bytes become U+FFFD (toUtf8) or "?" (fromUtf8).
    virtual std::string toUtf8(int codePage, const std::string& bytes) const = 0;
    virtual std::string fromUtf8(int codePage, const std::string& utf8) const = 0;
    // The text with its letters in capitals, as the code page spells them:
    // a letter whose capital the code page lacks stays as it is, and the
    // text keeps its length. This one knows ASCII letters only.
    virtual std::string upperCase(int codePage, const std::string& bytes) const {
        (void)codePage;
        std::string out = bytes;
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
};

// The double-byte code pages of the far-east systems.
inline bool isDoubleByteCodePage(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// The code page in which a font of the given character set shows bytes
// above 0x7F: 255 OEM (437), 0 ANSI (1252), 1 the system default (ANSI),
// 128 Shift-JIS, 129 Hangul, 134 GB2312, 136 Big5, and a few others.
inline int codePageOfCharset(int charset, int ansiCodePage = 1252) {
    switch (charset) {
    case 255: return 437;
    case 0: return 1252;
    case 1: return ansiCodePage;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Russian
    case 238: return 1250;  // Eastern Europe
    default: return 1252;
    }
}
