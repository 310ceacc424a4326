// TKeyin: starting a field, timeouts, completion and the reply to the
// host. The operator's keys are in KeyinKeys.cpp, the field's description
// (masks, attributes, formatting) in KeyinMask.cpp.
#include "keyin/Keyin.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/Globals.h"
#include "core/HostByteEscape.h"
#include "core/IniKeys.h"
#include "core/Logger.h"
#include "keyin/KeyinEvents.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/KeyinBox.h"
#include "platform/Timer.h"
#include "screen/EScreen.h"

namespace {
// Closes every reply to the host. sendReply appends it after the escaped data, so a bare 0x14
// inside the data would end the reply early.
constexpr uint8_t kReplyEnd = 0x14;
// vEraseStatusLine clears this row from its start unless the field has NoEraseLine24.
constexpr int kStatusRow = 23;  // the 24th line

// Only ASCII digits count. vInitData uses this to keep just the digits of a number already on the
// screen.
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
}  // namespace

// events_ starts at an owned do-nothing KeyinEvents, so sendReply can fire events without checking
// for null. The data and initial buffers start as blanks.
TKeyin::TKeyin(TGlobals& globals, TEScreen& screen, Texts* texts)
    : globals_(globals), screen_(screen), texts_(texts), nullEvents_(std::make_unique<TNullKeyinEvents>()) {
    events_ = nullEvents_.get();
    data_.fill(' ');
    initial_.fill(' ');
}

// The box's callbacks capture this. They are cleared so that a box which outlives the engine does
// not call into a destroyed object.
TKeyin::~TKeyin() {
    if (box_) {
        box_->onKeyPress = nullptr;
        box_->onKeyDown = nullptr;
    }
}

// The previous box is unhooked before the new one is hooked. A new box starts hidden, and only
// smartKeyin shows it.
void TKeyin::setBox(KeyinBox* box) {
    if (box_) {
        box_->onKeyPress = nullptr;
        box_->onKeyDown = nullptr;
    }
    box_ = box;
    if (!box_) return;
    box_->onKeyPress = [this](uint8_t ch) { keyinEditKeyPress(ch); };
    box_->onKeyDown = [this](uint32_t vk, bool shift, bool ctrl, bool alt) {
        keyinEditKeyDown(vk, shift, ctrl, alt);
    };
    box_->hide();
}

void TKeyin::setTimerFactory(TimerFactory* timers) {
    // A null factory drops the timer. startTimer then returns at once, so fields have no time
    // limit.
    timer_ = timers ? timers->createTimer() : nullptr;
    if (timer_) timer_->onTimer = [this] { keyinTimerTimer(); };
}

// Passing null goes back to the owned do-nothing events, so events_ is never null.
void TKeyin::setEvents(KeyinEvents* events) { events_ = events ? events : nullEvents_.get(); }

void TKeyin::trace(int level, std::string_view text) const {
    TLogger& log = globals_.logger();
    if (log.wants(level)) log.TraceLn(level, text);
}

void TKeyin::tracef(int level, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    globals_.logger().TraceLnV(level, false, format, args);
    va_end(args);
}

// ---- options -------------------------------------------------------------------------

void TKeyin::fkeymask(uint32_t mask) {
    fkeyMask_ = mask;
    tracef(7, "TKeyin::fkeymask  mask = %8.8x", mask);
}

void TKeyin::setSecurity(uint8_t minutes) {
    securityMinutes_ = minutes;
    tracef(7, "TKeyin::setSecurity  mode = %2.2x", minutes);
}

// All three stamps are set to now and the totals zeroed. Without a clock every stamp and every
// difference is 0, so the totals stay 0.
void TKeyin::f2ftimerstart() {
    const uint32_t now = clock_ ? clock_->tickCount() : 0;
    f2fStamps_.fill(now);
    f2fTotals_.fill(0);
    f2fEnabled_ = true;
}

void TKeyin::f2ftimerstop() { f2fEnabled_ = false; }

// Each total becomes 8 uppercase hex digits. For example, totals 1, 255 and 0 give
// "00000001000000FF00000000". copy_n writes exactly 24 bytes and no NUL, so buffer needs room for
// 24.
void TKeyin::f2fdumptimes(uint8_t* buffer) const {
    char text[32];
    std::snprintf(text, sizeof text, "%8.8lX%8.8lX%8.8lX", static_cast<unsigned long>(f2fTotals_[0]),
                  static_cast<unsigned long>(f2fTotals_[1]), static_cast<unsigned long>(f2fTotals_[2]));
    std::copy_n(text, 24, buffer);
}

