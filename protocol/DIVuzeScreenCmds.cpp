// TDIVuze: the VX+ screen and window commands. Each reads all of its
// parameters first (INCOMPLETE, with nothing changed, when one has not
// arrived), then traces its name, acts on the Zizede screen model and
// replies.
#include <cstring>

#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "platform/WindowMessages.h"
#include "protocol/DIVuze.h"
#include "protocol/DIVuzeReaders.h"
#include "screen/EScreen.h"

namespace {
// A flag byte counts as set only when it is exactly 1; 2, 255 or any other nonzero value reads as
// off.
constexpr bool on(uint8_t flag) { return flag == 1; }
}  // namespace

// readPage turns any page byte above 3, except 255, into 3. Here 255 is then replaced by the page
// currently shown, so the second byte's visibility setting applies to that page.
uint8_t TDIVuze::setcurpage() {
    int page;
    uint8_t visible;
    if (!readPage(page) || !readByte(visible)) return INCOMPLETE;
    trace(5, "TDIVuze::setcurpage ");
    if (page == 255) page = escreen_->getCurrentPage();
    escreen_->setpage(page, on(visible) ? 1 : 0);
    tracef(6, "page set to %d", page);
    return DONE;
}

// Row and column bytes arrive 1-based and leave clampRow/clampColumn 0-based, with 0 and 255
// passed through. With 25 rows, byte 1 gives row 0, byte 25 gives 24, and byte 30 is first cut to
// 24 and then decremented to 23. Note that moveCursor and showCursorPosition take the column
// first.
uint8_t TDIVuze::setcurspos() {
    int row, column;
    if (!readRow(row) || !readColumn(column)) return INCOMPLETE;
    trace(5, "TDIVuze::setcurspos ");
    escreen_->moveCursor(column, row);
    globals.cursorColumn = column;
    globals.cursorRow = row;
    // Moving the cursor also zeroes the key-in field length held in globals, after the new
    // position has been stored there.
    globals.keyinFieldLength = 0;
    tracef(6, "cursor position set to %d,%d", row, column);
    globals.showCursorPosition(column, row);
    return DONE;
}

// Takes no parameters, so it can never be INCOMPLETE. When the host takes no replies it returns
// before reply_ is touched. Otherwise the reply is the lead-in byte followed by whatever
// cursorReport appends.
uint8_t TDIVuze::retncurspos() {
    trace(5, "TDIVuze::retncurspos ");
    if (!hostTakesReplies()) return DONE;  // the host reads nothing: nothing built
    reply_.clear();
    reply_.push_back(globals.replyLeadIn);
    escreen_->cursorReport(reply_);
    sendReplyBuffer();
    return DONE;
}

uint8_t TDIVuze::togglecursor() {
    uint8_t flag;
    if (!readByte(flag)) return INCOMPLETE;
    trace(5, "TDIVuze::togglecursor ");
    escreen_->toggleCursor(on(flag) ? 1 : 0);
    trace(6, on(flag) ? "cursor toggled on" : "cursor toggled off");
    return DONE;
}

// The tag byte goes to clearPageColor unchanged; only the page passes through readPage's clamp.
uint8_t TDIVuze::pageclear() {
    int page;
    uint8_t tag;
    if (!readPage(page) || !readByte(tag)) return INCOMPLETE;
    trace(5, "TDIVuze::pageclear ");
    escreen_->clearPageColor(page, tag);
    return DONE;
}

uint8_t TDIVuze::clearallpages() {
    trace(5, "TDIVuze::clearallpages");
    escreen_->clearallpages();
    return DONE;
}

// The area is read as top, left, bottom, right, each clamped like a single row or column, so a 255
// reaches cleararea as 255.
uint8_t TDIVuze::cleararea() {
    Area a;
    if (!readArea(a)) return INCOMPLETE;
    trace(5, "TDIVuze::cleararea ");
    escreen_->cleararea(a.top, a.left, a.bottom, a.right);
    return DONE;
}

