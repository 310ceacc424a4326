// TKeyin: smart keyin. The host hands the emulator one input field at a
// time: where it is, how long, what may be typed in each position (the field
// mask), which smart keys may end it and how the value is to be formatted
// (the 24-bit field attribute mask). The operator types into an edit box
// laid over the field; every key comes here, is checked against the mask
// and the attributes, and the finished value is formatted, justified,
// written back into the screen model and sent to the host as one reply:
// lead-in, terminator code, data, 0x14.
//
// Below the toolkit line: the edit box, the timer, the clock and the
// code page are platform interfaces handed in by the owner; any of them may
// be absent (headless replay, tests), and the engine then does without.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/Logger.h"

class CodePage;
class Clock;
class KeyinBox;
class KeyinEvents;
class TEScreen;
class TGlobals;
class Texts;
class Timer;
class TimerFactory;

class TKeyin {
public:
    // Field attribute bits.
    enum Attribute : uint32_t {
        NoBackup = 0x000001,
        EnterClear = 0x000002,
        Required = 0x000004,
        Done = 0x000008,
        QueryTable = 0x000010,
        Next = 0x000020,
        Down = 0x000040,
        Bypass = 0x000080,
        AlphaContinue = 0x000100,
        Continuous = 0x000200,
        AllRequired = 0x000400,
        WholeNum = 0x000800,
        Numeric = 0x001000,
        TrailSpaces = 0x002000,
        JustifyZeroes = 0x004000,
        JustifySpaces = 0x008000,
        NoEraseLine24 = 0x010000,
        Quiet = 0x020000,
        FixedChars = 0x040000,
        NoEraseUSL = 0x080000,
        Preclear = 0x100000,
        DollarSign = 0x200000,
        Slash = 0x400000,
        IgnoreAll = 0x800000,
    };

    // Mask codes, one per field position; any other value is a fixed
    // character shown in its position.
    static constexpr uint8_t CodeDigit = 0xD0;      // "9"
    static constexpr uint8_t CodeSigned = 0xD1;     // "#"
    static constexpr uint8_t CodeUpper = 0xD2;      // "A"
    static constexpr uint8_t CodeLetter = 0xD3;     // "a"
    static constexpr uint8_t CodeAny = 0xD4;        // "X"
    static constexpr uint8_t CodeAnyUpper = 0xD5;   // "!"
    static constexpr uint8_t CodePoint = 0xD6;      // "."
    static constexpr uint8_t CodeSeparator = 0xD7;  // ","

    // Key press results, kept as the pending key state.
    enum KeyResult : int { Stay = 0, EndNoData = 1, EndWithData = 2, Input = 3 };

    // Terminator codes of the reply.
    static constexpr uint8_t TermData = '0';
    static constexpr uint8_t TermBackup = '1';
    static constexpr uint8_t TermDone = '2';
    static constexpr uint8_t TermUnchanged = '3';
    static constexpr uint8_t TermEmpty = '4';
    static constexpr uint8_t TermQuery = '5';
    static constexpr uint8_t TermNext = '6';
    static constexpr uint8_t TermDown = '7';
    static constexpr uint8_t TermBypass = '9';
    static constexpr uint8_t TermTimeout = ';';
    static constexpr uint8_t TermSecurity = 'p';
    static constexpr uint8_t TermFunctionBase = 100;

    // Key error numbers; their texts are language texts of the same number.
    enum KeyError : int {
        ErrNotAllowed = 5001,
        ErrRequired = 5002,
        ErrNoRoom = 5003,
        ErrNotNumeric = 5004,
        ErrKeyNotEnabled = 5005,
        ErrInvalid = 5006,
        ErrBlankInside = 5007,
        ErrTimeout = 5008,
        ErrSecurity = 5009,
    };

    static constexpr int MaxMaskPositions = 80;
    static constexpr int MaxData = 255;
    static constexpr uint32_t BoxTextColor = 0x000000;
    static constexpr uint32_t BoxBackColor = 0xDDDDDD;