// ---- start ---------------------------------------------------------------------------

void TKeyin::readSmartKeys() {
    // The keys are read again at every field start, so an edited ini file takes effect at the next
    // field. Only the low byte is kept: 0x127 becomes 0x27.
    IniFile ini(globals_.iniPath);
    auto key = [&](const IniKey<int>& smartKey) { return static_cast<uint8_t>(ini.read(smartKey) & 0xFF); };
    keys_.done = key(inikey::donekey);
    keys_.dup = key(inikey::dupkey);
    keys_.next = key(inikey::nextkey);
    keys_.down = key(inikey::downkey);
    keys_.query = key(inikey::querykey);
    keys_.backup = key(inikey::backupkey);
    keys_.bypass = key(inikey::bypasskey);
}

void TKeyin::smartKeyin(int column, int row, int length, int maxLength, uint32_t attributes, int seconds,
                        std::string_view mask) {
    // The mask is a string_view that need not end in a NUL. It is copied into a string only when
    // level 7 is traced.
    if (globals_.logger().wants(7)) {
        const std::string text(mask);
        tracef(7, "TKeyin::smartKeyin %d %d %d %d %d %d %s", column, row, length, maxLength,
               static_cast<int>(attributes), seconds, text.c_str());
    }
    // A field still open is abandoned for the new one.
    if (timer_) timer_->stop();
    securityTimerRunning_ = false;
    // stretch_ is set for this field by setStretch before the call, but clearState resets it, so
    // it is saved and put back.
    const bool stretch = stretch_;
    clearState();
    stretch_ = stretch;
    column_ = column;
    row_ = row;
    readSmartKeys();

    if (box_) box_->setText("", 0);
    // totals[0] gains the time since the last field start, and totals[1] the host's time since the
    // last reply (stamps[1]). stamps[2] marks the start of the operator's time. Example: a start
    // at 1000, a reply at 1400 and now 1500 add 500 and 100.
    if (f2fEnabled_) {
        const uint32_t now = clock_ ? clock_->tickCount() : 0;
        f2fTotals_[0] += now - f2fStamps_[0];
        f2fTotals_[1] += now - f2fStamps_[1];
        f2fStamps_[0] = now;
        f2fStamps_[2] = now;
    }
    showModeIndicator(true);
    if (box_) box_->setStyle(globals_.terminalFont, BoxTextColor, BoxBackColor);

    setFaStruct(attributes);
    // The fallback length is kept between 1 and 79: a length of 0 becomes 1, and 200 becomes 79.
    if (buildMask(length, mask) == 0) {
        // A mask that cannot be used: the field takes any character in the
        // length the host gave.
        trace(2, "TKeyin::buildMask - mask refused, field opened without a mask");
        codes_.fill(CodeAny);
        fieldStart_ = 0;
        fieldLength_ = std::clamp(length, 1, MaxMaskPositions - 1);
    }
    visibleLength_ = fieldLength_;
    maxLength_ = maxLength;
    // Example: a field of 10 with maxLength 40 gets positions 10..39 as CodeAny, so fieldLength_
    // is 40 while visibleLength_ stays 10. Otherwise stretch_ is cleared, and the field is then
    // sent and shown as a fixed one.
    if (stretch_ && maxLength > fieldLength_) {
        // The field scrolls inside its box up to its maximum length.
        const int total = std::min(maxLength, MaxData);
        for (int i = fieldLength_; i < total; ++i) codes_[static_cast<size_t>(i)] = CodeAny;
        fieldLength_ = total;
    } else {
        stretch_ = false;
    }
    // Numeric fields get no extra room. Other fields get keyStretch_ more positions, but never
    // past MaxData: keyStretch_ 20 with fieldLength_ 250 gives 5.
    stretchLeft_ = numericField() ? 0 : std::min(keyStretch_, MaxData - fieldLength_);
    // These are saved so that vCancel can give back any positions the field grew by while typing.
    startLength_ = fieldLength_;
    startStretchLeft_ = stretchLeft_;

    // The characters under the field are its initial content.
    std::array<uint8_t, 512> line{};
    line.fill(' ');
    // copyText is asked for at most the buffer's 512 cells, whatever the screen width.
    const int columns = std::min(screen_.getColumns(), static_cast<int>(line.size()));
    screen_.copyText(screen_.getPageNumber(), 0, row_, columns, line.data());
    if (globals_.logger().wants(7))
        trace(7, "initialScreenString =" +
                     std::string(reinterpret_cast<const char*>(line.data()), static_cast<size_t>(columns)));
    initial_.fill(' ');
    // With Preclear, initial_ stays blank. Otherwise only the visible positions that lie within
    // the screen's columns are copied.
    if (!has(Preclear)) {
        for (int i = 0; i < visibleLength_ && column_ + i < columns; ++i)
            initial_[static_cast<size_t>(i)] = line[static_cast<size_t>(column_ + i)];
    }
    // The order matters: vInitKeyField reads codes_ and fieldLength_ and sets decimalPos_, which
    // vInitData then uses.
    vInitKeyField();
    vInitData();

    if (box_) {
        const int w = globals_.cellWidth, h = globals_.cellHeight;
        // The box is placed in pixels, as cells times the cell size. Its limit is the whole field
        // when stretched, or else the visible length plus the free stretch positions.
        box_->place(column_ * w, row_ * h, visibleLength_ * w, h);
        box_->setMaxLength(stretch_ ? fieldLength_ : visibleLength_ + stretchLeft_);
        box_->setQuiet(has(Quiet));
    }
    startTimer(seconds);
    vDisplayFld();
    active_ = true;
    if (box_) {
        box_->show();
        box_->takeFocus();
    }
}

