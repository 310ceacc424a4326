#include "SoakSession.h"

#include <algorithm>

namespace vxhost {

namespace {

constexpr int kRows = 25, kColumns = 80;

// Commands garbage may hold after a lead-in: everything that stays inside
// the emulator's screen and memory. Left out: smart keyin (0x41, 0x5B),
// aux ports (0x45 to 0x4A), exeprog (0x4B), page images (0x50, it waits
// for a whole page), caps lock (0x55, 0x56), setscreensize (0x5F), macro
// definitions (0x3D, 0x3E: the burst would be recorded), flushmacros,
// setprotection (0x4D: a protected cell would refuse the check's marker) and
// setlmrsqlmode (0x57: exemacro by number would replay the session's own
// macros in whatever mode the burst left).
bool allowedInGarbage(uint8_t code) {
    if (code >= 0x20 && code <= 0x3C) return true;
    switch (code) {
    case 0x3F:
    case 0x40:
    case 0x42:
    case 0x44:
    case 0x4C:
    case 0x4E:
    case 0x4F:
    case 0x52:
    case 0x53:
    case 0x54:
    case 0x58:
    case 0x59:
    case 0x5C:
    case 0x5D: return true;
    default: return false;
    }
}

}  // namespace

std::string SoakSession::text(int length) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:-/";
    std::string out;
    for (int i = 0; i < length; ++i) out += letters[uniform(0, int(sizeof letters) - 2)];
    return out;
}

Bytes SoakSession::start() {
    cutRest_.clear();
    expected_.clear();
    received_.clear();
    return check();
}

Bytes SoakSession::randomScreen() {
    Bytes out;
    const int commands = uniform(5, 30);
    const bool macro = uniform(0, 9) == 0;
    if (macro) out += vx_.definenamedmacro("SOAK" + std::to_string(uniform(0, 9)));
    for (int i = 0; i < commands; ++i) {
        const int top = uniform(1, kRows - 1), left = uniform(1, kColumns - 1);
        const int bottom = uniform(top, kRows - 1), right = uniform(left, kColumns);
        const uint8_t tag = uint8_t(uniform(0x1A, 0x3F));
        switch (uniform(0, 13)) {
        case 0:
            out += vx_.setcurspos(uniform(1, kRows - 1), uniform(1, kColumns)) + text(uniform(1, 60));
            break;
        case 1: out += vx_.setcurspos(top, left) + vx_.colorstring(tag, tag, text(uniform(1, 40))); break;
        case 2: out += vx_.displaybox(top, left, bottom, right, tag, tag, uint8_t(uniform(0, 7))); break;
        case 3: out += vx_.winopen(top, left, bottom, right, tag, uint8_t(uniform(0, 7))); break;
        case 4: out += vx_.winclose(uniform(0, 1) == 1); break;
        case 5:
            out += vx_.setcurspos(top, left) + vx_.repeathoriz(uint8_t(uniform('!', '~')), uniform(0, 80));
            break;
        case 6:
            out += vx_.setcurspos(top, left) + vx_.repeatvert(uint8_t(uniform('!', '~')), uniform(0, 25));
            break;
        case 7: out += vx_.cleararea(top, left, bottom, right); break;
        case 8: out += vx_.setcurpage(uniform(0, 3), uniform(0, 3) == 0); break;
        case 9: out += vx_.uslclear() + vx_.uslstring(text(uniform(0, 80))); break;
        case 10: out += vx_.framearea(top, left, bottom, right, uint8_t(uniform(0, 7))); break;
        case 11: out += vx_.exemacro("SOAK" + std::to_string(uniform(0, 9))); break;
        case 12: out += vx_.pageclear(uniform(0, 3), tag); break;
        default: out += vx_.setcurspos(top, left) + vx_.colortag(tag) + text(uniform(1, 20)); break;
        }
    }
    if (macro) out += vx_.endmacro();
    return out;
}