uint8_t TDIVuze::clearforwardpageunprot() {
    trace(5, "TDIVuze::clearforwardpageunprot ");
    escreen_->clearforwardpage();
    return DONE;
}

uint8_t TDIVuze::clearforwardlineunprot() {
    trace(5, "TDIVuze::clearforwardlineunprot ");
    escreen_->clearforwardline();
    return DONE;
}

uint8_t TDIVuze::addline() {
    int row;
    if (!readRow(row)) return INCOMPLETE;
    trace(5, "TDIVuze::addline ");
    escreen_->addLine(row);
    tracef(6, "line added at %d", row);
    return DONE;
}

uint8_t TDIVuze::delline() {
    int row;
    if (!readRow(row)) return INCOMPLETE;
    trace(5, "TDIVuze::delline ");
    escreen_->delLine(row);
    tracef(6, "line deleted at %d", row);
    return DONE;
}

// Style bit value 4 selects Box's last argument. The low two bits, when nonzero, add a frame one
// column inside each side in frame style (style & 3) - 1; for example, style 6 draws a box with
// flag 1 and a frame of style 1.
uint8_t TDIVuze::displaybox() {
    Area a;
    uint8_t tag, endTag, style;
    if (!readArea(a) || !readByte(tag) || !readByte(endTag) || !readByte(style)) return INCOMPLETE;
    trace(5, "TDIVuze::displaybox ");
    escreen_->Box(a.top, a.left, a.bottom, a.right, tag, endTag, (style & 4) ? 1 : 0);
    if ((style & 3) != 0) escreen_->frameArea(a.top, a.left + 1, a.bottom, a.right - 1, (style & 3) - 1);
    return DONE;
}

// The 0xF0 acknowledgement is sent only while sqlMode_ is 0; otherwise the window opens silently.
uint8_t TDIVuze::winopen() {
    Area a;
    uint8_t tag, style;
    if (!readArea(a) || !readByte(tag) || !readByte(style)) return INCOMPLETE;
    trace(5, "TDIVuze::winopen ");
    escreen_->openWin(a.top, a.left, a.bottom, a.right, tag, style);
    trace(6, "window opened");
    if (sqlMode_ == 0) acknowledge(0xF0);
    return DONE;
}

uint8_t TDIVuze::winclose() {
    uint8_t flag;
    if (!readByte(flag)) return INCOMPLETE;
    trace(5, "TDIVuze::winclose ");
    escreen_->closeWin(on(flag) ? 1 : 0);
    trace(6, on(flag) ? "all windows closed" : "last window closed");
    return DONE;
}

// The command is nine parameter bytes: the area, a style, four bytes that are read and discarded,
// and a closing byte. All of them must have arrived before anything is traced or drawn.
uint8_t TDIVuze::framearea() {
    Area a;
    uint8_t style, unused, last;
    if (!readArea(a) || !readByte(style)) return INCOMPLETE;
    for (int i = 0; i < 4; ++i)
        if (!readByte(unused)) return INCOMPLETE;
    if (!readByte(last)) return INCOMPLETE;
    trace(5, "TDIVuze::framearea ");
    if (last != 0) {
        // A frame command not closed by its 0 byte is consumed and ignored.
        tracef(2, "TDIVuze::framearea - last byte 0x%2.2X is not 0, command ignored", last);
        return DONE;
    }
    // Unlike displaybox, the low two style bits are passed as they stand, not less one.
    escreen_->frameArea(a.top, a.left, a.bottom, a.right, style & 3);
    trace(6, "area framed");
    return DONE;
}

// The count byte is passed unchanged, within the clamped area; scrollup below reads the same
// layout.
uint8_t TDIVuze::scrolldown() {
    Area a;
    uint8_t count;
    if (!readArea(a) || !readByte(count)) return INCOMPLETE;
    trace(5, "TDIVuze::scrolldown ");
    escreen_->scrollAreaDown(a.top, a.left, a.bottom, a.right, count);
    return DONE;
}

