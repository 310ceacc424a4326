// TKeyin: the operator's keys in a field: the smart keys at the field
// start, field input checked position by position, the local editing keys,
// the function keys through the function-key mask, and the completion of a
// field with its formatting and checks. The rest of the engine is in
// Keyin.cpp, the field's description in KeyinMask.cpp.
#include <algorithm>

#include "core/Globals.h"
#include "keyin/Keyin.h"
#include "platform/Texts.h"

namespace {
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kBackspace = 0x08;
constexpr uint32_t VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_RIGHT = 0x27, VK_INSERT = 0x2D,
                   VK_DELETE = 0x2E;

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

// ---- keys ----------------------------------------------------------------------------

void TKeyin::keyinEditKeyPress(uint8_t key) {
    // The info line is cleared before the active check, so a key pressed while no field is open
    // still clears it.
    tracef(7, "TKeyin::keyinEditKeyPress  key = %c , [0x%2.2x]", key, key);
    globals_.showInfoMessage("");
    if (!active_) return;
    // Smart keys are tried only while pending_ is Stay, which settlePendingState sets when the
    // cursor is back at the field start. Example: the backup key pressed at fieldStart_ ends the
    // field with TermBackup; the same key typed mid-field goes to iGetNextKeyin as data.
    int result = Input;
    if (pending_ == Stay) result = iGetFirstKeyin(key);
    if (result == Input) result = iGetNextKeyin(key);
    if (!active_) return;  // the field ended meanwhile (continuous completion)
    settlePendingState(result);
    if (result == EndNoData || result == EndWithData) vSmartKeyinComplete(result);
}

// EndNoData and EndWithData are stored as they are, while Stay and Input are recomputed from the
// cursor position.
void TKeyin::settlePendingState(int result) {
    // A refused key leaves the field as it was: smart keys count again only
    // when the cursor stands at the field start.
    if (result == Stay || result == Input) result = cursorPastStart() ? Input : Stay;
    pending_ = result;
}

// Returns Input to hand the key on to ordinary input, Stay to keep the field open, EndNoData with
// terminator_ set, or EndWithData for AlphaContinue. IgnoreAll turns every smart key into ordinary
// input.
int TKeyin::iGetFirstKeyin(uint8_t key) {
    if (has(IgnoreAll)) return Input;
    auto end = [this](uint8_t term) {
        terminator_ = term;
        return EndNoData;
    };
    auto refuse = [this] {
        vDisplayKeyError(ErrNotAllowed);
        return Stay;
    };
    // A field counts as empty when dataEnd() does not pass fieldStart_.
    const bool empty = dataEnd() <= fieldStart_;
    // Backup is allowed unless NoBackup is set; the other smart keys below are refused unless
    // their own attribute is set.
    if (key == keys_.backup) return has(NoBackup) ? refuse() : end(TermBackup);
    if (key == keys_.done) return has(Done) ? end(TermDone) : refuse();
    if (key == kEnter) {
        // After an edit, Enter is no longer a smart key: it reaches iGetNextKeyin, which runs
        // iProcessField.
        if (modified_) return Input;
        if (has(EnterClear)) {
            // An unchanged field is cleared and stays open for new input.
            for (int i = 0; i < fieldLength_; ++i)
                if (enterable(i)) data_[static_cast<size_t>(i)] = ' ';
            marks_.fill(0);
            modified_ = true;
            cursor_ = fieldStart_;
            vDisplayFld();
            return Stay;
        }
        // Required only stops an empty field; Enter on an unchanged filled field ends it with
        // TermUnchanged and the data as shown.
        if (has(Required) && empty) {
            vDisplayKeyError(ErrRequired);
            return Stay;
        }
        return end(TermUnchanged);
    }
    // The dup key ends like an unchanged Enter, but EnterClear has no effect on it.
    if (key == keys_.dup) {
        if (has(Required) && empty) {
            vDisplayKeyError(ErrRequired);
            return Stay;
        }
        return end(TermUnchanged);
    }
    if (key == keys_.query) return has(QueryTable) ? end(TermQuery) : refuse();
    if (key == keys_.next) {
        // With Slash the next key is taken as data; DollarSign does the same for the bypass key
        // below.
        if (has(Slash)) return Input;
        return has(Next) ? end(TermNext) : refuse();
    }
    if (key == keys_.down) return has(Down) ? end(TermDown) : refuse();
    if (key == keys_.bypass) {
        if (has(DollarSign)) return Input;
        return has(Bypass) ? end(TermBypass) : refuse();
    }
    // A letter or one of + < > typed at the field start blanks the field from the cursor on,
    // stores the key and ends the field at once with TermData, without going through
    // iProcessField.
    if (has(AlphaContinue) && (isLetter(key) || key == '+' || key == '<' || key == '>')) {
        uint8_t c = key;
        uint8_t cased = c;
        // bValidChar may upper-case cased; that form is kept only when the cursor's code accepts
        // it, otherwise the key is stored as typed.
        if (bValidChar(cased, codes_[static_cast<size_t>(cursor_)])) c = cased;
        for (int i = cursor_; i < fieldLength_; ++i)
            if (enterable(i)) data_[static_cast<size_t>(i)] = ' ';
        data_[static_cast<size_t>(cursor_)] = c;
        marks_.fill(0);
        modified_ = true;
        vJustifyField();
        terminator_ = TermData;
        return EndWithData;
    }
    return Input;
}

int TKeyin::iGetNextKeyin(uint8_t key) {
    trace(7, "TKeyin::iGetNextKeyin");
    uint8_t mark = 0;
    // A lead byte gets mark 1 and the byte after it mark 2; tossNext_ drops the second byte of a
    // pair whose first byte was refused.
    if (globals_.doubleByteInput) {
        if (tossNext_) {
            tossNext_ = false;
            trace(8, "tossing 2nd of DBC");
            return Stay;
        }
        if (secondBytePending_) {
            secondBytePending_ = false;
            trace(8, "DBC 1st byte recvd");
            // The second byte goes with its first, whatever its value.
            if (cursor_ >= fieldLength_) return Stay;
            if (insertMode_ && !insertAt(cursor_)) return Stay;
            data_[static_cast<size_t>(cursor_)] = key;
            marks_[static_cast<size_t>(cursor_)] = 2;
            cursor_ = nextEnterable(cursor_);
            vDisplayFld();
            // Continuous processes the field as soon as the cursor passes the last position, with
            // no Enter needed.
            if (has(Continuous) && cursor_ >= fieldLength_) return iProcessField();
            return Input;
        }
        if (isLeadByte(key)) {
            trace(8, "found 1st byte of DBC");
            mark = 1;
        } else {
            trace(8, "found SBC");
        }
    }
    if (key == kBackspace) {
        if (cursorPastStart()) {
            int back = prevEnterable(cursor_);
            // When the byte before the cursor is a second byte, it is deleted and the step goes
            // one further back, so the whole pair goes.
            if (back >= 0 && marks_[static_cast<size_t>(back)] == 2) {
                deleteAt(back);
                back = prevEnterable(back);
            }
            if (back >= fieldStart_) {
                cursor_ = back;
                deleteAt(back);
            }
            modified_ = true;
            placeFixedChars(data_);
            vDisplayFld();
        }
        // Returning Stay at the field start lets settlePendingState re-arm the smart keys.
        return cursorPastStart() ? Input : Stay;
    }
    if (key == kEnter) return iProcessField();
    // A 0xFF byte ends the field with TermTimeout and no data.
    if (key == 0xFF) {
        terminator_ = TermTimeout;
        return EndNoData;
    }
    const int result = storeChar(key, mark);
    if (result == Stay && mark == 1) tossNext_ = true;  // its second byte goes with it
    return result;
}

// The checks run in this order: room, numeric attributes, position code, decimal point, then the
// signed minus. The field grows and the data changes only after every check has passed, so a
// refused key leaves the field untouched.
int TKeyin::storeChar(uint8_t key, uint8_t mark) {
    // Room: a full field takes no more, unless it may still grow.
    const bool full = cursor_ >= fieldLength_;
    // A lead byte needs two positions; when the position after the cursor is past the end, the
    // pair does not fit.
    const bool noRoomForPair = mark == 1 && nextEnterable(cursor_) >= fieldLength_;
    if (full || noRoomForPair) {
        // Example: a lead byte with the cursor past the end needs 2 stretch positions, while a
        // lead byte on the last position needs 1.
        const int need = full ? (mark == 1 ? 2 : 1) : 1;
        if (stretchLeft_ < need || fieldLength_ + need > MaxData) {
            vDisplayKeyError(ErrNoRoom);
            return Stay;
        }
    }
    if (has(WholeNum)) {
        if (key == '-' || key == decimalPoint_) {
            vDisplayKeyError(ErrNotAllowed);
            return Stay;
        }
        if (!isDigit(key) && key != ' ') {
            vDisplayKeyError(ErrNotNumeric);
            return Stay;
        }
    } else if (has(Numeric)) {
        if (!isDigit(key) && key != '-' && key != ' ' && key != decimalPoint_) {
            vDisplayKeyError(ErrNotNumeric);
            return Stay;
        }
    }
    // Positions grown by key stretch take any character.
    const uint8_t code = full ? static_cast<uint8_t>(CodeAny) : codes_[static_cast<size_t>(cursor_)];
    uint8_t ch = key;
    if (!bValidChar(ch, code)) {
        vDisplayKeyError(ErrNotAllowed);
        return Stay;
    }
    // The point may be typed once, and only at or before decimalPos_ - 1. After it, at most
    // decimalDigits_ more positions are taken. Example: with the point at 3 and 2 decimals,
    // cursors 4 and 5 are accepted and 6 is refused.
    if (decimalPos_ > 0) {
        int point = 0;
        const bool typed = pointTyped(&point);
        if (ch == decimalPoint_) {
            if (typed || cursor_ > decimalPos_ - 1) {
                vDisplayKeyError(ErrNotAllowed);
                return Stay;
            }
        } else if (typed && cursor_ > point + decimalDigits_) {
            vDisplayKeyError(ErrNoRoom);
            return Stay;
        }
    }
    // In insert mode a key typed on a sign position holding '-' would push the minus off that
    // position.
    if (insertMode_ && !full && codes_[static_cast<size_t>(cursor_)] == CodeSigned &&
        data_[static_cast<size_t>(cursor_)] == '-') {
        vDisplayKeyError(ErrNotAllowed);
        return Stay;
    }
    // Grow the field where key stretch allows it.
    const int need = full ? (mark == 1 ? 2 : 1) : (noRoomForPair ? 1 : 0);
    for (int k = 0; k < need; ++k) {
        codes_[static_cast<size_t>(fieldLength_)] = CodeAny;
        data_[static_cast<size_t>(fieldLength_)] = ' ';
        marks_[static_cast<size_t>(fieldLength_)] = 0;
        ++fieldLength_;
        --stretchLeft_;
    }
    if (!modified_) {
        // The first edit replaces what the screen showed.
        for (int i = cursor_ + 1; i < fieldLength_; ++i)
            if (enterable(i)) {
                data_[static_cast<size_t>(i)] = ' ';
                marks_[static_cast<size_t>(i)] = 0;
            }
    }
    if (insertMode_ && !insertAt(cursor_)) {
        vDisplayKeyError(ErrNoRoom);
        return Stay;
    }
    trace(7, "TKeyin::vInsertChar");
    data_[static_cast<size_t>(cursor_)] = ch;
    marks_[static_cast<size_t>(cursor_)] = mark;
    modified_ = true;
    // secondBytePending_ makes the next key go to the pair branch, and Continuous waits for that
    // byte before ending.
    if (mark == 1) secondBytePending_ = true;
    cursor_ = nextEnterable(cursor_);
    vDisplayFld();
    if (has(Continuous) && cursor_ >= fieldLength_ && !secondBytePending_) return iProcessField();
    return Input;
}

// The function-key mask is checked before the editing keys, so Home, End or an arrow whose bit is
// set in fkeyMask_ ends the field instead of moving the cursor.
void TKeyin::keyinEditKeyDown(uint32_t vk, bool shift, bool ctrl, bool alt) {
    tracef(7, "TKeyin::keyinEditKeyDown  key = %c , [0x%2.2x]", static_cast<int>(vk & 0xFF),
           static_cast<unsigned>(vk));
    if (!active_) return;
    if (alt) return;
    const int number = functionKeyNumber(vk, shift, ctrl);
    // Number 0 is the top bit. Example: F5 maps to 1, so it tests 0x40000000.
    if (number >= 0 && (fkeyMask_ & (0x80000000u >> number))) {
        terminator_ = static_cast<uint8_t>(TermFunctionBase + number);
        pending_ = EndNoData;
        vSmartKeyinComplete(EndNoData);
        return;
    }
    switch (vk) {
    case VK_END: cursor_ = dataEnd(); break;
    case VK_HOME:
        // functionKeyNumber gives -1 for Shift+Home, so the mask never takes it and it always
        // reaches vCancel.
        if (shift) {
            vCancel();
            return;
        }
        cursor_ = fieldStart_;
        break;
    case VK_LEFT: {
        int back = prevEnterable(cursor_);
        // Stepping over a second byte lands the cursor on the first byte of its pair; VK_RIGHT
        // does the same going forward.
        if (back >= 0 && marks_[static_cast<size_t>(back)] == 2) back = prevEnterable(back);
        if (back >= fieldStart_) cursor_ = back;
        break;
    }
    case VK_RIGHT:
        if (cursor_ < dataEnd()) {
            cursor_ = nextEnterable(cursor_);
            if (cursor_ < fieldLength_ && marks_[static_cast<size_t>(cursor_)] == 2)
                cursor_ = nextEnterable(cursor_);
        }
        break;
    case VK_INSERT:
        insertMode_ = !insertMode_;
        globals_.setInsertIndicator(insertMode_);
        return;
    case VK_DELETE:
        if (cursor_ >= fieldLength_) return;
        // Shift+Delete blanks everything from the cursor on; plain Delete removes one byte, or two
        // when it is a lead byte.
        if (shift) {
            for (int i = cursor_; i < fieldLength_; ++i)
                if (enterable(i)) {
                    data_[static_cast<size_t>(i)] = ' ';
                    marks_[static_cast<size_t>(i)] = 0;
                }
        } else {
            const bool pair = marks_[static_cast<size_t>(cursor_)] == 1;
            deleteAt(cursor_);
            if (pair) deleteAt(cursor_);
        }
        modified_ = true;
        vDisplayFld();
        return;
    default:
        // A function key not in the mask reports ErrKeyNotEnabled; any other key is ignored
        // silently.
        if (number >= 0) vDisplayKeyError(ErrKeyNotEnabled);
        return;
    }
    // A cursor left on a literal position is pushed to the next enterable one.
    if (cursor_ < fieldLength_ && !enterable(cursor_)) cursor_ = nextEnterable(cursor_);
    pending_ = cursorPastStart() ? Input : Stay;
    vDisplayFld();
}

// The order is format, justify, validate, then the AllRequired blank check, so the checks see the
// value as it will be sent.
int TKeyin::iProcessField() {
    trace(7, "TKeyin::iProcessField");
    if (dataEnd() <= fieldStart_) {
        // Nothing typed: nothing to format, and a zero fill does not make
        // an empty field look filled in.
        if (has(Required) || has(AllRequired)) {
            vDisplayKeyError(ErrRequired);
            vCancel();
            return Stay;
        }
        // An empty, not required field ends with data and TermEmpty, without being formatted.
        terminator_ = TermEmpty;
        return EndWithData;
    }
    vInsertFormat();
    vJustifyField();
    terminator_ = TermData;
    if (!validate()) {
        vDisplayKeyError(ErrInvalid);
        vCancel();
        return Stay;
    }
    // Unlike an invalid value, a blank inside the data keeps the field open rather than cancelling
    // it.
    if (has(AllRequired)) {
        const int end = dataEnd();
        for (int i = fieldStart_; i < end; ++i) {
            if (enterable(i) && data_[static_cast<size_t>(i)] == ' ') {
                vDisplayKeyError(ErrBlankInside);
                vDisplayFld();
                return Stay;
            }
        }
    }
    vDisplayFld();
    return EndWithData;
}

void TKeyin::vDisplayKeyError(int number) {
    trace(7, "TKeyin::vDisplayKeyError");
    // Only error numbers below ErrTimeout beep, and only when a beep callback is set; without
    // texts_ the message "not found" is shown.
    if (number < ErrTimeout && beep) beep();
    globals_.showErrorMessage(texts_ ? texts_->loadStr(number) : std::string("not found"));
}