    // texts may be null: key errors then read "not found".
    TKeyin(TGlobals& globals, TEScreen& screen, Texts* texts);
    ~TKeyin();
    TKeyin(const TKeyin&) = delete;
    TKeyin& operator=(const TKeyin&) = delete;

    // ---- services, attached by the owner -----------------------------------
    void setBox(KeyinBox* box);
    void setTimerFactory(TimerFactory* timers);
    void setClock(const Clock* clock) { clock_ = clock; }
    // The IPC link; null: nobody is told.
    void setEvents(KeyinEvents* events);
    // The default beep of refused keys.
    std::function<void()> beep;

    // ---- operations of the VX+ engine -----------------------------------------
    void smartKeyin(int column, int row, int length, int maxLength, uint32_t attributes, int seconds,
                    std::string_view mask);
    void reset();
    void fkeymask(uint32_t mask);
    void setSecurity(uint8_t minutes);
    void setKeyStretch(int count) { keyStretch_ = count < 0 ? 0 : count; }
    // Set for the next field by the extended keyin command.
    void setStretch(bool on) { stretch_ = on; }
    void f2ftimerstart();
    void f2ftimerstop();
    // Writes the three field-to-field totals as 24 hexadecimal digits (no
    // terminator) into buffer.
    void f2fdumptimes(uint8_t* buffer) const;

    // ---- the edit box's events and the timer ------------------------------------
    void keyinEditKeyPress(uint8_t key);
    void keyinEditKeyDown(uint32_t virtualKey, bool shift, bool ctrl, bool alt);
    void keyinTimerTimer();

    // ---- field description -----------------------------------------------------
    void setFaStruct(uint32_t mask);
    // Builds the mask codes; the field length, or 0 when the mask is refused.
    int buildMask(int length, std::string_view mask);
    bool bValidChar(uint8_t& ch, uint8_t code) const;
    bool bValidNum(std::string_view value) const;
    // The function-key number of a key, or -1 when it has none.
    static int functionKeyNumber(uint32_t virtualKey, bool shift, bool ctrl);

    // ---- state, for the engine, the window and tests ----------------------------
    bool isActive() const { return active_; }
    bool has(uint32_t attribute) const { return (attributes_ & attribute) != 0; }
    uint32_t attributes() const { return attributes_; }
    int fieldLength() const { return fieldLength_; }
    int fieldStart() const { return fieldStart_; }
    int fieldColumn() const { return column_; }
    int fieldRow() const { return row_; }
    uint8_t maskCode(int position) const;
    uint8_t decimalPoint() const { return decimalPoint_; }
    uint8_t separator() const { return separator_; }
    int cursor() const { return cursor_; }
    bool modified() const { return modified_; }
    bool insertMode() const { return insertMode_; }
    int pendingKeyState() const { return pending_; }
    uint8_t terminator() const { return terminator_; }
    uint32_t functionKeyMask() const { return fkeyMask_; }
    uint8_t securityMinutes() const { return securityMinutes_; }
    int keyStretch() const { return keyStretch_; }
    // The field's characters as they stand.
    std::string data() const;
    std::string initialContent() const;
    uint8_t dbcMark(int position) const;
    int scrollOffset() const { return scrollOffset_; }
    bool f2fEnabled() const { return f2fEnabled_; }
    uint32_t f2fTotal(int i) const { return f2fTotals_[static_cast<size_t>(i)]; }

    struct SmartKeys {
        uint8_t done = 0x27, down = 0x3B, dup = 0x5D, next = 0x2F, query = 0x3F, bypass = 0x24, backup = 0x5B;
    };
    const SmartKeys& smartKeys() const { return keys_; }

private:
    // ---- field set-up -----------------------------------------------------------
    void readSmartKeys();
    void vInitKeyField();
    void vInitData();
    void vCancel();
    void vDisplayFld();
    void startTimer(int seconds);