uint8_t TDIVuze::scrollup() {
    Area a;
    uint8_t count;
    if (!readArea(a) || !readByte(count)) return INCOMPLETE;
    trace(5, "TDIVuze::scrollup ");
    escreen_->scrollAreaUp(a.top, a.left, a.bottom, a.right, count);
    return DONE;
}

// Neither the character nor the count is clamped; both go to the screen as raw bytes.
uint8_t TDIVuze::repeathoriz() {
    uint8_t ch, count;
    if (!readByte(ch) || !readByte(count)) return INCOMPLETE;
    trace(5, "TDIVuze::repeathoriz ");
    escreen_->repeatHoriz(ch, count);
    return DONE;
}

uint8_t TDIVuze::repeatvert() {
    uint8_t ch, count;
    if (!readByte(ch) || !readByte(count)) return INCOMPLETE;
    trace(5, "TDIVuze::repeatvert ");
    escreen_->repeatVert(ch, count);
    return DONE;
}

uint8_t TDIVuze::sethalfintensity() {
    uint8_t flag;
    if (!readByte(flag)) return INCOMPLETE;
    trace(5, "TDIVuze::sethalfintensity ");
    escreen_->halfintensity(on(flag) ? 1 : 0);
    return DONE;
}

// The row byte is consumed even when the host takes no replies, so the stream stays aligned. Only
// the reply is skipped.
uint8_t TDIVuze::readscreenline() {
    int row;
    if (!readRow(row)) return INCOMPLETE;
    trace(5, "TDIVuze::readscreenline ");
    if (!hostTakesReplies()) return DONE;  // the host reads nothing: nothing built
    reply_.clear();
    reply_.push_back(globals.replyLeadIn);
    escreen_->readLine(row, reply_);
    sendReplyBuffer();
    trace(6, "line read and xmit'd to host");
    return DONE;
}

uint8_t TDIVuze::readscreenpage() {
    int page;
    if (!readPage(page)) return INCOMPLETE;
    trace(5, "TDIVuze::readscreenpage ");
    if (!hostTakesReplies()) return DONE;  // the host reads nothing: nothing built
    reply_.clear();
    reply_.push_back(globals.replyLeadIn);
    escreen_->readPage(page, reply_);
    sendReplyBuffer();
    trace(6, "page read and xmit'd to host");
    return DONE;
}

uint8_t TDIVuze::uslclear() {
    trace(5, "TDIVuze::uslclear ");
    escreen_->clearUSL();
    return DONE;
}

uint8_t TDIVuze::uslcurspos() {
    int column;
    if (!readColumn(column)) return INCOMPLETE;
    trace(5, "TDIVuze::uslcurspos ");
    escreen_->setUSLcurs(column);
    tracef(6, "USL cursor positioned at %d", column);
    return DONE;
}

uint8_t TDIVuze::uslstring() {
    std::string_view text;
    // The text is cut to UslStringLimit bytes and handed on as a view, without a copy being made
    // here.
    if (!readString(text, UslStringLimit)) return INCOMPLETE;
    trace(5, "TDIVuze::uslstring ");
    escreen_->writeUSLstr(text);
    return DONE;
}

uint8_t TDIVuze::uslcolorstring() {
    uint8_t tag, closing;
    std::string_view text;
    // The opening tag is set before the text and the closing tag after it, so the colour change
    // covers just that text on the USL.
    if (!readByte(tag) || !readByte(closing) || !readString(text, UslStringLimit)) return INCOMPLETE;
    trace(5, "TDIVuze::uslcolorstring - colorstring placed on USL");
    escreen_->setUSLcolortag(tag);
    escreen_->writeUSLstr(text);
    escreen_->setUSLcolortag(closing);
    return DONE;
}

