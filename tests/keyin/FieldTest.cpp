// Fields filled in through the edit box: what each key does, every way a
// field ends and the reply the host gets for it, formatting, justification,
// the screen afterwards, timeouts and the edit box itself.
#include <fstream>
#include <functional>
#include <sstream>

#include "KeyinFixture.h"

namespace {

using K = TKeyin;

// One row of the reply table. Length 0 lets the mask set the field's size. reply holds the
// terminator and data without the lead-in and the closing 0x14, which the loop adds. errors holds
// the key error codes shown, joined in order.
struct ReplyCase {
    const char* name;
    uint32_t attributes;
    std::string mask;
    int length;
    const char* screenText;  // under the field before it starts
    std::string keys;
    std::string reply;   // terminator and data; empty: nothing sent
    const char* errors;  // key errors shown, in order
};

}  // namespace

// In these rows, a reply that starts with '0' carries the data padded to the field length. For
// example, with mask "999.99" and FixedChars, typing "1.5" gives "  1.50", while a single "5"
// becomes "   .05". Without FixedChars, "12345" is sent as five digits with no point. Other first
// characters, such as '1', '2', '3', '4', '6' or ';', stand for the other ways a field ends and
// carry no data except '4', which carries the blanked field.
TEST_F(KeyinTest, RepliesForEveryWayAFieldEnds) {
    const ReplyCase cases[] = {
        {"next key first", K::Next, "", 5, "", "/", "6", ""},
        {"next key disabled", 0, "", 5, "", "/", "", "5001"},
        {"next key after a digit, 9 position", K::Next, "999", 0, "", "1/", "", "5001"},
        {"next key after a letter, X position", K::Next, "XXX", 0, "", "a/\r", "0a/ ", ""},
        {"Slash makes it data", K::Next | K::Slash, "XXX", 0, "", "/\r", "0/  ", ""},
        {"backup", 0, "", 5, "", "[", "1", ""},
        {"backup refused", K::NoBackup, "", 5, "", "[", "", "5001"},
        {"done", K::Done, "", 5, "", "'", "2", ""},
        {"done refused", 0, "", 5, "", "'", "", "5001"},
        {"IgnoreAll makes done data", K::Done | K::IgnoreAll, "", 3, "", "'\r", "0'  ", ""},
        {"query", K::QueryTable, "", 5, "", "?", "5", ""},
        {"query refused", 0, "", 5, "", "?", "", "5001"},
        {"down", K::Down, "", 5, "", ";", "7", ""},
        {"down refused", 0, "", 5, "", ";", "", "5001"},
        {"bypass", K::Bypass, "", 5, "", "$", "9", ""},
        {"bypass refused", 0, "", 5, "", "$", "", "5001"},
        {"DollarSign makes it data", K::Bypass | K::DollarSign, "", 3, "", "$\r", "0$  ", ""},
        {"dup", 0, "", 5, "ABC", "]", "3", ""},
        {"dup on an empty required field", K::Required, "", 5, "", "]", "", "5002"},
        {"Enter unchanged with data", 0, "", 5, "ABC", "\r", "3", ""},
        {"Enter unchanged, empty, required", K::Required, "", 5, "", "\r", "", "5002"},
        {"Enter with typed data", 0, "", 5, "", "ab\r", "0ab   ", ""},
        {"Enter after typing and rubbing out", 0, "", 3, "", "a\b\r", "4   ", ""},
        {"same, required", K::Required, "", 3, "", "a\b\r", "", "5002"},
        {"AllRequired empty", K::AllRequired, "", 3, "", "a\b\r", "", "5002"},
        {"AllRequired blank inside", K::AllRequired, "", 4, "", "a b\r", "", "5007"},
        {"AllRequired full", K::AllRequired, "", 4, "", "ab\r", "0ab  ", ""},
        {"key 0xFF", 0, "", 3, "", "a\xFF", ";", ""},
        {"key 0xFF first", 0, "", 3, "", "\xFF", ";", ""},
        {"AlphaContinue letter", K::AlphaContinue, "AAA", 0, "XYZ", "m", "0M  ", ""},
        {"AlphaContinue plus", K::AlphaContinue, "", 3, "", "+", "0+  ", ""},
        {"AlphaContinue digit is input", K::AlphaContinue, "", 3, "", "5\r", "05  ", ""},
        {"continuous", K::Continuous, "", 3, "", "abc", "0abc", ""},
        {"continuous with fixed end", K::Continuous, "99-9", 0, "", "123", "0123", ""},
        {"full field", 0, "", 2, "", "abc\r", "0ab", "5003"},
        {"upper-case positions", 0, "AA!", 0, "", "ab-\r", "0AB-", ""},
        {"letters only", 0, "aa", 0, "", "a1b\r", "0ab", "5001"},
        {"numeric refuses letters", K::Numeric, "999", 0, "", "1x2\r", "012 ", "5004"},
        {"numeric minus in a 9 position", K::Numeric, "999", 0, "", "-\r", "3", "5001"},
        {"signed field", K::Numeric, "#99", 0, "", "-12\r", "0-12", ""},
        {"minus alone is no number", K::Numeric, "#99", 0, "", "-\r", "", "5006"},
        {"whole number minus", K::WholeNum, "999", 0, "", "-", "", "5001"},
        {"whole number point", K::WholeNum, "999", 0, "", ".", "", "5001"},
        {"whole number letter", K::WholeNum, "999", 0, "", "x", "", "5004"},
        {"whole number zeros", K::WholeNum, "999", 0, "", "000\r", "", "5006"},
        {"whole number", K::WholeNum, "999", 0, "", "7\r", "07  ", ""},
        {"decimal typed without point", K::Numeric, "999.99", 0, "", "12345\r", "012345", ""},
        {"decimal, fixed chars sent", K::Numeric | K::FixedChars, "999.99", 0, "", "12345\r", "0123.45", ""},
        {"decimal typed with point", K::Numeric | K::FixedChars, "999.99", 0, "", "1.5\r", "0  1.50", ""},
        {"decimal, one digit", K::Numeric | K::FixedChars, "999.99", 0, "", "5\r", "0   .05", ""},
        {"second point", K::Numeric, "999.99", 0, "", "1.2.", "", "5001"},
        {"point past the decimal position", K::Numeric, "999.99", 0, "", "1234.", "", "5001"},
        {"decimals full", K::Numeric, "999.99", 0, "", "1.234", "", "5003"},
        {"negative decimal", K::Numeric | K::FixedChars, "#999.99", 0, "", "-1.5\r", "0  -1.50", ""},
        {"separators", K::WholeNum | K::FixedChars, "9,999", 0, "", "1234\r", "01,234", ""},
        {"separators left out", K::WholeNum, "9,999", 0, "", "1234\r", "01234", ""},
        {"small number needs no separator", K::WholeNum | K::FixedChars, "9,999", 0, "", "12\r", "0   12",
         ""},
        {"too many digits for the mask", K::Numeric, "99.9", 0, "", "1234\r", "", "5006"},
        {"justify zeroes", K::JustifyZeroes, "", 5, "", "42\r", "000042", ""},
        {"justify spaces", K::JustifySpaces, "", 5, "", "42\r", "0   42", ""},
        {"justify zeroes, negative", K::Numeric | K::JustifyZeroes, "#9999", 0, "", "-42\r", "0-0042", ""},
        {"justify zeroes, decimal", K::Numeric | K::JustifyZeroes, "999.99", 0, "", "1.5\r", "000150", ""},
        {"empty field not zero filled", K::JustifyZeroes, "", 3, "", "1\b\r", "4   ", ""},
        {"trailing spaces", K::TrailSpaces, "", 4, "", "ab\r", "0ab  ", ""},
        {"date with fixed characters", 0, "99/99/99", 0, "", "123199\r", "0123199", ""},
        {"date sent with its slashes", K::FixedChars, "99/99/99", 0, "", "123199\r", "012/31/99", ""},
        {"date letter refused", 0, "99/99/99", 0, "", "1a", "", "5001"},
    };
    // LMR mode (lead-in 0xFC) and ITC mode (ESC).
    for (const uint8_t lead : {uint8_t(0xFC), uint8_t(0x1B)}) {
        // The whole table runs once per lead-in. None of the typed bytes needs escaping, so the
        // two runs differ only in the first byte of each reply.
        globals.replyLeadIn = lead;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (lead == 0x1B ? " (ITC)" : " (LMR)"));
            // The screen text and the output of earlier cases are cleared. sent() and errors() are
            // read and discarded so that the checks below see only this case's output.
            screen.clearallpages();
            onScreen(kRow, kColumn, c.screenText);
            sent();
            errors();
            start(c.attributes, c.mask, c.length);
            box.press(c.keys);
            // A non-empty reply is framed by the lead-in and a closing 0x14. An empty one means
            // nothing at all is sent, not even the frame.
            const std::string reply = c.reply.empty() ? std::string()
                                                      : static_cast<char>(lead) + c.reply + "\x14";
            EXPECT_EQ(sent(), reply);
            EXPECT_EQ(errors(), c.errors);
            // reset closes any field that a refused key left open, so the next case starts a new
            // field.
            keyin.reset();
        }
    }
}

