#include "DemoSession.h"

#include <cstdio>
#include <iterator>
#include <string_view>

namespace vxhost {

namespace {

// Colour tags: background in the high nibble, foreground in the low one.
constexpr uint8_t kScreen = 0x17;      // light grey on dark blue
constexpr uint8_t kTitle = 0x3F;       // white on dark cyan
constexpr uint8_t kMenu = 0x70;        // black on light grey
constexpr uint8_t kMenuTitle = 0x71;   // dark blue on light grey
constexpr uint8_t kHotKey = 0x74;      // dark red on light grey
constexpr uint8_t kHelp = 0x1F;        // white on dark blue
constexpr uint8_t kHelpKey = 0x1E;     // yellow on dark blue
constexpr uint8_t kStatus = 0x30;      // black on dark cyan
constexpr uint8_t kPage2 = 0x07;       // light grey on black
constexpr uint8_t kPage2Title = 0x5F;  // white on dark magenta

constexpr int kStatusWidth = 78;  // text between the two tags of the 80-column status line
// The clock, the terminal type and the check come first: an event has 43
// columns or so after them, and is written to fit.

std::string padded(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    s.append(width - s.size(), ' ');
    return s;
}

// A message for room columns: one ending in a quoted text that does not
// fit has that text cut, with "..." where it was cut; an escape (\x1B,
// \") is kept whole or left out. Any other message stays as it is.
std::string fitted(const std::string& message, size_t room) {
    const size_t open = message.find('"');
    if (message.size() <= room || open == std::string::npos || open + 1 == message.size() ||
        message.back() != '"')
        return message;
    const std::string_view quoted(message.data() + open + 1, message.size() - open - 2);
    const std::string cut = "...\"";
    if (open + 1 + cut.size() > room) return message;
    const size_t keep = room - open - 1 - cut.size();
    size_t kept = 0;
    while (kept < quoted.size()) {
        const size_t length = quoted[kept] != '\\'                                  ? 1
                              : kept + 1 < quoted.size() && quoted[kept + 1] == 'x' ? 4
                                                                                    : 2;
        if (kept + length > keep) break;
        kept += length;
    }
    return message.substr(0, open + 1) + std::string(quoted.substr(0, kept)) + cut;
}

std::string hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

struct MenuItem {
    char key;
    const char* text;
};
constexpr MenuItem kMenuItems[] = {
    {'1', "Second page: colours, graphics"},
    {'2', "Help window over the menu"},
    {'3', "Read the screen back, check it"},
    {'4', "Redraw the menu from its macro"},
    {'5', "Trip through ITC mode and back"},
    {'6', "Order entry: fields kept locally"},
    {'7', "Print a report on aux port 0"},
    {'8', "Ask to start a program (xclock)"},
    {'Q', "Drop the line"},
};

const char* const kHelpLines[] = {
    "This screen comes from vxhost, a VX+ host on loopback.",
    "",
    "1  page 2: the 256 colour tags and line graphics",
    "2  this window, opened over the menu; any key closes it",
    "3  the host reads its screen back and checks every line",
    "4  redraw the menu by replaying the macro MAINMENU",
    "5  switch to ITC mode (ESC lead-in), check, back to LMR",
    "6  an order form: the terminal edits each field itself",
    "7  print a two-page report on aux port 0 ([Aux] Name0)",
    "8  ask Korvid to start xclock: Korvid asks you first",
    "Q  the host drops the line",
    "",
    "The status line shows the time, the terminal type the",
    "terminal announced, the last check and the last event.",
};

// The help window's frame rows: room for the title, the lines and the hint.
constexpr int kHelpBottom = 22;
constexpr int kHelpTop = kHelpBottom - 1 - int(std::size(kHelpLines)) - 4;
static_assert(kHelpTop >= 1, "the help window's lines fit the screen");

}  // namespace

DemoSession::DemoSession() = default;

Bytes DemoSession::text(int row, int column, const std::string& s, bool check) {
    if (check && recordChecks_) checks_.push_back({row, column, s});
    return vx_.setcurspos(row, column) + s;
}

Bytes DemoSession::colorText(int row, int column, uint8_t tag, uint8_t closing, const std::string& s,
                             bool check) {
    // The tag takes the first cell; the text starts in the next one.
    if (check && recordChecks_) checks_.push_back({row, column + 1, s});
    return vx_.setcurspos(row, column) + vx_.colorstring(tag, closing, s);
}

Bytes DemoSession::start(const std::string& terminalType) {
    started_ = true;
    terminalType_ = terminalType.empty() ? "unknown" : terminalType;
    // Whatever an earlier session left behind: LMR mode, SQL 2.0 mode (macros
    // by name, acknowledged). Then try the recorded menu first.
    Bytes out = VxWriter::oldprotocol() + vx_.setlmrsqlmode(0);
    message_ = "terminal type " + terminalType_;
    out += drawMenu();
    return out;
}

Bytes DemoSession::menuLayout() {
    Bytes out = vx_.setcurpage(0, true) + vx_.pageclear(0, kScreen);
    // The closing tag keeps the bar's colour to the last column; the next
    // row's own tag (from the page clear) ends it.
    out += colorText(1, 1, kTitle, kTitle, padded("  Korvid VX+ demo host", 78), true);
    out += vx_.displaybox(4, 18, 17, 62, kMenu, kScreen, 7);  // shadow, double frame
    out += colorText(5, 31, kMenuTitle, kMenu, "M A I N   M E N U", true);
    int row = 7;
    for (const auto& item : kMenuItems) {
        out += colorText(row, 24, kHotKey, kMenu, std::string(1, item.key), true);
        out += text(row, 28, item.text, true);
        ++row;
    }
    out += text(kPromptRow, 24, "Your choice:", true);
    out += text(19, 5, "Press a key from the menu. The line at the bottom is the host's", true);
    out += text(20, 5, "status line: the time, your terminal type, checks and events.", true);
    return out;
}

Bytes DemoSession::drawMenu() {
    // Always the macro first: the terminal may hold it from an earlier
    // session; when it does not, the reply says so and the menu is drawn
    // and recorded then.
    view_ = View::Menu;
    expected_.push_back({true, 0, VxMode::LMR, Purpose::MenuMacro});
    return vx_.exemacro(kMenuMacro);
}

Bytes DemoSession::afterMenu() {
    Bytes out = vx_.setcurspos(kPromptRow, kPromptColumn) + vx_.togglecursor(true);
    out += statusLine();
    out += readBack();
    return out;
}

Bytes DemoSession::secondPage() {
    view_ = View::SecondPage;
    Bytes out;
    if (!secondPageDrawn_) {
        secondPageDrawn_ = true;
        // Drawn on page 1 out of sight, then shown whole.
        out += vx_.setcurpage(1, false) + vx_.pageclear(1, kPage2);
        out += colorText(1, 1, kPage2Title, kPage2Title,
                         padded("  Page 2: colour tags (background, foreground) and line graphics", 77),
                         false);
        for (int background = 0; background < 16; ++background) {
            out += vx_.setcurspos(3 + background, 3);
            for (int foreground = 0; foreground < 16; ++foreground) {
                const unsigned tag = unsigned(background << 4 | foreground);
                out += vx_.colortag(uint8_t(tag)) + hex2(tag);
            }
            out += vx_.colortag(kPage2);
        }
        out += vx_.framearea(3, 54, 9, 78, 2);
        out += text(5, 57, "framearea, style 2", false);
        out += text(7, 57, "box lines of set 2", false);
        out += vx_.setcurspos(11, 54) + vx_.repeathoriz(0xC4, 25);
        out += text(13, 54, "Shades:", false);
        out += vx_.setcurspos(13, 62) + vx_.graphicstring(Bytes(4, char(0xB0)) + Bytes(4, char(0xB1)) +
                                                          Bytes(4, char(0xB2)) + Bytes(4, char(0xDB)));
        out += text(15, 54, "Half blocks:", false);
        // One cell apart: side by side the halves join into other shapes.
        for (int half = 0; half < 4; ++half)
            out += vx_.setcurspos(15, 67 + 2 * half) + vx_.graphicstring(Bytes(1, char(0xDC + half)));
        out += text(22, 3, "Press any key to return to the main menu.", false);
    }
    out += vx_.setcurpage(1, true) + vx_.setcurspos(22, 45);
    out += setMessage("second page shown");
    return out;
}

Bytes DemoSession::helpWindow() {
    view_ = View::Help;
    Bytes out = vx_.winopen(kHelpTop, 8, kHelpBottom, 72, kHelp, 5);  // frame set 0 with a shadow
    expected_.push_back({true, 0, VxMode::LMR, Purpose::HelpWindow});
    // Inside the frame: the title, a blank row, the lines, a blank row and
    // the closing hint on the last row.
    out += colorText(kHelpTop + 1, 35, kHelpKey, kHelp, " H E L P ", false);
    int row = kHelpTop + 3;
    for (const char* line : kHelpLines) out += text(row++, 11, line, false);
    out += text(kHelpBottom - 1, 20, "Press any key to close this window.", false);
    out += vx_.setcurspos(kHelpBottom - 1, 56);
    return out;
}

Bytes DemoSession::readBack() {
    if (checksPending_ > 0) return {};
    checkFailures_.clear();
    rowsChecked_ = 0;
    Bytes out;
    int lastRow = -1;
    for (const auto& check : checks_) {
        if (check.row == lastRow) continue;
        lastRow = check.row;
        ++rowsChecked_;
        out += vx_.readscreenline(check.row);
        expected_.push_back({false, leadIn(vx_.mode()), vx_.mode(), Purpose::CheckLine, check.row});
        ++checksPending_;
    }
    out += vx_.retncurspos();
    expected_.push_back({false, leadIn(vx_.mode()), vx_.mode(), Purpose::CheckCursor});
    ++checksPending_;
    return out;
}

Bytes DemoSession::itcTrip() {
    if (itcPending_ > 0) return {};
    itcFailures_.clear();
    Bytes out = VxWriter::newprotocol() + VxWriter::rtnprotocol();
    expected_.push_back({false, EXTENDED, VxMode::ITC, Purpose::ItcMode, 1});
    vx_.setMode(VxMode::ITC);
    const std::string line = "ITC mode: this line came with ESC commands.";
    out += vx_.setcurspos(23, 5) + vx_.colorstring(kScreen, kScreen, line);
    out += vx_.readscreenline(23);
    expected_.push_back({false, ITC_LEAD_IN, VxMode::ITC, Purpose::ItcLine, 23});
    vx_.setMode(VxMode::LMR);
    out += VxWriter::oldprotocol() + VxWriter::rtnprotocol();
    expected_.push_back({false, EXTENDED, VxMode::LMR, Purpose::LmrMode, 0});
    out += vx_.setcurspos(kPromptRow, kPromptColumn);
    itcPending_ = 3;
    return out;
}

// A short line-printer report as a host writes it to an aux port: each
// line starts with its carriage control ("1" new page, " " next line, "0"
// one blank line first), runs of a character (0x08, character, count) and
// of blanks (0x09, count) come compressed.
Bytes DemoSession::reportData() const {
    const std::string date = clock_;
    Bytes r;
    auto line = [&r](char control, const Bytes& text) { r += Bytes(1, control) + text + "\r"; };
    const Bytes dashes = Bytes{0x08, '-', 60};
    line('1', "REPORT DATE " + date + Bytes{0x09, 20} + "KORVID DEMO HOST    PAGE 1");
    line(' ', dashes);
    line(' ', "ITEM" + Bytes{0x09, 30} + "QUANTITY" + Bytes{0x09, 10} + "PRICE");
    line(' ', dashes);
    line(' ', "WIDGETS" + Bytes{0x09, 27} + "12" + Bytes{0x09, 16} + "3.50");
    line(' ', "GADGETS" + Bytes{0x09, 28} + "4" + Bytes{0x09, 15} + "12.00");
    line('0', "TOTAL" + Bytes{0x09, 29} + "16" + Bytes{0x09, 15} + "90.00");
    line('1', "REPORT DATE " + date + Bytes{0x09, 20} + "KORVID DEMO HOST    PAGE 2");
    line(' ', Bytes{0x08, '*', 40});
    line(' ', "END OF REPORT");
    r += "1";  // the last page advance
    return r;
}

Bytes DemoSession::printReport() {
    if (printPending_ > 0) return {};
    const Bytes data = reportData();
    Bytes out = vx_.command(0x45, Bytes{0, 0, 0, 1, 4} + "DEMO");  // configauxport: open port 0
    expected_.push_back({true, 0, VxMode::LMR, Purpose::PrintOpen});
    out += vx_.command(0x48, Bytes{0, char(data.size() >> 8), char(data.size() & 0xFF)}) + data;
    expected_.push_back({false, leadIn(vx_.mode()), vx_.mode(), Purpose::PrintWrite});
    out += vx_.command(0x45, Bytes{0, char(0xFF), char(0xFF), 1, char(0xFF)});  // close: print it
    // Closing waits for the operator's print dialog and the preview.
    Expected close{true, 0, VxMode::LMR, Purpose::PrintClose};
    close.ticksLeft = 600;
    expected_.push_back(close);
    printPending_ = 3;
    return out + setMessage("printing a report on aux port 0");
}

// A harmless program; Korvid asks its operator before it starts it, unless
// [exeprog] of Korvid.ini says otherwise.
Bytes DemoSession::startProgram() {
    if (programPending_) return {};
    Bytes out = vx_.command(0x4B, Bytes("xclock -digital") + Bytes(1, '\0'));  // exeprog
    Expected answer{true, 0, VxMode::LMR, Purpose::Program};
    answer.ticksLeft = 24 * 3600;  // the operator takes the time it takes
    expected_.push_back(answer);
    programPending_ = true;
    return out + setMessage("asked Korvid to start xclock -digital");
}

Bytes DemoSession::statusLine() {
    // 78 characters: " 15:42:07 DIVUZE  check OK  | menu replayed from macro MAINMENU (2)"
    std::string text = " " + clock_ + " " + terminalType_ + "  " + checkResult_;
    if (!message_.empty()) {
        text += "  | ";
        const size_t width = static_cast<size_t>(kStatusWidth);
        text += fitted(message_, width > text.size() ? width - text.size() : 0);
    }
    status_ = padded(text, kStatusWidth);
    return vx_.uslclear() + vx_.uslcurspos(1) + vx_.uslcolorstring(kStatus, kStatus, status_);
}

Bytes DemoSession::setMessage(const std::string& text) {
    message_ = text;
    return statusLine();
}

Bytes DemoSession::tick(const std::string& clock) {
    clock_ = clock;
    if (!started_) return {};
    Bytes out;
    while (!expected_.empty() && --expected_.front().ticksLeft <= 0) {
        const Expected gone = expected_.front();
        expected_.pop_front();
        collecting_ = false;
        collected_.clear();
        out += expire(gone);
    }
    return out + statusLine();
}

Bytes DemoSession::expire(const Expected& expected) {
    switch (expected.purpose) {
    case Purpose::MenuMacro:
        // No answer to the macro: draw the menu plainly.
        recordChecks_ = checks_.empty();
        {
            Bytes out = menuLayout();
            recordChecks_ = false;
            message_ = "no reply to exemacro: plain menu";
            return out + afterMenu();
        }
    case Purpose::HelpWindow: message_ = "no reply to winopen"; return {};
    case Purpose::Field: return {};
    case Purpose::PrintOpen:
    case Purpose::PrintWrite:
    case Purpose::PrintClose:
        --printPending_;
        message_ = "no reply from aux port 0";
        return {};
    case Purpose::Program:
        programPending_ = false;
        message_ = "no reply to exeprog";
        return {};
    case Purpose::CheckLine:
    case Purpose::CheckCursor:
        checkFailures_.push_back("no reply");
        if (--checksPending_ == 0) finishCheck();
        return {};
    case Purpose::ItcMode:
    case Purpose::ItcLine:
    case Purpose::LmrMode:
        itcFailures_.push_back("no reply");
        if (--itcPending_ == 0) message_ = "ITC trip FAILED: no reply";
        return {};
    }
    return {};
}

Bytes DemoSession::receive(const Bytes& data) {
    Bytes out;
    for (char ch : data) {
        const uint8_t b = uint8_t(ch);
        if (collecting_) {
            if (b == REPLY_END) {
                collecting_ = false;
                const Expected expected = expected_.front();
                expected_.pop_front();
                out += reply(expected, collected_);
                collected_.clear();
            } else {
                collected_.push_back(ch);
            }
            continue;
        }
        if (!expected_.empty()) {
            const Expected& front = expected_.front();
            const bool starts = front.ack ? (b == ACK_DONE || b == ACK_REFUSED || b == 0xF3)
                                          : b == front.lead;
            if (starts) {
                collecting_ = true;
                // An acknowledgement's first byte is its whole content.
                collected_ = front.ack ? Bytes(1, ch) : Bytes();
                continue;
            }
        }
        if (started_) out += key(b);
    }
    return out;
}

Bytes DemoSession::reply(const Expected& expected, const Bytes& raw) {
    switch (expected.purpose) {
    case Purpose::MenuMacro: {
        if (!raw.empty() && uint8_t(raw[0]) == ACK_DONE) {
            ++macroReplays_;
            message_ = "menu replayed from macro " + std::string(kMenuMacro) + " (" +
                       std::to_string(macroReplays_) + ")";
            if (checks_.empty()) {
                // Only the layout's check list is wanted; its bytes are not sent.
                recordChecks_ = true;
                (void)menuLayout();
                recordChecks_ = false;
            }
            return afterMenu();
        }
        // Not held by the terminal: draw the menu once while recording it.
        checks_.clear();
        recordChecks_ = true;
        Bytes out = vx_.definenamedmacro(kMenuMacro) + menuLayout() + vx_.endmacro();
        recordChecks_ = false;
        message_ = "menu drawn and recorded as macro " + std::string(kMenuMacro);
        return out + afterMenu();
    }
    case Purpose::HelpWindow:
        return setMessage(!raw.empty() && uint8_t(raw[0]) == ACK_DONE ? "help window opened"
                                                                      : "help window refused");
    case Purpose::Field: return fieldReply(raw);
    case Purpose::PrintOpen:
        --printPending_;
        if (raw.empty() || uint8_t(raw[0]) != ACK_DONE)
            return setMessage("no aux port 0: see Korvid.ini [Aux] Name0");
        return {};
    case Purpose::PrintWrite: {
        --printPending_;
        const Bytes values = unescapeReply(raw, expected.mode);
        if (values.size() < 3) return setMessage("aux write: short reply");
        const int count = (uint8_t(values[1]) << 8) | uint8_t(values[2]);
        return setMessage(uint8_t(values[0]) == 0xF5
                              ? "aux write cancelled by the operator"
                              : "report of " + std::to_string(count) + " bytes written to aux port 0");
    }
    case Purpose::Program:
        programPending_ = false;
        // Started or refused, the reply is the same: Korvid's status bar
        // tells the operator which.
        return setMessage(!raw.empty() && uint8_t(raw[0]) == ACK_DONE
                              ? "exeprog answered: see Korvid's status bar"
                              : "exeprog: Korvid cannot start xclock");
    case Purpose::PrintClose:
        --printPending_;
        return setMessage(!raw.empty() && uint8_t(raw[0]) == ACK_DONE
                              ? "report closed: printed as Korvid.ini says"
                              : "aux port 0 could not be closed");
    case Purpose::CheckLine: {
        const Bytes line = unescapeReply(raw, expected.mode);
        for (const auto& check : checks_) {
            if (check.row != expected.row) continue;
            const size_t at = size_t(check.column - 1);
            const Bytes got = line.size() >= at ? line.substr(at, check.text.size()) : Bytes();
            if (got != check.text)
                checkFailures_.push_back("row " + std::to_string(check.row) + " col " +
                                         std::to_string(check.column) + " reads \"" + printable(got) + "\"");
        }
        if (--checksPending_ == 0) finishCheck();
        return checksPending_ == 0 ? statusLine() : Bytes();
    }
    case Purpose::CheckCursor: {
        const Bytes cursor = raw.empty() ? Bytes()
                                         : raw.substr(0, 1) + unescapeReply(raw.substr(1), expected.mode);
        const Bytes wanted = {0, char(kPromptRow), char(kPromptColumn)};
        if (view_ == View::Menu && cursor != wanted)
            checkFailures_.push_back("cursor reads \"" + printable(cursor) + "\"");
        if (--checksPending_ == 0) finishCheck();
        return checksPending_ == 0 ? statusLine() : Bytes();
    }
    case Purpose::ItcMode:
    case Purpose::LmrMode: {
        const Bytes wanted(1, char(expected.row));
        if (raw != wanted)
            itcFailures_.push_back(std::string(expected.purpose == Purpose::ItcMode ? "ITC" : "LMR") +
                                   " mode reads \"" + printable(raw) + "\"");
        break;
    }
    case Purpose::ItcLine: {
        const Bytes line = unescapeReply(raw, VxMode::ITC);
        const std::string wanted = "ITC mode: this line came with ESC commands.";
        if (line.substr(5, wanted.size()) != wanted)
            itcFailures_.push_back("ITC line reads \"" + printable(line.substr(5, wanted.size())) + "\"");
        break;
    }
    }
    if (--itcPending_ == 0) {
        return setMessage(itcFailures_.empty() ? "ITC trip OK, back in LMR mode"
                                               : "ITC trip FAILED: " + itcFailures_.front());
    }
    return {};
}

void DemoSession::finishCheck() {
    if (checkFailures_.empty()) {
        checkResult_ = "check OK";
        // The result was OK before too: when the operator asked, say that
        // this read-back is over and what it covered.
        if (reportReadBack_)
            message_ = "screen read back: " + std::to_string(rowsChecked_) + " rows, cursor, as drawn";
    } else {
        checkResult_ = "check FAILED";
        message_ = checkFailures_.front();
    }
    reportReadBack_ = false;
}

Bytes DemoSession::key(uint8_t ch) {
    switch (view_) {
    case View::SecondPage:
        view_ = View::Menu;
        return vx_.setcurpage(0, true) + vx_.setcurspos(kPromptRow, kPromptColumn) +
               setMessage("back on the main menu");
    case View::Help:
        view_ = View::Menu;
        return vx_.winclose(false) + vx_.setcurspos(kPromptRow, kPromptColumn) +
               setMessage("help window closed");
    case View::Order:
        // A field is open: the terminal sends its reply, not keys.
        return {};
    case View::OrderDone:
        view_ = View::Menu;
        return vx_.setcurpage(0, true) + vx_.setcurspos(kPromptRow, kPromptColumn) + vx_.togglecursor(true) +
               setMessage("back on the main menu");
    case View::Menu: break;
    }
    switch (ch) {
    case '1': return secondPage();
    case '2': return helpWindow();
    case '3': reportReadBack_ = true; return readBack() + setMessage("reading the screen back");
    case '4': return drawMenu();
    case '5': return itcTrip();
    case '6': return orderForm();
    case '7': return printReport();
    case '8': return startProgram();
    case 'q':
    case 'Q': wantsClose_ = true; return setMessage("dropping the line. Goodbye.");
    case '\r':
    case '\n': return {};
    default: {
        const std::string shown = ch >= 0x20 && ch < 0x7F ? std::string(1, char(ch)) : "?";
        return setMessage("key '" + shown + "' (0x" + hex2(ch) + ") is not in the menu");
    }
    }
}

}  // namespace vxhost
