#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "DemoSession.h"
#include "protocol/Harness.h"

using namespace vxhost;

namespace {

bool contains(const Bytes& haystack, const Bytes& needle) { return haystack.find(needle) != Bytes::npos; }

// What the terminal would answer to readscreenline of row: the row as the
// demo drew it (its checked texts on blanks), escaped, between lead-in and 0x14.
Bytes lineReply(const DemoSession& demo, int row, VxMode mode = VxMode::LMR, const std::string& spoil = {}) {
    Bytes line(80, ' ');
    for (const auto& check : demo.checks()) {
        if (check.row == row) line.replace(size_t(check.column - 1), check.text.size(), check.text);
    }
    if (!spoil.empty()) line.replace(30, spoil.size(), spoil);
    return Bytes(1, char(leadIn(mode))) + escapeReply(line, mode) + char(REPLY_END);
}

Bytes cursorReply() {
    return Bytes{char(LMR_LEAD_IN), 0, char(DemoSession::kPromptRow), char(DemoSession::kPromptColumn),
                 char(REPLY_END)};
}

// Answers every readscreenline in out, in order, then the cursor report.
Bytes answerReadBack(DemoSession& demo, const Bytes& out, int spoilRow = 0) {
    Bytes replies;
    const VxWriter vx;
    size_t at = 0;
    while ((at = out.find(Bytes("\xFC\x36", 2), at)) != Bytes::npos) {
        const int row = uint8_t(out[at + 2]);
        replies += lineReply(demo, row, VxMode::LMR, row == spoilRow ? "spoiled" : "");
        at += 3;
    }
    replies += cursorReply();
    return demo.receive(replies);
}

const Bytes kAck("\xF0\x14", 2);
const Bytes kNak("\xF1\x14", 2);

}  // namespace

TEST(DemoSession, FirstTriesTheMenuMacroInLmrAndSql20Mode) {
    DemoSession demo;
    EXPECT_EQ(demo.tick("09:15:00"), "");  // nothing before the start, but the clock is set
    const Bytes out = demo.start("DIVUZE");
    const VxWriter vx;
    EXPECT_EQ(out, VxWriter::oldprotocol() + vx.setlmrsqlmode(0) + vx.exemacro(std::string("MAINMENU")));
    demo.receive(kNak);
    EXPECT_EQ(demo.statusText().rfind(" 09:15:00 DIVUZE", 0), 0u) << demo.statusText();
}

TEST(DemoSession, RecordsTheMenuAsAMacroWhenTheTerminalDoesNotHoldIt) {
    DemoSession demo;
    demo.start("DIVUZE");
    const Bytes out = demo.receive(kNak);
    const VxWriter vx;
    const Bytes define = vx.definenamedmacro("MAINMENU");
    ASSERT_EQ(out.rfind(define, 0), 0u) << printable(out.substr(0, 40));
    const size_t end = out.find(vx.endmacro());
    ASSERT_NE(end, Bytes::npos);
    // Framed box with a shadow and colour tags inside the recording.
    const Bytes layout = out.substr(0, end);
    EXPECT_TRUE(contains(layout, vx.displaybox(4, 18, 17, 62, 0x70, 0x17, 7)));
    EXPECT_TRUE(contains(layout, Bytes("\xFC\x33\x74\x70"
                                       "1\0",
                                       6)));
    // After it: the cursor at the prompt, the status line, the read-back.
    const Bytes after = out.substr(end);
    EXPECT_TRUE(contains(after, vx.setcurspos(DemoSession::kPromptRow, DemoSession::kPromptColumn)));
    EXPECT_TRUE(contains(after, Bytes("\xFC\x38", 2)));  // uslclear
    EXPECT_TRUE(contains(after, vx.readscreenline(1)));
    EXPECT_TRUE(contains(after, vx.retncurspos()));
    EXPECT_NE(demo.statusText().find(" DIVUZE  check"), std::string::npos);
    EXPECT_NE(demo.statusText().find("recorded as macro MAINMENU"), std::string::npos);
}