TEST_F(KeyinTest, RefusedKeyDoesNotMakeTheNextKeyASmartKey) {
    start(K::Next, "XXX9");
    box.press("ab");
    box.down(0x27);  // Right, to the end of the data
    box.press("c");
    box.press("x");  // refused by the "9" position
    EXPECT_EQ(errors(), "5001");
    // After 'x' is refused, the cursor is still on the "9" position. The slash is therefore
    // checked as data there and refused, and the field stays open.
    box.press("/");  // still refused data, not the next key
    EXPECT_EQ(errors(), "5001");
    EXPECT_EQ(sent(), "");
    EXPECT_TRUE(keyin.isActive());
}

// With EnterClear, the first Enter on an unchanged field blanks it and keeps the field open. The
// second Enter then sends the blanked field with terminator '4', as a field emptied by rubbing out
// does.
TEST_F(KeyinTest, EnterClearClearsAnUnchangedFieldAndStaysOpen) {
    onScreen(kRow, kColumn, "ABC");
    start(K::EnterClear, "", 3);
    box.press("\r");
    EXPECT_EQ(sent(), "");
    EXPECT_TRUE(keyin.isActive());
    EXPECT_EQ(box.shown, "   ");
    box.press("\r");
    EXPECT_EQ(sent(), lmr("4   "));
}