// The host's seconds come first, and the security minutes apply only when no seconds were given.
// Example: seconds 0 with 5 minutes gives 300000 ms, and the flag makes a timeout report
// TermSecurity.
void TKeyin::startTimer(int seconds) {
    securityTimerRunning_ = false;
    if (!timer_) return;
    if (seconds >= 1) {
        timer_->start(seconds * 1000, true);
    } else if (securityMinutes_ != 0) {
        securityTimerRunning_ = true;
        timer_->start(securityMinutes_ * 60000, true);
    }
}

void TKeyin::vInitKeyField() {
    trace(7, "TKeyin::vInitKeyField");
    // decimalPos_ is one past the last CodePoint position, or 0 when there is none. Example: for
    // "999.99" the point is at 3, decimalPos_ is 4, and the count is 3 integer and 2 decimal
    // digits.
    decimalPos_ = decimalDigits_ = integerDigits_ = 0;
    for (int i = 0; i < fieldLength_; ++i)
        if (codes_[static_cast<size_t>(i)] == CodePoint) decimalPos_ = i + 1;
    for (int i = 0; i < fieldLength_; ++i) {
        const uint8_t code = codes_[static_cast<size_t>(i)];
        if (code != CodeDigit && code != CodeSigned) continue;
        if (decimalPos_ > 0 && i >= decimalPos_)
            ++decimalDigits_;
        else
            ++integerDigits_;
    }
    if (globals_.logger().wants(7))
        trace(7, "InitialFld =" + std::string(reinterpret_cast<const char*>(initial_.data()),
                                              static_cast<size_t>(visibleLength_)));
}

void TKeyin::vInitData() {
    trace(7, "TKeyin::vInitData");
    data_ = initial_;
    marks_.fill(0);
    // A lead byte with a position after it marks the pair 1 and 2, and the loop skips over the
    // second byte. A lead byte in the last position gets no mark.
    if (globals_.doubleByteInput) {
        for (int i = 0; i < fieldLength_; ++i) {
            if (isLeadByte(data_[static_cast<size_t>(i)]) && i + 1 < fieldLength_) {
                marks_[static_cast<size_t>(i)] = 1;
                marks_[static_cast<size_t>(++i)] = 2;
            }
        }
    }
    // Example: mask "999.99" over " 12.50". All six positions are enterable (CodePoint is within
    // the input codes), so "1250" is kept and the data becomes "1250  ". The marks are cleared
    // because moving the bytes breaks the double-byte pairs.
    if (decimalPos_ > 0) {
        // Only the digits of a number on the screen are kept (and its sign
        // in a sign position), closed up to the left.
        std::string kept;
        for (int i = 0; i < fieldLength_; ++i) {
            if (!enterable(i)) continue;
            const uint8_t c = data_[static_cast<size_t>(i)];
            if (isDigit(c) || (c == '-' && i == fieldStart_ && codes_[static_cast<size_t>(i)] == CodeSigned))
                kept += static_cast<char>(c);
        }
        size_t k = 0;
        for (int i = 0; i < fieldLength_; ++i)
            if (enterable(i))
                data_[static_cast<size_t>(i)] = k < kept.size() ? static_cast<uint8_t>(kept[k++]) : ' ';
        marks_.fill(0);
    }
    // Non-enterable positions get their mask code, which is the fixed character itself. Both
    // buffers get them, so a cancelled field also shows them.
    placeFixedChars(data_);
    placeFixedChars(initial_);
    modified_ = false;
    cursor_ = fieldStart_;
    scrollOffset_ = 0;
    secondBytePending_ = tossNext_ = false;
    pending_ = Stay;
}