TEST(DemoSession, ReplaysTheMacroWithoutSendingTheLayoutAgain) {
    DemoSession demo;
    demo.start("DIVUZE");
    const Bytes out = demo.receive(kAck);
    answerReadBack(demo, out);
    EXPECT_FALSE(contains(out, Bytes("\xFC\x3E", 2)));
    EXPECT_FALSE(contains(out, Bytes("\xFC\x2B", 2)));
    EXPECT_EQ(demo.macroReplays(), 1);
    EXPECT_FALSE(demo.checks().empty());
    EXPECT_NE(demo.statusText().find("replayed from macro MAINMENU (1)"), std::string::npos);
    // Key 4 asks for the macro again.
    EXPECT_EQ(demo.receive("4"), VxWriter().exemacro(std::string("MAINMENU")));
    demo.receive(kAck);
    EXPECT_EQ(demo.macroReplays(), 2);
}

TEST(DemoSession, ChecksItsScreenReadBackAndReportsOnTheStatusLine) {
    DemoSession ok;
    ok.start("DIVUZE");
    const Bytes out = ok.receive(kNak);
    const Bytes shown = answerReadBack(ok, out);
    EXPECT_EQ(ok.checkResult().rfind("check OK", 0), 0u) << ok.checkResult();
    EXPECT_TRUE(contains(shown, "check OK"));
    // Asked for again, the read-back ends with a report of what it covered:
    // the title, the menu's title and items, the prompt and the two help rows.
    const Bytes again = ok.receive("3");
    EXPECT_NE(ok.statusText().find("| reading the screen back"), std::string::npos) << ok.statusText();
    answerReadBack(ok, again);
    EXPECT_NE(ok.statusText().find("check OK  | screen read back: 14 rows, cursor, as drawn"),
              std::string::npos)
        << ok.statusText();

    DemoSession bad;
    bad.start("DIVUZE");
    answerReadBack(bad, bad.receive(kNak), 8);
    EXPECT_EQ(bad.checkResult(), "check FAILED");
    EXPECT_NE(bad.statusText().find("check FAILED  | row 8 col "), std::string::npos) << bad.statusText();
}

TEST(DemoSession, KeysShowTheSecondPageAndOpenAndCloseTheHelpWindow) {
    DemoSession demo;
    demo.start("DIVUZE");
    answerReadBack(demo, demo.receive(kNak));
    const VxWriter vx;

    const Bytes page2 = demo.receive("1");
    EXPECT_EQ(page2.rfind(vx.setcurpage(1, false), 0), 0u);
    EXPECT_TRUE(contains(page2, vx.setcurpage(1, true)));
    const Bytes back = demo.receive("x");
    EXPECT_EQ(back.rfind(vx.setcurpage(0, true), 0), 0u);
    // The second visit only shows the page again.
    EXPECT_EQ(demo.receive("1").rfind(vx.setcurpage(1, true), 0), 0u);
    demo.receive(" ");

    const Bytes help = demo.receive("2");
    EXPECT_EQ(help.rfind(vx.winopen(3, 8, 22, 72, 0x1F, 5), 0), 0u);
    const Bytes acked = demo.receive(kAck);
    EXPECT_NE(demo.statusText().find("help window opened"), std::string::npos);
    EXPECT_TRUE(contains(acked, Bytes("\xFC\x3B", 2)));
    const Bytes closed = demo.receive("z");
    EXPECT_EQ(closed.rfind(vx.winclose(false), 0), 0u);
    EXPECT_NE(demo.statusText().find("help window closed"), std::string::npos);

    demo.receive("%");
    EXPECT_NE(demo.statusText().find("key '%' (0x25) is not in the menu"), std::string::npos);
    EXPECT_FALSE(demo.wantsClose());
    demo.receive("q");
    EXPECT_TRUE(demo.wantsClose());
}