// The key codes are Windows virtual keys, for example 0x70 to 0x7A for F1 to F11, 0x24 for Home
// and 0x50 for 'P'. Each number enables the bit 0x80000000 >> number in the mask and is sent as
// the single byte 100 + number. F5, for example, is number 1, its bit is 0x40000000, and it is
// sent as 'e'.
TEST_F(KeyinTest, FunctionKeysThroughTheMask) {
    struct Case {
        uint32_t vk;
        bool shift, ctrl, alt;
        int number;
    };
    const Case cases[] = {
        {0x74, false, false, false, 1},  {0x74, true, false, false, 14},  {0x78, true, false, false, 29},
        {0x79, true, false, false, 9},   {0x70, false, false, false, 31}, {0x70, true, false, false, 21},
        {0x7A, false, false, false, 30}, {0x22, false, false, false, 8},  {0x26, false, false, false, 22},
        {0x24, false, false, false, 0},  {0x50, false, true, false, 16},  {0x23, false, false, false, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(K::functionKeyNumber(c.vk, c.shift, c.ctrl), c.number);
        keyin.fkeymask(0x80000000u >> c.number);
        start(0, "", 5);
        box.press("ab");
        box.down(c.vk, c.shift, c.ctrl, c.alt);
        EXPECT_EQ(sent(), lmr(std::string(1, static_cast<char>(100 + c.number))));
        EXPECT_FALSE(keyin.isActive());
        // A function key ends the field and puts the field's initial blanks back on the screen,
        // even though "ab" was typed.
        EXPECT_EQ(fieldOnScreen(), "     ");  // the initial content back
    }
    // Ctrl+A and Shift+Home have no function key number. Shift+Home cancels the edits instead.
    EXPECT_EQ(K::functionKeyNumber(0x41, false, true), -1);
    EXPECT_EQ(K::functionKeyNumber(0x24, true, false), -1);

    // Not enabled: refused, the field stays open.
    keyin.fkeymask(0x40000000u);  // F5 only
    start(0, "", 5);
    errors();
    box.down(0x75);  // F6
    EXPECT_EQ(errors(), "5005");
    EXPECT_TRUE(keyin.isActive());
    box.down(0x74, false, false, true);  // Alt+F5: nothing
    EXPECT_TRUE(keyin.isActive());
    box.down(0x41);  // a letter key has no number: nothing
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(sent(), "");
}

// A key of 0 types the next string from typed, in order. The others are virtual keys: Home 0x24,
// Left 0x25, Right 0x27, End 0x23, Insert 0x2D and Delete 0x2E, with the flag meaning Shift. For
// example, in "insert", "ac" is typed, then Home and Right put the cursor at 1, and in insert mode
// "b" pushes "c" right to give "abc".
TEST_F(KeyinTest, EditingKeys) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, bool>> downs;  // key, shift; 0: type the next text
        std::vector<std::string> typed;
        const char* data;
    };
    const Case cases[] = {
        {"insert",
         {{0, false}, {0x24, false}, {0x27, false}, {0x2D, false}, {0, false}},
         {"ac", "b"},
         "abc  "},
        {"overwrite", {{0, false}, {0x24, false}, {0, false}}, {"abc", "x"}, "xbc  "},
        {"delete", {{0, false}, {0x24, false}, {0x2E, false}}, {"abc"}, "bc   "},
        {"delete to the end", {{0, false}, {0x24, false}, {0x27, false}, {0x2E, true}}, {"abc"}, "a    "},
        {"left and backspace", {{0, false}, {0x25, false}, {0, false}}, {"abc", "\b"}, "ac   "},
        {"end", {{0, false}, {0x24, false}, {0x23, false}, {0, false}}, {"ab", "c"}, "abc  "},
        {"right stops at the data end",
         {{0, false}, {0x24, false}, {0x27, false}, {0x27, false}, {0x27, false}, {0, false}},
         {"a", "b"},
         "ab   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(0, "", 5);
        size_t t = 0;
        for (const auto& [vk, shift] : c.downs) {
            if (vk == 0)
                box.press(c.typed.at(t++));
            else
                box.down(vk, shift);
        }
        EXPECT_EQ(keyin.data(), c.data);
        EXPECT_TRUE(keyin.modified());
        keyin.reset();
    }
}

