/*
 * Builds VX+ host commands as byte strings for the current mode. Each builder packs its arguments
 * into parameter bytes through byte(), which keeps only the low 8 bits, and command() puts the
 * mode's lead-in and the code in front. The extended protocol commands are static two-byte pairs
 * that do not depend on the mode. unescapeReply() and escapeReply() convert reply data between
 * value bytes and line bytes, using the mode's escape byte. findCommandName() looks script names
 * up in commandNames without regard to case.
 */
#include "VxCommands.h"

#include <cctype>

namespace vxhost {

uint8_t leadIn(VxMode mode) { return mode == VxMode::LMR ? LMR_LEAD_IN : ITC_LEAD_IN; }

uint8_t escapeByte(VxMode mode) { return mode == VxMode::LMR ? 0xFB : 0x1E; }

// In LMR mode the escape byte followed by '0' stands for 0x14, and any other following byte drops
// by 0x30 modulo 256. For example, FB 2C gives 0x2C - 0x30 = 0xFC. In ITC mode only the '0' form
// gives 0x14.
Bytes unescapeReply(const Bytes& data, VxMode mode) {
    const char esc = char(escapeByte(mode));
    Bytes out;
    for (size_t i = 0; i < data.size(); ++i) {
        // An escape byte at the very end of the data has nothing after it, so it is kept as a
        // plain byte.
        if (data[i] != esc || i + 1 >= data.size()) {
            out.push_back(data[i]);
            continue;
        }
        // The pre-increment consumes the byte after the escape, so the loop continues past the
        // pair.
        const uint8_t code = uint8_t(data[++i]);
        if (code == '0')
            out.push_back(char(REPLY_END));
        else if (mode == VxMode::LMR)
            out.push_back(char(uint8_t(code - 0x30)));
        else
            out.push_back(esc);  // the byte after it is consumed
    }
    return out;
}

Bytes escapeReply(const Bytes& values, VxMode mode) {
    const char esc = char(escapeByte(mode));
    Bytes out;
    for (char ch : values) {
        const uint8_t b = uint8_t(ch);
        // 0x14 would end the reply, so it always goes out as the escape byte followed by '0'.
        if (b == REPLY_END) {
            out.push_back(esc);
            out.push_back('0');
        } else if (mode == VxMode::LMR && b >= 0xF0) {
            out.push_back(esc);
            out.push_back(char(uint8_t(b + 0x30)));
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// The parameters are appended unchanged, so any escaping or NUL ending is the caller's job.
Bytes VxWriter::command(uint8_t code, const Bytes& params) const {
    Bytes out;
    out.push_back(char(leadIn(mode_)));
    out.push_back(char(code));
    out += params;
    return out;
}

// The four bytes go in the order top, left, bottom, right, each cut to 8 bits, so 300 becomes 44.
Bytes VxWriter::area(int top, int left, int bottom, int right) {
    return {byte(top), byte(left), byte(bottom), byte(right)};
}

// The parameters are row, column, length, three attribute bytes, seconds, the mask, then a NUL.
// For example, attributes 0x123456 give 12 34 56, and any bits above 24 are dropped.
Bytes VxWriter::smartkeyin(int row, int column, int length, uint32_t attributes, int seconds,
                           const std::string& mask) const {
    Bytes params = {byte(row),
                    byte(column),
                    byte(length),
                    byte(int(attributes >> 16)),
                    byte(int(attributes >> 8)),
                    byte(int(attributes)),
                    byte(seconds)};
    params += mask;
    params.push_back('\0');
    return command(0x41, params);
}

// The mask is sent high byte first, so 0x80000001 becomes 80 00 00 01.
Bytes VxWriter::fkeymask(uint32_t mask) const {
    return command(0x44,
                   {byte(int(mask >> 24)), byte(int(mask >> 16)), byte(int(mask >> 8)), byte(int(mask))});
}

Bytes VxWriter::setcurpage(int page, bool visible) const {
    return command(0x20, {byte(page), byte(visible ? 1 : 0)});
}
Bytes VxWriter::setcurspos(int row, int column) const { return command(0x21, {byte(row), byte(column)}); }
Bytes VxWriter::retncurspos() const { return command(0x22); }
Bytes VxWriter::togglecursor(bool on) const { return command(0x23, {byte(on ? 1 : 0)}); }
Bytes VxWriter::pageclear(int page, uint8_t tag) const { return command(0x24, {byte(page), char(tag)}); }
Bytes VxWriter::clearallpages() const { return command(0x25); }
Bytes VxWriter::cleararea(int top, int left, int bottom, int right) const {
    return command(0x26, area(top, left, bottom, right));
}
Bytes VxWriter::displaybox(int top, int left, int bottom, int right, uint8_t tag, uint8_t endTag,
                           uint8_t style) const {
    // After the area come the start tag, the end tag and the style.
    return command(0x2B, area(top, left, bottom, right) + Bytes{char(tag), char(endTag), char(style)});
}
Bytes VxWriter::winopen(int top, int left, int bottom, int right, uint8_t tag, uint8_t style) const {
    return command(0x2C, area(top, left, bottom, right) + Bytes{char(tag), char(style)});
}
Bytes VxWriter::winclose(bool all) const { return command(0x2D, {byte(all ? 1 : 0)}); }
Bytes VxWriter::framearea(int top, int left, int bottom, int right, uint8_t style) const {
    // The style is followed by four bytes the terminal does not use and a 0.
    return command(0x2E, area(top, left, bottom, right) + Bytes{char(style), 0, 0, 0, 0, 0});
}
Bytes VxWriter::repeathoriz(uint8_t ch, int count) const { return command(0x31, {char(ch), byte(count)}); }
Bytes VxWriter::repeatvert(uint8_t ch, int count) const { return command(0x32, {char(ch), byte(count)}); }
Bytes VxWriter::colorstring(uint8_t tag, uint8_t closingTag, const std::string& text) const {
    // Text is copied unchanged and ends with NUL, so a NUL inside it would end the string early.
    return command(0x33, Bytes{char(tag), char(closingTag)} + text + Bytes(1, '\0'));
}
Bytes VxWriter::colortag(uint8_t tag) const { return command(0x35, {char(tag)}); }
Bytes VxWriter::readscreenline(int row) const { return command(0x36, {byte(row)}); }
Bytes VxWriter::readscreenpage(int page) const { return command(0x37, {byte(page)}); }
Bytes VxWriter::uslclear() const { return command(0x38); }
Bytes VxWriter::uslcurspos(int column) const { return command(0x39, {byte(column)}); }
Bytes VxWriter::uslstring(const std::string& text) const { return command(0x3A, text + Bytes(1, '\0')); }
Bytes VxWriter::uslcolorstring(uint8_t tag, uint8_t closingTag, const std::string& text) const {
    return command(0x3B, Bytes{char(tag), char(closingTag)} + text + Bytes(1, '\0'));
}
Bytes VxWriter::exemacro(const std::string& name) const { return command(0x3C, name + Bytes(1, '\0')); }
// The number version sends a single byte, so macro numbers wrap modulo 256.
Bytes VxWriter::exemacro(int number) const { return command(0x3C, {byte(number)}); }
Bytes VxWriter::definemacro() const { return command(0x3D); }
Bytes VxWriter::definenamedmacro(const std::string& name) const {
    return command(0x3E, name + Bytes(1, '\0'));
}
Bytes VxWriter::endmacro() const { return command(0x3F); }
Bytes VxWriter::flushmacros() const { return command(0x51); }
Bytes VxWriter::rtnterm() const { return command(0x40); }
Bytes VxWriter::setlmrsqlmode(int mode) const { return command(0x57, {byte(mode)}); }
Bytes VxWriter::graphicstring(const Bytes& graphics) const {
    // Graphics data ends with 0x14, not with NUL.
    return command(0x59, graphics + Bytes(1, char(REPLY_END)));
}

// Extended commands have no lead-in: the byte is 0x1E followed by the sub-code, the same in both
// modes.
Bytes VxWriter::oldprotocol() { return {char(EXTENDED), 0}; }
Bytes VxWriter::newprotocol() { return {char(EXTENDED), 1}; }
Bytes VxWriter::defprotocol() { return {char(EXTENDED), 2}; }
Bytes VxWriter::rtnprotocol() { return {char(EXTENDED), 4}; }

namespace {
// code holds the byte after the lead-in, or the sub-code after 0x1E when extended is true.
struct NamedCode {
    const char* name;
    uint8_t code;
    bool extended;
};
// The table also lists codes that have no builder here, such as addline (0x29).
constexpr NamedCode commandNames[] = {
    {"setcurpage", 0x20, false},
    {"setcurspos", 0x21, false},
    {"retncurspos", 0x22, false},
    {"togglecursor", 0x23, false},
    {"pageclear", 0x24, false},
    {"clearallpages", 0x25, false},
    {"cleararea", 0x26, false},
    {"clearforwardpageunprot", 0x27, false},
    {"clearforwardlineunprot", 0x28, false},
    {"addline", 0x29, false},
    {"delline", 0x2A, false},
    {"displaybox", 0x2B, false},
    {"winopen", 0x2C, false},
    {"winclose", 0x2D, false},
    {"framearea", 0x2E, false},
    {"scrolldown", 0x2F, false},
    {"scrollup", 0x30, false},
    {"repeathoriz", 0x31, false},
    {"repeatvert", 0x32, false},
    {"colorstring", 0x33, false},
    {"sethalfintensity", 0x34, false},
    {"colortag", 0x35, false},
    {"readscreenline", 0x36, false},
    {"readscreenpage", 0x37, false},
    {"uslclear", 0x38, false},
    {"uslcurspos", 0x39, false},
    {"uslstring", 0x3A, false},
    {"uslcolorstring", 0x3B, false},
    {"exemacro", 0x3C, false},
    {"definemacro", 0x3D, false},
    {"definenamedmacro", 0x3E, false},
    {"endmacro", 0x3F, false},
    {"rtnterm", 0x40, false},
    {"smartkeyin", 0x41, false},
    {"uslcolortag", 0x42, false},
    {"fkeymask", 0x44, false},
    {"configauxport", 0x45, false},
    {"sendauxnames", 0x46, false},
    {"readauxport", 0x47, false},
    {"writeauxport", 0x48, false},
    {"auxkeyin", 0x49, false},
    {"resetaux", 0x4A, false},
    {"exeprog", 0x4B, false},
    {"keystretch", 0x4C, false},
    {"setprotection", 0x4D, false},
    {"clearpageunprot", 0x4E, false},
    {"sendpageimage", 0x4F, false},
    {"recvpageimage", 0x50, false},
    {"flushmacros", 0x51, false},
    {"f2ftimerstart", 0x52, false},
    {"f2ftimerstop", 0x53, false},
    {"f2fdumptimes", 0x54, false},
    {"capslockon", 0x55, false},
    {"capslockoff", 0x56, false},
    {"setlmrsqlmode", 0x57, false},
    {"getauxstatus", 0x58, false},
    {"graphicstring", 0x59, false},
    {"extendedKeyin", 0x5B, false},
    {"returnLocale", 0x5C, false},
    {"nameValue", 0x5D, false},
    {"securitytimeout", 0x5E, false},
    {"setscreensize", 0x5F, false},
    {"oldprotocol", 0, true},
    {"newprotocol", 1, true},
    {"defprotocol", 2, true},
    {"rtnprotocol", 4, true},
    {"setlocale", 8, true},
};
}  // namespace

// The table is scanned in order and the first name that matches is returned; an unknown name gives
// nullopt.
std::optional<VxCommandName> findCommandName(const std::string& name) {
    // Letters are compared ignoring case, and both strings must end at the same point. So
    // "SetCursPos" matches, but "setcur" does not match "setcurpage".
    const auto same = [](const std::string& a, const char* b) {
        size_t i = 0;
        for (; i < a.size() && b[i]; ++i) {
            if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
        }
        return i == a.size() && !b[i];
    };
    for (const auto& entry : commandNames) {
        if (same(name, entry.name)) return VxCommandName{entry.code, entry.extended};
    }
    return std::nullopt;
}

}  // namespace vxhost