void TKeyin::placeFixedChars(std::array<uint8_t, MaxData + 1>& buffer) const {
    for (int i = 0; i < fieldLength_; ++i)
        if (!enterable(i)) buffer[static_cast<size_t>(i)] = codes_[static_cast<size_t>(i)];
}

// Positions the field grew by are blanked before the length is restored. vInitData then rebuilds
// the data from initial_.
void TKeyin::vCancel() {
    trace(7, "TKeyin::vCancel");
    // Positions the field grew by are given back.
    for (int i = startLength_; i < fieldLength_; ++i) data_[static_cast<size_t>(i)] = ' ';
    fieldLength_ = startLength_;
    stretchLeft_ = startStretchLeft_;
    vInitData();
    vDisplayFld();
}

void TKeyin::vDisplayFld() {
    if (!box_) return;
    const int end = dataEnd();
    // The window of a field longer than its box follows the cursor.
    const int maxOffset = std::max(0, fieldLength_ - visibleLength_);
    // Example: visible 10, field 40 and cursor 25 move the offset from 0 to 16. The offset is
    // always kept between 0 and 30.
    if (cursor_ < scrollOffset_) scrollOffset_ = cursor_;
    if (cursor_ >= scrollOffset_ + visibleLength_) scrollOffset_ = cursor_ - visibleLength_ + 1;
    scrollOffset_ = std::clamp(scrollOffset_, 0, maxOffset);
    std::string shown;
    if (has(Quiet)) {
        // Nothing of a quiet field's characters reaches the box.
        if (modified_) shown.assign(static_cast<size_t>(end), 'X');
    } else {
        shown.assign(reinterpret_cast<const char*>(data_.data()), static_cast<size_t>(fieldLength_));
    }
    const size_t from = std::min(shown.size(), static_cast<size_t>(scrollOffset_));
    shown = shown.substr(from, static_cast<size_t>(visibleLength_));
    const int at = std::clamp(cursor_ - scrollOffset_, 0, static_cast<int>(shown.size()));
    box_->setText(shown, at);
}

// ---- positions -----------------------------------------------------------------------

uint8_t TKeyin::maskCode(int position) const {
    // Positions 0..MaxData are accepted because the arrays hold MaxData+1 bytes. Anything else
    // reads as 0.
    if (position < 0 || position > MaxData) return 0;
    return codes_[static_cast<size_t>(position)];
}

bool TKeyin::enterable(int position) const {
    if (position < 0 || position >= fieldLength_) return false;
    const uint8_t code = codes_[static_cast<size_t>(position)];
    // Codes 0xD0..0xD7 are input positions. Every other code is a fixed character.
    return code >= CodeDigit && code <= CodeSeparator;
}

int TKeyin::nextEnterable(int position) const {
    for (int i = position + 1; i < fieldLength_; ++i)
        if (enterable(i)) return i;
    // fieldLength_ here means there is no later input position. prevEnterable uses -1 for the same
    // purpose.
    return fieldLength_;
}

int TKeyin::prevEnterable(int position) const {
    for (int i = position - 1; i >= 0; --i)
        if (enterable(i)) return i;
    return -1;
}

// This is one past the last non-blank input position: "12  " gives 2. A blank field gives
// fieldStart_.
int TKeyin::dataEnd() const {
    for (int i = fieldLength_ - 1; i >= fieldStart_; --i)
        if (enterable(i) && data_[static_cast<size_t>(i)] != ' ') return i + 1;
    return fieldStart_;
}

