#include "platform/qt/IconvCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string iconvName(int codePage) {
    return "CP" + std::to_string(codePage);
}

int envInt(const char* name, int def) {
    const char* v = std::getenv(name);
    if (!v || !*v) return def;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    return (end && *end == 0 && n > 0) ? static_cast<int>(n) : def;
}

// Converts with iconv; a byte sequence that does not convert is replaced
// by `bad` and conversion goes on after one input byte.
std::string convert(const std::string& from, const std::string& to, const std::string& in,
                    const std::string& bad) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Unknown code page: pass ASCII, replace the rest.
        std::string out;
        for (unsigned char c : in) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : bad;
        return out;
    }
    std::string out;
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated sequence): skip one character
            // (a whole UTF-8 sequence, or one byte of a code page).
            size_t skip = 1;
            if (from == "UTF-8") {
                auto lead = static_cast<unsigned char>(*src);
                skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                if (skip > srcLeft) skip = srcLeft;
            }
            out += bad;
            src += skip;
            srcLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

IconvCodePage::IconvCodePage() {
    const char* lang = std::getenv("LC_ALL");
    if (!lang || !*lang) lang = std::getenv("LC_CTYPE");
    if (!lang || !*lang) lang = std::getenv("LANG");
    std::string l = lang ? lang : "";
    if (l.rfind("ja", 0) == 0) oem_ = ansi_ = 932;
    else if (l.rfind("zh_TW", 0) == 0 || l.rfind("zh_HK", 0) == 0) oem_ = ansi_ = 950;
    else if (l.rfind("zh", 0) == 0) oem_ = ansi_ = 936;
    else if (l.rfind("ko", 0) == 0) oem_ = ansi_ = 949;
    oem_ = envInt("KORVID_OEMCP", oem_);
    ansi_ = envInt("KORVID_ANSICP", ansi_);
}

bool IconvCodePage::isLeadByte(int codePage, uint8_t b) const {
    switch (codePage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
    }
}

std::string IconvCodePage::toUtf8(int codePage, const std::string& bytes) const {
    return convert(iconvName(codePage), "UTF-8", bytes, "\xEF\xBF\xBD");
}

std::string IconvCodePage::fromUtf8(int codePage, const std::string& utf8) const {
    return convert("UTF-8", iconvName(codePage), utf8, "?");
}
