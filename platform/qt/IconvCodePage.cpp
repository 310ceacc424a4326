/*
 * Converts text between code pages and UTF-8 through iconv, chooses the OEM and ANSI code pages
 * from the locale variables or the KORVID_OEMCP and KORVID_ANSICP overrides, and upper-cases
 * bytes. A single-byte code page is upper-cased through a 256-entry table built once per code
 * page, by sending each high byte through toUtf8, Qt's toUpper and fromUtf8, and cached in a map
 * guarded by a mutex. A double-byte code page skips the table and changes only ASCII letters
 * outside lead-byte pairs.
 */
#include "platform/qt/IconvCodePage.h"

#include <iconv.h>

#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Code page 932 becomes "CP932", the name handed to iconv_open.
std::string iconvName(int codePage) { return "CP" + std::to_string(codePage); }

// Gives def when the variable is unset or empty, is not wholly decimal, or is not positive: "437x"
// and "0" both give def.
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
    // iconv_open reports a pair it cannot convert as (iconv_t)-1.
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
        // iconv moves src and dst forward and lowers both counts, so whatever converted before a
        // stop is appended on the next line.
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means the buffer filled up, so conversion resumes from where src stopped.
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated sequence): skip one character
            // (a whole UTF-8 sequence, or one byte of a code page).
            size_t skip = 1;
            if (from == "UTF-8") {
                auto lead = static_cast<unsigned char>(*src);
                // The lead byte gives the sequence length: 0xE3 gives 3 and 0xC3 gives 2. The cap
                // keeps a truncated sequence at the end from stepping past the input.
                skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                if (skip > srcLeft) skip = srcLeft;
            }
            out += bad;
            src += skip;
            srcLeft -= skip;
            // Resets the shift state so the bytes after the skip convert from a clean start.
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
    // rfind(x, 0) == 0 is a prefix test, so "ja_JP.UTF-8" gives 932. zh_TW and zh_HK are tested
    // before plain zh.
    if (l.rfind("ja", 0) == 0)
        oem_ = ansi_ = 932;
    else if (l.rfind("zh_TW", 0) == 0 || l.rfind("zh_HK", 0) == 0)
        oem_ = ansi_ = 950;
    else if (l.rfind("zh", 0) == 0)
        oem_ = ansi_ = 936;
    else if (l.rfind("ko", 0) == 0)
        oem_ = ansi_ = 949;
    // The overrides win over the locale's choice.
    oem_ = envInt("KORVID_OEMCP", oem_);
    ansi_ = envInt("KORVID_ANSICP", ansi_);
}

bool IconvCodePage::isLeadByte(int codePage, uint8_t b) const {
    switch (codePage) {
    // Shift-JIS lead bytes. In every other code page not listed here, no byte starts a pair.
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

const IconvCodePage::CaseTable& IconvCodePage::upperTable(int codePage) const {
    std::lock_guard<std::mutex> lock(tablesGuard_);
    auto found = upperTables_.find(codePage);
    if (found != upperTables_.end()) return found->second;
    CaseTable table;
    for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    // Starts from identity, with a through z already mapped to their capitals.
    for (int b = 'a'; b <= 'z'; ++b) table[static_cast<size_t>(b)] = static_cast<uint8_t>(b - 'a' + 'A');
    for (int b = 0x80; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const QString letter = QString::fromStdString(toUtf8(codePage, one));
        // Skips a byte that decodes to anything other than one UTF-16 unit, or to the replacement
        // character.
        if (letter.size() != 1 || letter.at(0) == QChar::ReplacementCharacter) continue;
        const QString capital = letter.toUpper();
        if (capital == letter || capital.size() != 1) continue;
        const std::string back = fromUtf8(codePage, capital.toStdString());
        // A result of "?" means the capital has no byte in this code page, so the byte stays as it
        // is.
        if (back.size() == 1 && back != "?") table[static_cast<size_t>(b)] = static_cast<uint8_t>(back[0]);
    }
    // The reference stays valid after the lock is released, because a std::map never moves its
    // elements.
    return upperTables_.emplace(codePage, table).first->second;
}

std::string IconvCodePage::upperCase(int codePage, const std::string& bytes) const {
    std::string out = bytes;
    if (isDoubleByteCodePage(codePage)) {
        for (size_t i = 0; i < out.size(); ++i) {
            const auto b = static_cast<uint8_t>(out[i]);
            // The trail byte after a lead byte is stepped over, even when it is an ASCII letter.
            if (isLeadByte(codePage, b))
                ++i;  // the pair stays as it is
            else if (b >= 'a' && b <= 'z')
                out[i] = static_cast<char>(b - 'a' + 'A');
        }
        return out;
    }
    const CaseTable& table = upperTable(codePage);
    for (char& c : out) c = static_cast<char>(table[static_cast<uint8_t>(c)]);
    return out;
}