// On the terminal's screen (the real engine), every text the help window
// writes stands whole: none is written over by another.
TEST(DemoSession, TheHelpWindowShowsEveryTextItWrites) {
    Harness h;
    DemoSession demo;
    Bytes out = demo.start("DIVUZE");
    for (int round = 0; !out.empty() && round < 20; ++round) {
        h.feed(out);
        out = demo.receive(h.sent());
    }
    const Bytes help = demo.receive("2");
    h.feed(help);
    // Each cursor move and the plain text after it, up to the next command.
    const Bytes move("\xFC\x21", 2);
    int texts = 0;
    for (size_t at = help.find(move); at != Bytes::npos; at = help.find(move, at + 4)) {
        const int row = uint8_t(help[at + 2]), column = uint8_t(help[at + 3]);
        const size_t end = help.find('\xFC', at + 4);
        const std::string text = help.substr(at + 4, end == Bytes::npos ? Bytes::npos : end - at - 4);
        if (text.empty()) continue;
        ++texts;
        // The host counts rows and columns from 1.
        EXPECT_EQ(h.row(row - 1).substr(size_t(column - 1), text.size()), text) << "row " << row;
    }
    EXPECT_GT(texts, 10);
}

TEST(DemoSession, TripThroughItcModeChecksTheRepliesOfBothModes) {
    DemoSession demo;
    demo.start("DIVUZE");
    answerReadBack(demo, demo.receive(kNak));
    const Bytes out = demo.receive("5");
    const VxWriter itc(VxMode::ITC);
    EXPECT_EQ(out.rfind(VxWriter::newprotocol() + VxWriter::rtnprotocol(), 0), 0u);
    EXPECT_TRUE(contains(out, itc.setcurspos(23, 5)));
    EXPECT_TRUE(contains(out, itc.readscreenline(23)));
    EXPECT_TRUE(contains(out, VxWriter::oldprotocol() + VxWriter::rtnprotocol()));

    Bytes line(80, ' ');
    line.replace(5, 43, "ITC mode: this line came with ESC commands.");
    const Bytes replies = Bytes("\x1E\x01\x14", 3) + Bytes(1, '\x1B') + escapeReply(line, VxMode::ITC) +
                          Bytes("\x14\x1E\x00\x14", 4);
    demo.receive(replies);
    EXPECT_NE(demo.statusText().find("ITC trip OK"), std::string::npos) << demo.statusText();

    demo.receive("5");
    // A terminal that stayed in LMR mode: the first answer is wrong.
    demo.receive(Bytes("\x1E\x00\x14", 3) + replies.substr(3));
    EXPECT_NE(demo.statusText().find("ITC trip FAILED: ITC mode reads"), std::string::npos)
        << demo.statusText();
}

TEST(DemoSession, DrawsTheMenuPlainlyWhenTheTerminalNeverAnswersTheMacro) {
    DemoSession demo;
    demo.start("unknown");
    Bytes out;
    for (int second = 10; second < 20; ++second) {
        EXPECT_FALSE(contains(out, Bytes("\xFC\x2B", 2))) << "drawn before 10 s, at " << second;
        out += demo.tick("12:00:" + std::to_string(second));
    }
    EXPECT_TRUE(contains(out, VxWriter().displaybox(4, 18, 17, 62, 0x70, 0x17, 7)));
    EXPECT_FALSE(contains(out, Bytes("\xFC\x3E", 2)));
    EXPECT_NE(demo.statusText().find("12:00:19"), std::string::npos);
    EXPECT_NE(demo.statusText().find("no reply to exemacro: plain menu"), std::string::npos);
}

TEST(DemoSession, PrintsAReportOnAuxPortZero) {
    DemoSession demo;
    demo.start("DIVUZE");
    answerReadBack(demo, demo.receive(kNak));
    demo.tick("10:30:00");
    const Bytes out = demo.receive("7");
    const Bytes open = Bytes("\xFC\x45\x00\x00\x00\x01\x04", 7) + "DEMO";
    ASSERT_EQ(out.rfind(open, 0), 0u);
    // The write announces exactly the report's bytes, and the close follows them.
    const size_t write = out.find(Bytes("\xFC\x48\x00", 3), open.size());
    ASSERT_EQ(write, open.size());
    const size_t length = (uint8_t(out[write + 3]) << 8) | uint8_t(out[write + 4]);
    const Bytes data = out.substr(write + 5, length);
    EXPECT_EQ(data.rfind("1REPORT DATE 10:30:00", 0), 0u);
    EXPECT_TRUE(contains(data, Bytes("\r1REPORT DATE 10:30:00", 22)));  // page 2
    EXPECT_TRUE(contains(data, Bytes("\x08-\x3C", 3)));                 // a compressed run
    EXPECT_EQ(data.back(), '1');
    EXPECT_EQ(out.substr(write + 5 + length, 7), Bytes("\xFC\x45\x00\xFF\xFF\x01\xFF", 7));
    EXPECT_EQ(demo.receive("7"), "");  // one report at a time
    demo.receive(kAck);
    demo.receive(Bytes("\xFC\x00\x00", 3) + char(length) + "\x14");
    EXPECT_TRUE(contains(demo.statusText(), "report of " + std::to_string(length) + " bytes written"))
        << demo.statusText();
    demo.receive(kAck);
    EXPECT_TRUE(contains(demo.statusText(), "report closed")) << demo.statusText();
    // A terminal without the port says so.
    demo.receive("7");
    demo.receive(kNak);
    EXPECT_TRUE(contains(demo.statusText(), "no aux port 0")) << demo.statusText();
}