    // ---- keys ----------------------------------------------------------------------
    int iGetFirstKeyin(uint8_t key);
    int iGetNextKeyin(uint8_t key);
    int storeChar(uint8_t key, uint8_t mark);
    int iProcessField();
    void vInsertFormat();
    void vJustifyField();
    bool validate();
    void vDisplayKeyError(int number);
    void settlePendingState(int result);

    // ---- completion ------------------------------------------------------------------
    void vSmartKeyinComplete(int result);
    void vEraseStatusLine();
    void vSendDataToHost(int length);
    void vSendInRetToHost();
    void sendReply(const std::string& data);
    void clearState();
    void showModeIndicator(bool fieldActive);
    void writeToScreen(const std::string& text);
    void hideBox();

    // ---- positions -------------------------------------------------------------------
    bool enterable(int position) const;
    bool numericField() const { return has(Numeric) || has(WholeNum); }
    bool formattedNumber() const;
    int nextEnterable(int position) const;
    int prevEnterable(int position) const;
    int dataEnd() const;
    bool cursorPastStart() const { return cursor_ > fieldStart_; }
    // Removes the character of an enterable position; the later ones move
    // left and a blank enters at the end.
    void deleteAt(int position);
    // Makes room at an enterable position; false when the field is full.
    bool insertAt(int position);
    bool pointTyped(int* where = nullptr) const;
    bool isLeadByte(uint8_t b) const;
    void placeFixedChars(std::array<uint8_t, MaxData + 1>& buffer) const;
    bool leadingSignPosition(int position) const;

    void trace(int level, std::string_view text) const;
    void tracef(int level, const char* format, ...) const KORVID_PRINTF(3, 4);

    TGlobals& globals_;
    TEScreen& screen_;
    Texts* texts_;
    KeyinBox* box_ = nullptr;
    std::unique_ptr<Timer> timer_;
    const Clock* clock_ = nullptr;
    KeyinEvents* events_;
    std::unique_ptr<KeyinEvents> nullEvents_;

    // The field in progress.
    uint32_t attributes_ = 0;
    SmartKeys keys_;
    std::array<uint8_t, MaxData + 1> codes_{};
    int fieldLength_ = 0;  // positions, stretch positions included
    int startLength_ = 0;  // the positions the field started with
    int startStretchLeft_ = 0;
    int visibleLength_ = 0;  // positions shown on the screen
    int fieldStart_ = 0;
    uint8_t decimalPoint_ = '.';
    uint8_t separator_ = ',';
    uint32_t fkeyMask_ = 0;
    int column_ = 0, row_ = 0;
    bool active_ = false;
    std::array<uint8_t, MaxData + 1> data_{};
    std::array<uint8_t, MaxData + 1> marks_{};
    std::array<uint8_t, MaxData + 1> initial_{};
    int cursor_ = 0;
    bool modified_ = false;
    bool insertMode_ = false;
    int decimalPos_ = 0, decimalDigits_ = 0, integerDigits_ = 0;
    uint8_t terminator_ = 0;
    bool stretch_ = false;
    int maxLength_ = 0;
    int scrollOffset_ = 0;
    int stretchLeft_ = 0;
    uint8_t securityMinutes_ = 0;
    bool securityTimerRunning_ = false;
    int keyStretch_ = 0;
    int pending_ = Stay;
    // Double-byte input: the next key is the second byte of a character,
    // or is to be thrown away with its refused lead byte.
    bool secondBytePending_ = false;
    bool tossNext_ = false;

    // Field-to-field timing: totals of the time between field starts, of
    // the host's time (a reply to the next start) and of the operator's
    // time (a start to its reply), with their time stamps.
    bool f2fEnabled_ = false;
    std::array<uint32_t, 3> f2fTotals_{};
    std::array<uint32_t, 3> f2fStamps_{};
};