Bytes SoakSession::garbage() {
    Bytes out;
    const int length = uniform(1, 600);
    for (int i = 0; i < length; ++i) {
        uint8_t b = uint8_t(uniform(0, 255));
        if (b == LMR_LEAD_IN || b == ITC_LEAD_IN) {
            // A lead-in: its code is one that stays inside the emulator.
            uint8_t code = uint8_t(uniform(0x20, 0x5F));
            if (!allowedInGarbage(code)) code = 0x21;
            out += char(b);
            out += char(code);
            continue;
        }
        if (b == EXTENDED) {
            // Extended commands: the protocol changes only (no locale).
            out += char(EXTENDED);
            out += char(uniform(0, 2));
            continue;
        }
        out += char(b);
    }
    // The burst may have left ITC mode on (where ESC is a lead-in, and the
    // ESC among the parameters of the next valid screen would start any
    // command) or a string open: the terminal is brought back at once.
    return out + resync();
}

Bytes SoakSession::resync() const {
    // NULs end any string a burst left open (and are no text themselves);
    // 0x14 ends a graphic string; the parameters of a command left waiting
    // take the NULs too. Then LMR mode, SQL 2.0, no windows, page 0 shown
    // and every page cleared.
    Bytes out(64, '\0');
    out += char(0x14);
    out += Bytes(16, '\0');
    out += VxWriter(VxMode::LMR).endmacro();
    out += Bytes{char(EXTENDED), 0};
    out += vx_.setlmrsqlmode(0) + vx_.winclose(true) + vx_.setcurpage(0, true) + vx_.clearallpages();
    return out;
}

Bytes SoakSession::check() {
    ++serial_;
    const int row = uniform(1, kRows - 1);
    const std::string marker = "SOAK " + std::to_string(serial_) + " " + text(uniform(1, 20));
    const int column = uniform(1, kColumns - int(marker.size()));
    Bytes out = resync() + vx_.setcurspos(row, column) + marker + vx_.readscreenline(row);
    std::string line(size_t(kColumns), ' ');
    line.replace(size_t(column - 1), marker.size(), marker);
    expected_ = Bytes(1, char(LMR_LEAD_IN)) + line + Bytes(1, char(REPLY_END));
    received_.clear();
    waited_ = 0;
    return out;
}

Bytes SoakSession::tick() {
    Bytes out;
    if (!cutRest_.empty()) {
        out.swap(cutRest_);
    } else if (!expected_.empty()) {
        if (++waited_ < kCheckTicks) return out;
        ++stats_.checksFailed;
        lastFailure_ = "no read-back reply within " + std::to_string(kCheckTicks) + " ticks";
        expected_.clear();
        out = check();
    } else {
        const int choice = uniform(0, 99);
        if (choice < 50) {
            ++stats_.screens;
            out = randomScreen();
        } else if (choice < 65) {
            ++stats_.garbage;
            out = garbage();
        } else if (choice < 85) {
            ++stats_.cuts;
            Bytes screen = randomScreen();
            const size_t cut = size_t(uniform(1, int(screen.size()) - 1));
            cutRest_ = screen.substr(cut);
            out = screen.substr(0, cut);
        } else {
            out = check();
        }
    }
    stats_.bytesSent += long(out.size());
    return out;
}

void SoakSession::receive(const Bytes& data) {
    if (expected_.empty()) return;
    received_ += data;
    if (received_.find(expected_) != Bytes::npos) {
        ++stats_.checksPassed;
        expected_.clear();
        received_.clear();
        if (uniform(0, 19) == 0) {
            dropRequested_ = true;
            ++stats_.drops;
        }
        return;
    }
    // Replies of the garbage's own commands come first; keep the tail only.
    if (received_.size() > 65536) received_.erase(0, received_.size() - expected_.size());
}

bool SoakSession::takeDropRequest() {
    const bool drop = dropRequested_;
    dropRequested_ = false;
    return drop;
}

}  // namespace vxhost