// The data is "-1 " with the sign in the mask's '#' position. In insert mode, a digit at position
// 0 would push the sign out of that position, so it is refused with 5001 and the data is
// unchanged.
TEST_F(KeyinTest, InsertModeKeepsASignInItsPosition) {
    start(K::Numeric, "#99");
    box.press("-1");
    box.down(0x24);  // Home
    box.down(0x2D);  // Insert
    errors();
    box.press("2");
    EXPECT_EQ(errors(), "5001");
    EXPECT_EQ(keyin.data(), "-1 ");
}

// Panel 7 shows "INS". Each case ends insert mode a different way, and each must clear both the
// panel and insertMode().
TEST_F(KeyinTest, TheInsIndicatorShowsInsertModeUntilItOrTheFieldEnds) {
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"Insert again", [&] { box.down(0x2D); }},
        {"Enter", [&] { box.press("\r"); }},
        {"reset", [&] { keyin.reset(); }},
        {"a new field", [&] { start(0, "", 5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(0, "", 5);
        EXPECT_EQ(statusBar.panels[7], "");
        box.down(0x2D);  // Insert
        EXPECT_EQ(statusBar.panels[7], "INS");
        box.press("a");
        EXPECT_EQ(statusBar.panels[7], "INS") << "typing keeps insert mode";
        c.end();
        EXPECT_EQ(statusBar.panels[7], "");
        EXPECT_FALSE(keyin.insertMode());
        keyin.reset();
    }
}

// Shift+Home puts back the field's initial screen content and clears the modified flag. Enter then
// counts as unchanged and sends '3', and the screen keeps "HELLO".
TEST_F(KeyinTest, ShiftHomeCancelsTheEdits) {
    onScreen(kRow, kColumn, "HELLO");
    start(0, "", 5);
    box.press("xy");
    EXPECT_EQ(keyin.data(), "xy   ");  // the first key replaced what was there
    box.down(0x24, true);
    EXPECT_EQ(keyin.data(), "HELLO");
    EXPECT_FALSE(keyin.modified());
    EXPECT_EQ(keyin.cursor(), 0);
    box.press("\r");
    EXPECT_EQ(sent(), lmr("3"));
    EXPECT_EQ(fieldOnScreen(), "HELLO");
}

// A mask's fixed characters are taken from the mask, not from the screen. "12345" under "99/99"
// therefore gives "12/45". With "99.99", only the digits of "12.50" are kept, padded to five.
// Under "(XXX)", the cursor starts at 1, the first position that can be typed in.
TEST_F(KeyinTest, InitialContentFromTheScreen) {
    struct Case {
        uint32_t attributes;
        std::string mask;
        const char* screenText;
        const char* data;
        int cursor;
    };
    const Case cases[] = {
        {0, "XXXXX", "HELLO", "HELLO", 0},          {K::Preclear, "XXXXX", "HELLO", "     ", 0},
        {K::Numeric, "99.99", "12.50", "1250 ", 0}, {K::Numeric, "#9.99", "-1.25", "-125 ", 0},
        {0, "99/99", "12345", "12/45", 0},          {0, "(XXX)", "abcde", "(bcd)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        screen.clearallpages();
        onScreen(kRow, kColumn, c.screenText);
        start(c.attributes, c.mask);
        EXPECT_EQ(keyin.data(), c.data);
        EXPECT_EQ(keyin.cursor(), c.cursor);
        keyin.reset();
    }
}

// The field is at column 10. Its five cells get "ab" and blanks, while the text on both sides is
// kept. Rows 23 and 24 are blanked, and the cursor returns to the field's start.
TEST_F(KeyinTest, FinishedFieldIsWrittenBackAndTheStatusAreaErased) {
    onScreen(kRow, 0, "Name:");
    onScreen(kRow, kColumn, "HELLO");
    onScreen(kRow, 20, "after");
    onScreen(23, 0, "row 23 text");
    screen.writeUSLstr("status line");
    start(0, "", 5);
    box.press("ab\r");
    EXPECT_EQ(sent(), lmr("0ab   "));
    EXPECT_EQ(screen.getText(kRow, 0, 25), "Name:     ab        after");
    EXPECT_EQ(screen.getText(23, 0, 11), "           ");
    EXPECT_EQ(screen.getText(24, 0, 11), "           ");
    EXPECT_EQ(screen.getCursorRow(), kRow);
    EXPECT_EQ(screen.getCursorColumn(), kColumn);

    // Kept when the field says so.
    onScreen(23, 0, "row 23 text");
    screen.writeUSLstr("status line");
    start(K::NoEraseUSL | K::NoEraseLine24, "", 5);
    box.press("c\r");
    EXPECT_EQ(screen.getText(23, 0, 11), "row 23 text");
    EXPECT_EQ(screen.getText(24, 0, 11), "status line");
}

// A quiet field starts its box empty and shows one 'X' per typed character. The screen afterwards
// gets 'X' in all six cells, not just in the three typed.
TEST_F(KeyinTest, QuietFieldShowsNoCharacters) {
    onScreen(kRow, kColumn, "SECRET");
    start(K::Quiet, "", 6);
    EXPECT_TRUE(box.quiet);
    EXPECT_EQ(box.shown, "");  // starts empty
    box.press("pw1");
    EXPECT_EQ(box.shown, "XXX");
    EXPECT_EQ(box.cursor, 3);
    box.press("\r");
    EXPECT_EQ(sent(), lmr("0pw1   "));
    EXPECT_EQ(fieldOnScreen(6), "XXXXXX");
}

// The box is placed by multiplying the field's cells by the cell size: column 10 times 9 gives
// left 90. Panel 4 shows "Smart" while a field is open, or "IPC" when ipcFlag is set. reset does
// not clear "IPC".
TEST_F(KeyinTest, EditBoxOverTheFieldWhileItIsActive) {
    globals.cellWidth = 9;
    globals.cellHeight = 18;
    globals.terminalFont.face = "Courier";
    start(0, "XXXXXX");
    EXPECT_EQ(box.left, kColumn * 9);
    EXPECT_EQ(box.top, kRow * 18);
    EXPECT_EQ(box.width, 6 * 9);
    EXPECT_EQ(box.height, 18);
    EXPECT_EQ(box.maxLength, 6);
    EXPECT_EQ(box.font.face, "Courier");
    EXPECT_EQ(box.textColor, 0x000000u);
    EXPECT_EQ(box.backColor, 0xDDDDDDu);
    EXPECT_TRUE(box.visible);
    EXPECT_TRUE(box.focused);
    EXPECT_EQ(statusBar.panels[4], "Smart");
    box.press("ab");
    EXPECT_EQ(box.shown, "ab    ");
    EXPECT_EQ(box.cursor, 2);
    box.press("\r");
    EXPECT_EQ(sent(), lmr("0ab    "));
    EXPECT_FALSE(box.visible);
    EXPECT_FALSE(box.focused);
    EXPECT_EQ(statusBar.panels[4], "");

    globals.ipcFlag = true;
    start(0, "XXX");
    EXPECT_EQ(statusBar.panels[4], "IPC");
    keyin.reset();
    EXPECT_EQ(statusBar.panels[4], "IPC");
    EXPECT_FALSE(box.visible);
    EXPECT_FALSE(keyin.isActive());
    EXPECT_EQ(sent(), "");  // an abandoned field sends nothing
}

// The IPC link is told each reply exactly as framed for the host, lead-in and 0x14 included.
TEST_F(KeyinTest, RepliesInItcModeAndToTheIpcLink) {
    globals.replyLeadIn = 0x1B;
    start(K::Next, "", 3);
    box.press("/");
    EXPECT_EQ(sent(),
              "\x1B"
              "6\x14");
    start(0, "", 3);
    box.press("ok\r");
    EXPECT_EQ(sent(),
              "\x1B"
              "0ok \x14");
    ASSERT_EQ(events.responses.size(), 2u);
    EXPECT_EQ(events.responses[0],
              "\x1B"
              "6\x14");
    EXPECT_EQ(events.responses[1],
              "\x1B"
              "0ok \x14");
}

// Typed characters that could end the reply or read as a lead-in travel
// through the host byte escape; the IPC link is told the reply as sent.
TEST_F(KeyinTest, DataBytesThatCouldEndTheReplyAreEscaped) {
    // With lead-in 0xFC, 0xFC goes out as 0xFB 0x2C, 0xF0 as 0xFB 0x20 and 0xF5 as 0xFB 0x25,
    // while 0xEF passes as it is. An escaped byte still fills one field position, so "a\xF5" is
    // padded with one blank. With ESC as lead-in, no byte is escaped.
    const struct {
        uint8_t leadIn;
        std::string typed, reply;
    } cases[] = {
        {0xFC, "\xFC\xF0\xEF",
         "\xFC"
         "0"
         "\xFB\x2C"
         "\xFB\x20"
         "\xEF"
         "\x14"},
        {0xFC, "a\xF5",
         "\xFC"
         "0"
         "a"
         "\xFB\x25"
         " "
         "\x14"},
        {0x1B, "\xFC\xF0\xEF",
         "\x1B"
         "0"
         "\xFC\xF0\xEF"
         "\x14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.leadIn));
        globals.replyLeadIn = c.leadIn;
        events.responses.clear();
        start(0, "", 3);
        box.press(c.typed + "\r");
        EXPECT_EQ(sent(), c.reply);
        ASSERT_EQ(events.responses.size(), 1u);
        EXPECT_EQ(events.responses[0], c.reply);
    }
}

// The error text comes from language text 5001, prefixed "E:". The next key press clears the
// message area with "I:". The timeout's 5008 has no text, so "E5008" is shown, and no second beep
// follows.
TEST_F(KeyinTest, KeyErrorsShowTheirTextAndBeepBelowTheTimeouts) {
    language.texts[5001] = "That key is not allowed here";
    start(0, "", 3, 5);
    box.press("'");
    ASSERT_FALSE(statusBar.messages.empty());
    EXPECT_EQ(statusBar.messages.back(), "E:That key is not allowed here");
    EXPECT_EQ(beeps, 1);
    box.press("a");  // a key press clears the message area first
    EXPECT_EQ(statusBar.messages.back(), "I:");
    timer().fire();
    EXPECT_EQ(statusBar.messages.back(), "E:E5008");
    EXPECT_EQ(beeps, 1);
}

// The shorter of the field's seconds and the security minutes sets the single-shot timer. A tie
// goes to the field's timeout, which sends ';' with 5008. The security timeout sends 'p' with
// 5009. Either way the field's initial screen text is put back.
TEST_F(KeyinTest, Timeouts) {
    struct Case {
        int seconds;
        uint8_t securityMinutes;
        int interval;
        const char* reply;
        const char* error;
    };
    const Case cases[] = {
        {5, 0, 5000, ";", "5008"},
        {5, 2, 5000, ";", "5008"},  // the field's own timeout comes first
        {0, 2, 120000, "p", "5009"},
        {60, 1, 60000, ";", "5008"},  // same interval, still the keyin timeout
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        keyin.setSecurity(c.securityMinutes);
        screen.clearallpages();
        onScreen(kRow, kColumn, "INIT");
        start(0, "", 5, c.seconds);
        box.press("ab");
        EXPECT_TRUE(timer().isActive());
        EXPECT_EQ(timer().interval, c.interval);
        EXPECT_TRUE(timer().singleShot);
        errors();
        timer().fire();
        EXPECT_EQ(sent(), lmr(c.reply));
        EXPECT_EQ(errors(), c.error);
        EXPECT_EQ(fieldOnScreen(), "INIT ");
        EXPECT_FALSE(keyin.isActive());
    }
    keyin.setSecurity(0);
    start(0, "", 5, 0);
    EXPECT_FALSE(timer().isActive());
    box.press("a\r");
    EXPECT_FALSE(timer().isActive());  // stopped with the field
}

// A stretch of 2 lets the 3-position field grow to 5, so the sixth key is refused with 5003. The
// reply carries all five characters, but only the field's three cells are written back.
TEST_F(KeyinTest, KeyStretchGrowsATextField) {
    keyin.setKeyStretch(2);
    start(0, "", 3);
    box.press("abcde");
    EXPECT_EQ(keyin.fieldLength(), 5);
    EXPECT_EQ(box.shown, "cde");  // the box scrolls with the cursor
    box.press("f");
    EXPECT_EQ(errors(), "5003");
    box.press("\r");
    EXPECT_EQ(sent(), lmr("0abcde"));
    EXPECT_EQ(fieldOnScreen(3), "abc");  // the field's cells only

    start(K::Numeric, "999");  // numbers do not stretch
    box.press("1234");
    EXPECT_EQ(errors(), "5003");
}

// The fifth start argument, 8, is the field's maximum while the box stays 4 cells wide. After six
// characters the cursor is at 6, so the view is scrolled by 3 to show "def " with the box cursor
// at 3. The reply is padded to 8, and the '|' after the four cells is kept.
TEST_F(KeyinTest, StretchFieldScrollsInsideItsBox) {
    onScreen(kRow, kColumn + 4, "|");
    keyin.setStretch(true);
    start(0, "", 4, 0, 8);
    EXPECT_EQ(box.maxLength, 8);
    EXPECT_EQ(box.width, 4 * globals.cellWidth);
    box.press("abcdef");
    EXPECT_EQ(keyin.scrollOffset(), 3);
    EXPECT_EQ(box.shown, "def ");
    EXPECT_EQ(box.cursor, 3);
    box.down(0x24);  // Home
    EXPECT_EQ(box.shown, "abcd");
    box.press("\r");
    EXPECT_EQ(sent(), lmr("0abcdef  "));
    EXPECT_EQ(screen.getText(kRow, kColumn, 5), "abcd|");

    // The flag lasts for one field only.
    start(0, "", 4, 0, 8);
    EXPECT_EQ(keyin.fieldLength(), 4);
}

// With LeadByteCodePage, 0x81 starts a two-byte character. dbcMark marks its bytes 1 and 2, and
// single bytes 0. One backspace removes both bytes of the pair. A pair that would start in the
// last position is refused with 5003.
TEST_F(KeyinTest, DoubleByteInput) {
    LeadByteCodePage codePage;
    globals.codePage = &codePage;
    globals.doubleByteInput = true;
    start(0, "", 4);
    box.press(
        "\x81\x40"
        "a");
    EXPECT_EQ(keyin.dbcMark(0), 1);
    EXPECT_EQ(keyin.dbcMark(1), 2);
    EXPECT_EQ(keyin.dbcMark(2), 0);
    box.press("\b");  // rubs out "a"
    box.press("\b");  // rubs out both bytes
    EXPECT_EQ(keyin.data(), "    ");
    box.press("abc\x82\x41");  // no room for the pair in the last position
    EXPECT_EQ(errors(), "5003");
    EXPECT_EQ(keyin.data(), "abc ");
    box.press("\r");
    EXPECT_EQ(sent(), lmr("0abc "));

    start(0, "", 3);
    // The pair 0x81 0x20 fills two positions. The reply shows 0x81, then that 0x20, then one blank
    // of padding.
    box.press("\x81\x20");  // the second byte is taken whatever it is
    box.press("\r");
    EXPECT_EQ(sent(), lmr("0\x81  "));
}

TEST_F(KeyinTest, CapsLockIsNotAFieldKey) {
    // The window tells the operator's caps-lock presses from its own; in
    // the field either one changes nothing.
    start(0, "", 3);
    box.press("a");
    box.down(0x14);
    EXPECT_TRUE(keyin.isActive());
    EXPECT_EQ(keyin.data(), "a  ");
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(sent(), "");
}

TEST_F(KeyinTest, FieldToFieldTimes) {
    // The dump holds three 8-digit hex times. Here they are 0xBB8, 0x7D0 and 0x3E8, that is 3000,
    // 2000 and 1000. The host's 2000 is the 3000 between starts less the operator's 1000.
    uint8_t dump[24];
    clock.now = 1000;
    keyin.f2ftimerstart();
    clock.now = 1500;
    start(0, "", 3);
    clock.now = 2500;
    box.press("a\r");
    clock.now = 4000;
    start(0, "", 3);
    keyin.f2fdumptimes(dump);
    // Start to start, reply to next start (the host's time), start to
    // reply (the operator's time).
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dump), 24), "00000BB8000007D0000003E8");
    // After f2ftimerstop, the field ended at 9000 does not change the total of 3000. f2ftimerstart
    // clears the dumped times back to zeros.
    keyin.f2ftimerstop();
    clock.now = 9000;
    box.press("\r");
    start(0, "", 3);
    EXPECT_EQ(keyin.f2fTotal(0), 3000u);
    keyin.f2ftimerstart();
    keyin.f2fdumptimes(dump);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dump), 24), std::string(24, '0'));
}

