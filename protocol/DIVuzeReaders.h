// The parameter readers of TDIVuze, and the interpreter loop's test for a
// command whose end has not arrived, inline: every command goes through
// them, a few bytes at a time, so a call each would cost as much as the
// reading. Included only by the engine's own files.
#pragma once

#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "protocol/DIVuze.h"

inline bool TDIVuze::readByte(uint8_t& b) { return cmd_->getch(b); }

inline bool TDIVuze::readPage(int& page) {
    uint8_t b;
    if (!readByte(b)) return false;
    page = (b <= 3 || b == 255) ? b : 3;
    return true;
}

inline int TDIVuze::clampRow(uint8_t value) const {
    int v = value;
    if (v > globals.rows && v != 255) v = globals.rows - 1;
    if (v != 0 && v != 255) --v;
    return v;
}

inline int TDIVuze::clampColumn(uint8_t value) const {
    int v = value;
    if (v > globals.columns && v != 255) v = globals.columns - 1;
    if (v != 0 && v != 255) --v;
    return v;
}

inline bool TDIVuze::readRow(int& row) {
    uint8_t b;
    if (!readByte(b)) return false;
    row = clampRow(b);
    return true;
}

inline bool TDIVuze::readColumn(int& column) {
    uint8_t b;
    if (!readByte(b)) return false;
    column = clampColumn(b);
    return true;
}

inline bool TDIVuze::readArea(Area& area) {
    return readRow(area.top) && readColumn(area.left) && readRow(area.bottom) && readColumn(area.right);
}

inline bool TDIVuze::readString(std::string_view& text, size_t limit) {
    int32_t n = 0;
    const char* s = cmd_->str(n);
    if (!s) return false;
    const size_t length = static_cast<size_t>(n);
    text = std::string_view(s, length < limit ? length : limit);
    return true;
}

inline bool TDIVuze::terminatorMissing(TCmdBuffer& cmd, uint8_t b) {
    if (b != leadIn() || cmd.remaining() < 1) return false;
    const uint8_t code = *cmd.curptr();
    if (code == 0x59) return terminatorMissingAfter(cmd, cmd.readPosition() + 1);
    if (code == 0x50) return terminatorMissingAfter(cmd, cmd.readPosition() + 2);
    return false;
}
