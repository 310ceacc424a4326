// VxWriter: builds VX+ host commands as the bytes a host puts on the line.
// A command is the mode's lead-in (0xFC in LMR mode, ESC in ITC mode), a
// code byte and binary parameters: rows and columns 1-based, pages 0 to 3
// (255 the current page), strings ending with NUL. Extended commands start
// with 0x1E in both modes. Also the reverse of the host byte escape that the
// terminal applies to the data of its replies, and the table of command names
// that scripts use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "TelnetServer.h"

namespace vxhost {

enum class VxMode { LMR, ITC };

constexpr uint8_t LMR_LEAD_IN = 0xFC;
constexpr uint8_t ITC_LEAD_IN = 0x1B;
constexpr uint8_t EXTENDED = 0x1E;
constexpr uint8_t REPLY_END = 0x14;
constexpr uint8_t ACK_DONE = 0xF0;
constexpr uint8_t ACK_REFUSED = 0xF1;

uint8_t leadIn(VxMode mode);
// The byte that starts an escape inside reply data: 0xFB in LMR mode, 0x1E in ITC mode.
uint8_t escapeByte(VxMode mode);

// Undoes the host byte escape of reply data (without lead-in and 0x14).
Bytes unescapeReply(const Bytes& data, VxMode mode);
// Applies it: what a terminal would send for these value bytes.
Bytes escapeReply(const Bytes& values, VxMode mode);

class VxWriter {
public:
    explicit VxWriter(VxMode mode = VxMode::LMR) : mode_(mode) {}
    VxMode mode() const { return mode_; }
    void setMode(VxMode mode) { mode_ = mode; }

    // Lead-in and code, then the parameter bytes as given.
    Bytes command(uint8_t code, const Bytes& params = {}) const;

    Bytes setcurpage(int page, bool visible) const;
    Bytes setcurspos(int row, int column) const;
    Bytes retncurspos() const;
    Bytes togglecursor(bool on) const;
    Bytes pageclear(int page, uint8_t tag) const;
    Bytes clearallpages() const;
    Bytes cleararea(int top, int left, int bottom, int right) const;
    Bytes displaybox(int top, int left, int bottom, int right, uint8_t tag, uint8_t endTag,
                     uint8_t style) const;
    Bytes winopen(int top, int left, int bottom, int right, uint8_t tag, uint8_t style) const;
    Bytes winclose(bool all) const;
    Bytes framearea(int top, int left, int bottom, int right, uint8_t style) const;
    Bytes repeathoriz(uint8_t ch, int count) const;
    Bytes repeatvert(uint8_t ch, int count) const;
    Bytes colorstring(uint8_t tag, uint8_t closingTag, const std::string& text) const;
    Bytes colortag(uint8_t tag) const;
    Bytes readscreenline(int row) const;
    Bytes readscreenpage(int page) const;
    Bytes uslclear() const;
    Bytes uslcurspos(int column) const;
    Bytes uslstring(const std::string& text) const;
    Bytes uslcolorstring(uint8_t tag, uint8_t closingTag, const std::string& text) const;
    Bytes exemacro(const std::string& name) const;  // SQL 2.0 mode: by name
    Bytes exemacro(int number) const;               // SQL 2.5 mode: by number
    Bytes definemacro() const;
    Bytes definenamedmacro(const std::string& name) const;
    Bytes endmacro() const;
    Bytes flushmacros() const;
    Bytes rtnterm() const;
    Bytes setlmrsqlmode(int mode) const;
    Bytes graphicstring(const Bytes& graphics) const;  // 0x14 is appended
    // A smart keyin field: the attribute mask is 24 bits, sent high byte first.
    Bytes smartkeyin(int row, int column, int length, uint32_t attributes, int seconds,
                     const std::string& mask) const;
    Bytes fkeymask(uint32_t mask) const;

    static Bytes oldprotocol();
    static Bytes newprotocol();
    static Bytes defprotocol();
    static Bytes rtnprotocol();

private:
    static char byte(int value) { return char(uint8_t(value)); }
    static Bytes area(int top, int left, int bottom, int right);
    VxMode mode_;
};

// A command name used by scripts, matched without regard to case: the code
// after the lead-in, or the sub-code of an extended command.
struct VxCommandName {
    uint8_t code;
    bool extended;
};
std::optional<VxCommandName> findCommandName(const std::string& name);

}  // namespace vxhost