// Two points make the numeric mask unusable, so a plain field of the given length 4 opens and
// takes "12" as text.
TEST_F(KeyinTest, RefusedMaskOpensAPlainField) {
    start(K::Numeric, "99.9.9", 4);
    EXPECT_TRUE(keyin.isActive());
    EXPECT_EQ(keyin.fieldLength(), 4);
    box.press("12\r");
    EXPECT_EQ(sent(), lmr("012  "));
}

// Shift+Home returns the field to its 3 positions, so the stretch of 2 is available again for
// "wxyz".
TEST_F(KeyinTest, CancelGivesBackStretchedPositions) {
    keyin.setKeyStretch(2);
    start(0, "", 3);
    box.press("abcd");
    EXPECT_EQ(keyin.fieldLength(), 4);
    box.down(0x24, true);  // Shift+Home
    EXPECT_EQ(keyin.fieldLength(), 3);
    EXPECT_EQ(keyin.data(), "   ");
    box.press("wxyz");
    box.press("\r");
    EXPECT_EQ(sent(), lmr("0wxyz"));  // the two positions may be used again
}

TEST_F(KeyinTest, FieldLongerThanTheRestOfTheRowIsNotWrittenIntoTheNext) {
    onScreen(kRow + 1, 0, "next row");
    // The mask gives ten positions starting at column 75. Only the five cells up to the row's end
    // are written back, and row kRow + 1 is untouched.
    keyin.smartKeyin(75, kRow, 5, 0, 0, 0, std::string(10, 'X'));
    box.press("abcdefghij\r");
    EXPECT_EQ(sent(), lmr("0abcdefghij"));
    EXPECT_EQ(screen.getText(kRow, 75, 5), "abcde");
    EXPECT_EQ(screen.getText(kRow + 1, 0, 8), "next row");
}