uint8_t TDIVuze::uslcolortag() {
    uint8_t tag;
    if (!readByte(tag)) return INCOMPLETE;
    trace(5, "TDIVuze::uslcolortag");
    escreen_->setUSLcolortag(tag);
    return DONE;
}

uint8_t TDIVuze::setprotection() {
    uint8_t flag;
    if (!readByte(flag)) return INCOMPLETE;
    tracef(5, "TDIVuze::setprotection - protection set to %d", flag);
    escreen_->setprotection(on(flag) ? 1 : 0);
    return DONE;
}

uint8_t TDIVuze::clearpageunprot() {
    int page;
    if (!readPage(page)) return INCOMPLETE;
    trace(5, "TDIVuze::clearpageunprot..");
    escreen_->clearpageunprot(page);
    return DONE;
}

// The page byte is read first in every case. Only the image reply is skipped when the host takes
// none.
uint8_t TDIVuze::sendpageimage() {
    int page;
    if (!readPage(page)) return INCOMPLETE;
    if (!hostTakesReplies()) return DONE;  // the host reads nothing: nothing built
    reply_.clear();
    reply_.push_back(globals.replyLeadIn);
    escreen_->pageImage(page, reply_);
    sendReplyBuffer();
    trace(5, "TDIVuze::sendpageimage - page image sent to host");
    return DONE;
}

uint8_t TDIVuze::recvpageimage() {
    int page;
    if (!readPage(page)) return INCOMPLETE;
    // The image runs up to and including a 0x14; every 0x14 inside it is
    // escaped, so the first one ends it. It is read in place.
    const uint8_t* image = cmd_->curptr();
    const int32_t available = cmd_->remaining();
    // Only the bytes already in the buffer are searched. With no REPLY_END among them, it returns
    // INCOMPLETE and loads nothing.
    const void* end = std::memchr(image, REPLY_END, static_cast<size_t>(available));
    if (!end) return INCOMPLETE;
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - image);
    uint8_t skipped;
    // The loop runs length + 1 times so the terminator is consumed as well: an image of 3 bytes
    // followed by the end byte reads 4 bytes. loadPageImage is given 3.
    for (size_t i = 0; i <= length; ++i) readByte(skipped);
    trace(5, "TDIVuze::recvpageimage");
    escreen_->loadPageImage(page, image, length);
    return DONE;
}

uint8_t TDIVuze::graphicstring() {
    // Look for the closing 0x14 before drawing anything, so that a string
    // split across blocks is drawn once, when it is complete.
    const uint8_t* bytes = cmd_->curptr();
    const int32_t available = cmd_->remaining();
    const void* end = std::memchr(bytes, REPLY_END, static_cast<size_t>(available));
    if (!end) return INCOMPLETE;
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes);
    uint8_t b = 0;
    // The terminator is read by this loop too. Only bytes from 0xB0 to 0xDF reach setgraphic;
    // every other byte, the end byte included, is dropped.
    for (size_t i = 0; i <= length; ++i) {
        readByte(b);
        if (b >= 0xB0 && b <= 0xDF) escreen_->setgraphic(b);
    }
    return DONE;
}

// Code 1 gives 30x90, 2 gives 40x100 and 3 gives 45x132; any other code gives 25x80. Globals are
// updated before setSize, so the next clampRow/clampColumn calls use the new bounds.
uint8_t TDIVuze::setscreensize() {
    uint8_t code;
    if (!readByte(code)) return INCOMPLETE;
    trace(5, "");
    int rows = 25, columns = 80;
    switch (code) {
    case 1:
        rows = 30;
        columns = 90;
        break;
    case 2:
        rows = 40;
        columns = 100;
        break;
    case 3:
        rows = 45;
        columns = 132;
        break;
    default: break;
    }
    globals.rows = rows;
    globals.columns = columns;
    escreen_->setSize(rows, columns);
    // The size-change message is posted only when a message port is attached.
    if (ports_.messages) ports_.messages->postMessage(WindowMessages::WM_SCREENSIZE);
    return DONE;
}