// Characters move along the input positions only, skipping fixed ones. Example: input positions 0,
// 1 and 3 around a fixed "-" at 2, with "AB-C", deleting at 0 gives "BC- ".
void TKeyin::deleteAt(int position) {
    int i = position;
    while (i < fieldLength_) {
        const int next = nextEnterable(i);
        if (next >= fieldLength_) {
            data_[static_cast<size_t>(i)] = ' ';
            marks_[static_cast<size_t>(i)] = 0;
            break;
        }
        data_[static_cast<size_t>(i)] = data_[static_cast<size_t>(next)];
        marks_[static_cast<size_t>(i)] = marks_[static_cast<size_t>(next)];
        i = next;
    }
}

// This works only when the last input position from position on is blank. Example: "AB- " with the
// fixed "-" at 2, inserting at 0 gives " A-B". A position at or past the end returns false.
bool TKeyin::insertAt(int position) {
    int last = -1;
    for (int i = position; i < fieldLength_; i = nextEnterable(i)) last = i;
    if (last < 0 || data_[static_cast<size_t>(last)] != ' ') return false;
    for (int i = last; i > position;) {
        const int prev = prevEnterable(i);
        data_[static_cast<size_t>(i)] = data_[static_cast<size_t>(prev)];
        marks_[static_cast<size_t>(i)] = marks_[static_cast<size_t>(prev)];
        i = prev;
    }
    data_[static_cast<size_t>(position)] = ' ';
    marks_[static_cast<size_t>(position)] = 0;
    return true;
}

// This finds the first input position holding the field's decimal point character.
bool TKeyin::pointTyped(int* where) const {
    for (int i = 0; i < fieldLength_; ++i) {
        if (enterable(i) && data_[static_cast<size_t>(i)] == decimalPoint_) {
            if (where) *where = i;
            return true;
        }
    }
    return false;
}

bool TKeyin::isLeadByte(uint8_t b) const {
    const CodePage* codePage = globals_.codePage;
    // Without a code page nothing is a lead byte, and bytes below 0x80 never are.
    return codePage && b >= 0x80 && codePage->isLeadByte(codePage->ansiCodePage(), b);
}

std::string TKeyin::data() const {
    return std::string(reinterpret_cast<const char*>(data_.data()), static_cast<size_t>(fieldLength_));
}

std::string TKeyin::initialContent() const {
    return std::string(reinterpret_cast<const char*>(initial_.data()), static_cast<size_t>(visibleLength_));
}

uint8_t TKeyin::dbcMark(int position) const {
    if (position < 0 || position > MaxData) return 0;
    return marks_[static_cast<size_t>(position)];
}

// ---- timeouts ------------------------------------------------------------------------

void TKeyin::keyinTimerTimer() {
    trace(7, "TKeyin::keyinTimerTimer");
    if (timer_) timer_->stop();
    if (!active_) return;
    if (securityTimerRunning_) {
        trace(8, "SOX timeout fired");
        vDisplayKeyError(ErrSecurity);
        terminator_ = TermSecurity;
    } else {
        trace(8, "keyin timeout fired");
        vDisplayKeyError(ErrTimeout);
        terminator_ = TermTimeout;
    }
    vSmartKeyinComplete(EndNoData);
}

// ---- completion ----------------------------------------------------------------------

void TKeyin::hideBox() {
    if (!box_) return;
    box_->hide();
    box_->releaseFocus();
}

void TKeyin::writeToScreen(const std::string& text) {
    // Only the field's own row is written: a field longer than the rest of
    // the row does not run on into the next one.
    const int room = std::max(0, screen_.getColumns() - column_);
    screen_.moveCursor(column_, row_);
    screen_.writestring(std::string_view(text).substr(0, static_cast<size_t>(room)));
}