// Each step is there for one trace line. "1x" logs the refused 'x', and F5 (0x74) is logged as
// 't'. The first timer fire ends a field with a 3-second timeout, giving "keyin timeout fired".
// The second fire ends a field with no timeout of its own, so the security minutes run it and give
// "SOX timeout fired".
TEST_F(KeyinTest, TraceLinesOfAField) {
    const std::string path = ::testing::TempDir() + "keyin_field_trace.log";
    globals.logger().Open(path);
    globals.logger().traceOn(true);
    globals.logger().settraceLevel(8);
    onScreen(kRow, kColumn, "INIT");
    keyin.fkeymask(0x40000000);
    keyin.setSecurity(2);
    start(K::Numeric, "99.9", 4, 3);
    box.press("1x");
    box.down(0x74);
    start(0, "", 4, 3);
    timer().fire();
    start(0, "", 4, 0);
    timer().fire();
    globals.logger().Close();
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string log = s.str();
    // The file is removed before the checks, so a failing check still leaves no trace file behind.
    std::remove(path.c_str());
    for (const char* line : {"TKeyin::fkeymask  mask = 40000000", "TKeyin::setSecurity  mode = 02",
                             "TKeyin::smartKeyin 10 5 4 0 4096 3 99.9", "initialScreenString =          INIT",
                             "InitialFld =INIT", "TKeyin::keyinEditKeyPress  key = x , [0x78]",
                             "TKeyin::iGetNextKeyin", "TKeyin::vDisplayKeyError",
                             "TKeyin::keyinEditKeyDown  key = t , [0x74]", "TKeyin::vSmartKeyinComplete",
                             "TKeyin::keyinTimerTimer", "keyin timeout fired", "SOX timeout fired"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}