TEST(DemoSession, AsksTheTerminalToStartAProgram) {
    DemoSession demo;
    demo.start("DIVUZE");
    answerReadBack(demo, demo.receive(kNak));
    const Bytes out = demo.receive("8");
    EXPECT_EQ(out.rfind(Bytes("\xFC\x4B", 2) + "xclock -digital" + Bytes(1, '\0'), 0), 0u);
    EXPECT_TRUE(contains(demo.statusText(), "asked Korvid to start xclock")) << demo.statusText();
    EXPECT_EQ(demo.receive("8"), "");                     // one request at a time
    for (int i = 0; i < 100; ++i) demo.tick("10:30:00");  // the operator may take long
    demo.receive(kAck);
    EXPECT_TRUE(contains(demo.statusText(), "exeprog answered")) << demo.statusText();
    EXPECT_FALSE(demo.receive("8").empty());  // and may be asked again
}

// The status line has 78 columns; an event the operator reads there is
// written whole after the clock, the terminal type and the check.
TEST(DemoSession, EventsFitTheStatusLineWhole) {
    struct Case {
        const char* name;
        std::function<void(DemoSession&)> act;
        const char* message;
    };
    // A trip through ITC mode whose line reads back as line.
    const auto itcTrip = [](const std::string& line) {
        return [line](DemoSession& demo) {
            demo.receive("5");
            demo.receive(Bytes("\x1E\x01\x14", 3) + Bytes(1, '\x1B') + escapeReply(line, VxMode::ITC) +
                         Bytes("\x14\x1E\x00\x14", 4));
        };
    };
    const Case cases[] = {
        {"report printed",
         [](DemoSession& demo) {
             demo.receive("7");
             demo.receive(kAck);
             demo.receive(Bytes("\xFC\x00\x00\x10\x14", 5));
             demo.receive(kAck);
         },
         "report closed: printed as Korvid.ini says"},
        {"no aux port",
         [](DemoSession& demo) {
             demo.receive("7");
             demo.receive(kNak);
         },
         "no aux port 0: see Korvid.ini [Aux] Name0"},
        {"program refused",
         [](DemoSession& demo) {
             demo.receive("8");
             demo.receive(kNak);
         },
         "exeprog: Korvid cannot start xclock"},
        // A wrong line read back in ITC mode is quoted as far as it fits.
        {"ITC line quoted whole", itcTrip("     ITC m"), "ITC trip FAILED: ITC line reads \"ITC m\""},
        {"ITC line cut", itcTrip("     LMR mode: this line came without any ESCs!!"),
         "ITC trip FAILED: ITC line reads \"LMR mode: t...\""},
        {"ITC line cut before an escape", itcTrip("     ITC mode: \"quoted\" and much more text"),
         "ITC trip FAILED: ITC line reads \"ITC mode: ...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoSession demo;
        demo.start("DIVUZE");
        answerReadBack(demo, demo.receive(kNak));
        demo.tick("10:30:00");
        c.act(demo);
        EXPECT_EQ(demo.statusText(), " 10:30:00 DIVUZE  check OK  | " + std::string(c.message) +
                                         std::string(48 - std::strlen(c.message), ' '));
    }
}