void TKeyin::vSmartKeyinComplete(int result) {
    trace(7, "TKeyin::vSmartKeyinComplete");
    if (timer_) timer_->stop();
    securityTimerRunning_ = false;
    hideBox();
    active_ = false;
    screen_.moveCursor(column_, row_);
    // totals[2] gains the operator's time since the field start. stamps[1] marks this reply, from
    // which the host's time is measured at the next start.
    if (f2fEnabled_) {
        const uint32_t now = clock_ ? clock_->tickCount() : 0;
        f2fTotals_[2] += now - f2fStamps_[2];
        f2fStamps_[1] = now;
    }
    // The visible area is blanked first, so no leftover characters of the initial text stay after
    // shorter data. A quiet field shows X across its whole visible length. Without data, the
    // screen gets back its initial content and the host gets only the terminator.
    if (result == EndWithData) {
        if (has(Quiet)) {
            writeToScreen(std::string(static_cast<size_t>(visibleLength_), 'X'));
        } else {
            writeToScreen(std::string(static_cast<size_t>(visibleLength_), ' '));
            const int end = std::min(dataEnd(), visibleLength_);
            writeToScreen(std::string(reinterpret_cast<const char*>(data_.data()), static_cast<size_t>(end)));
        }
        vEraseStatusLine();
        vSendDataToHost(fieldLength_);
    } else {
        writeToScreen(initialContent());
        vSendInRetToHost();
    }
    vEraseStatusLine();
    // clearState runs only after the reply is sent, because the reply reads the field's state.
    clearState();
    screen_.moveCursor(column_, row_);
    showModeIndicator(false);
}

void TKeyin::vEraseStatusLine() {
    trace(7, "TKeyin::vEraseStatusLine");
    if (!has(NoEraseUSL)) screen_.clearUSL();
    if (!has(NoEraseLine24)) screen_.clearforwardline(kStatusRow);
}

void TKeyin::vSendDataToHost(int length) {
    trace(7, "TKeyin::vSendDataToHost");
    std::string bytes;
    const bool dropFormatting = formattedNumber();
    for (int i = 0; i < length && i < fieldLength_; ++i) {
        const uint8_t c = data_[static_cast<size_t>(i)];
        // A fixed-length field without FixedChars sends only its input positions, and a formatted
        // number also drops its point and separators. For example, "12/34" under "99/99" sends
        // "1234". Stretched and FixedChars fields send every position.
        if (!stretch_ && !has(FixedChars)) {
            if (!enterable(i)) continue;
            if (dropFormatting && (c == decimalPoint_ || c == separator_)) continue;
        }
        bytes += static_cast<char>(c);
    }
    sendReply(bytes);
}

void TKeyin::vSendInRetToHost() {
    trace(7, "TKeyin::vSendInRetToHost");
    sendReply(std::string());
}

void TKeyin::sendReply(const std::string& data) {
    // The data goes through the host byte escape like every other data
    // reply: a typed 0x14 would end the reply early and, in LMR mode, a
    // character from 0xF0 up (an "ü" is 0xFC) would read as a lead-in.
    std::vector<uint8_t> reply;
    // The reply is the lead-in, the terminator, the escaped data and 0x14. The reserve allows
    // every data byte to be doubled. The IPC link receives exactly the bytes sent to the host.
    reply.reserve(2 * data.size() + 3);
    reply.push_back(globals_.replyLeadIn);
    reply.push_back(terminator_);
    escapeHostBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size(), globals_.replyLeadIn, reply);
    reply.push_back(kReplyEnd);
    globals_.send(reply.data(), static_cast<int>(reply.size()));
    events_->fireKeyinResponseEvent(reply.data(), static_cast<int>(reply.size()));
}

// Only the editing state is cleared. The field's place, attributes, mask codes and data stay as
// they are.
void TKeyin::clearState() {
    active_ = false;
    modified_ = false;
    // Insert mode belongs to one field: it and its indicator go with it.
    if (insertMode_) globals_.setInsertIndicator(false);
    insertMode_ = false;
    cursor_ = 0;
    pending_ = Stay;
    secondBytePending_ = tossNext_ = false;
    stretch_ = false;
    scrollOffset_ = 0;
    stretchLeft_ = 0;
}

void TKeyin::showModeIndicator(bool fieldActive) {
    // When ipcFlag is set, the indicator always reads "IPC", whether or not a field is active.
    if (globals_.ipcFlag)
        globals_.setModeIndicator("IPC");
    else
        globals_.setModeIndicator(fieldActive ? "Smart" : "");
}

// Any open field is dropped without a reply to the host. The box is hidden and the status line
// erased.
void TKeyin::reset() {
    trace(7, "TKeyin::reset");
    if (timer_) timer_->stop();
    securityTimerRunning_ = false;
    hideBox();
    vEraseStatusLine();
    clearState();
    showModeIndicator(false);
}
