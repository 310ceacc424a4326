/*
 * Checks the vxhost script language at three levels: tokenBytes turns one token into bytes,
 * splitTokens cuts a line into tokens, and parseScript or loadScript builds the steps. tokenBytes
 * takes the VxMode by reference, and its last argument decides whether protocol tokens may change
 * that mode. Parsed steps carry their kind, bytes or text, source line and a timeout in seconds.
 * Mistakes come back as ScriptError messages that begin with the file and line.
 */
#include <gtest/gtest.h>

#include "Script.h"

using namespace vxhost;
using Kind = ScriptStep::Kind;

// Quoted strings take backslash escapes, bare numbers are single bytes in decimal or hex, names
// are matched without regard to case, and N*token repeats a token, so a count of 0 gives nothing.
TEST(ScriptTokens, TurnEachTokenKindIntoBytes) {
    struct Case {
        const char* token;
        Bytes want;
    };
    const Case cases[] = {
        {"\"Hi there\"", "Hi there"},
        {"\"a\\\\b\\\"c\"", "a\\b\"c"},
        {"\"\\r\\n\\t\\e\\0\"", Bytes("\r\n\t\x1B\0", 5)},
        {"\"\\xfc\\x14\"", Bytes("\xFC\x14", 2)},
        {"\"\"", ""},
        {"0", Bytes(1, '\0')},
        {"255", "\xFF"},
        {"0x1b", "\x1B"},
        {"TERM", "\x14"},
        {"term", "\x14"},
        {"ACK", "\xF0\x14"},
        {"NAK", "\xF1\x14"},
        {"IAC", "\xFF"},
        {"SB", "\xFA"},
        {"LEAD", "\xFC"},
        {"setcurspos", "\xFC\x21"},
        {"READSCREENLINE", "\xFC\x36"},
        {"rtnprotocol", "\x1E\x04"},
        {"3*\"ab\"", "ababab"},
        {"4*0x20", "    "},
        {"0*\"x\"", ""},
        {"2*TERM", "\x14\x14"},
    };
    for (const auto& c : cases) {
        // A fresh LMR mode for each case keeps a token from switching the lead-in for the next
        // one; in LMR, LEAD is \xFC.
        VxMode mode = VxMode::LMR;
        EXPECT_EQ(tokenBytes(c.token, mode, true), c.want) << c.token;
    }
}

TEST(ScriptTokens, RejectWhatIsNotAByte) {
    // Rejected in turn: values above 255 in decimal and hex, a string with no closing quote, an
    // unknown escape, a \x with one digit, an unknown name, and a repeat count of 70000.
    for (const char* token : {"256", "0x100", "\"abc", "\"\\q\"", "\"\\x4\"", "frobnicate", "70000*\"a\""}) {
        VxMode mode = VxMode::LMR;
        EXPECT_THROW(tokenBytes(token, mode, true), std::invalid_argument) << token;
    }
}

// With the last argument true, newprotocol moves the lead-in of later names to \x1B and
// oldprotocol moves it back to \xFC; with false, the mode stays as it was.
TEST(ScriptTokens, SendingNewOrOldProtocolSwitchesTheLeadInOfLaterTokens) {
    VxMode mode = VxMode::LMR;
    EXPECT_EQ(tokenBytes("newprotocol", mode, true), Bytes("\x1E\x01", 2));
    EXPECT_EQ(tokenBytes("setcurspos", mode, true), "\x1B\x21");
    EXPECT_EQ(tokenBytes("LEAD", mode, true), "\x1B");
    EXPECT_EQ(tokenBytes("oldprotocol", mode, true), Bytes("\x1E\x00", 2));
    EXPECT_EQ(tokenBytes("setcurspos", mode, true), "\xFC\x21");
    // In what is expected back, the names do not switch anything.
    tokenBytes("newprotocol", mode, false);
    EXPECT_EQ(mode, VxMode::LMR);
}

// A # inside quotes is data and an escaped quote does not end the string; a line holding only a
// comment yields no tokens.
TEST(ScriptTokens, SplitKeepsQuotedStringsWholeAndStopsAtComments) {
    const auto tokens = splitTokens("send \"a # b\" 0x14  # a comment \"x\"");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1], "\"a # b\"");
    EXPECT_EQ(tokens[2], "0x14");
    EXPECT_EQ(splitTokens("  # only a comment").size(), 0u);
    EXPECT_EQ(splitTokens("send \"q\\\"uote\"")[1], "\"q\\\"uote\"");
}

TEST(ScriptParse, ReadsEveryStepWithItsLineAndLimits) {
    const Script script = parseScript(
        "# header\n"
        "timeout 7\n"
        "termtype DIVUZE\n"
        "send setcurspos 5 10 \"Hi\"\r\n"
        "\n"
        "expect LEAD 0 5 12 TERM within 2\n"
        "mode itc\n"
        "expect LEAD \"x\"\n"
        "expectraw IAC DO 0\n"
        "find \"ok\" within 500ms\n"
        "findraw IAC SE\n"
        "wait 1.5s\n"
        "wait 250ms\n"
        "close\n"
        "accept within 30\n"
        "expectclose\n"
        "sendraw IAC BRK\n"
        "  print hello  there\n",
        "t.vx");
    ASSERT_EQ(script.steps.size(), 14u);
    const auto& s = script.steps;
    EXPECT_EQ(s[0].kind, Kind::TermType);
    EXPECT_EQ(s[0].text, "DIVUZE");
    EXPECT_EQ(s[0].line, 3);
    EXPECT_DOUBLE_EQ(s[0].seconds, 7);
    EXPECT_EQ(s[1].kind, Kind::Send);
    EXPECT_EQ(s[1].bytes, Bytes("\xFC\x21\x05\x0AHi", 6));
    EXPECT_EQ(s[2].kind, Kind::Expect);
    EXPECT_EQ(s[2].bytes, Bytes("\xFC\x00\x05\x0C\x14", 5));
    EXPECT_DOUBLE_EQ(s[2].seconds, 2);
    EXPECT_EQ(s[2].line, 6);
    EXPECT_EQ(s[3].bytes, "\x1Bx");
    EXPECT_EQ(s[4].kind, Kind::ExpectRaw);
    EXPECT_EQ(s[4].bytes, Bytes("\xFF\xFD\x00", 3));
    EXPECT_EQ(s[5].kind, Kind::Find);
    EXPECT_DOUBLE_EQ(s[5].seconds, 0.5);
    EXPECT_EQ(s[6].kind, Kind::FindRaw);
    EXPECT_EQ(s[6].bytes, "\xFF\xF0");
    EXPECT_EQ(s[7].kind, Kind::Wait);
    EXPECT_DOUBLE_EQ(s[7].seconds, 1.5);
    EXPECT_DOUBLE_EQ(s[8].seconds, 0.25);
    EXPECT_EQ(s[9].kind, Kind::Close);
    EXPECT_EQ(s[10].kind, Kind::Accept);
    EXPECT_DOUBLE_EQ(s[10].seconds, 30);
    EXPECT_EQ(s[11].kind, Kind::ExpectClose);
    EXPECT_DOUBLE_EQ(s[11].seconds, 7);
    EXPECT_EQ(s[12].kind, Kind::SendRaw);
    EXPECT_EQ(s[12].bytes, "\xFF\xF3");
    EXPECT_EQ(s[13].kind, Kind::Print);
    EXPECT_EQ(s[13].text, "hello  there");
    // A script with no timeout line falls back to kDefaultScriptTimeout.
    EXPECT_DOUBLE_EQ(parseScript("expect \"a\"\n", "x").steps[0].seconds, kDefaultScriptTimeout);
}

// Brackets are tokens of their own. 2*[ "a" 0x14 ] gives a\x14a\x14, the nested 2*[ "x" 2*[ "y" ]
// ] gives xyyxyy, and 0*[ "z" ] adds nothing.
TEST(ScriptParse, RepeatsGroupsOfTokensAndNestsThem) {
    const Script script = parseScript("expect 2*[ \"a\" 0x14 ] \"-\" 2*[ \"x\" 2*[ \"y\" ] ] 0*[ \"z\" ]\n",
                                      "g.vx");
    ASSERT_EQ(script.steps.size(), 1u);
    // The literal is split after \x14 because a C++ \x escape would otherwise swallow the hex
    // digit "a" that follows it.
    EXPECT_EQ(script.steps[0].bytes,
              "a\x14"
              "a\x14-xyyxyy");
}

// Each message must begin with the file name and the 1-based line, then contain the reason
// somewhere after it.
TEST(ScriptParse, NamesTheFileAndLineOfAMistake) {
    struct Case {
        const char* text;
        const char* where;
        const char* what;
    };
    const Case cases[] = {
        {"send \"a\"\nfrob 1\n", "s.vx:2:", "unknown step frob"},
        {"send\n", "s.vx:1:", "send needs bytes"},
        {"\n\nsend 300\n", "s.vx:3:", "above 255"},
        {"expect \"a\" within soon\n", "s.vx:1:", "not a duration"},
        {"wait\n", "s.vx:1:", "wait needs one duration"},
        {"mode vt100\n", "s.vx:1:", "mode is lmr or itc"},
        {"close now\n", "s.vx:1:", "takes no arguments"},
        {"termtype A B\n", "s.vx:1:", "at most one name"},
        {"send \"open\n", "s.vx:1:", "unterminated"},
        {"timeout\n", "s.vx:1:", "timeout needs one value"},
        {"send 2*[ \"a\"\n", "s.vx:1:", "N*[ without ]"},
        {"send \"a\" ]\n", "s.vx:1:", "] without N*["},
    };
    for (const auto& c : cases) {
        try {
            parseScript(c.text, "s.vx");
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ScriptError& e) {
            const std::string message = e.what();
            // rfind with a start of 0 returns 0 only when the message begins with c.where.
            EXPECT_EQ(message.rfind(c.where, 0), 0u) << message;
            EXPECT_NE(message.find(c.what), std::string::npos) << message;
        }
    }
}

// A file that cannot be opened is reported as ScriptError, the same type as a parse mistake.
TEST(ScriptParse, ReportsAMissingFile) {
    EXPECT_THROW(loadScript("/nonexistent/folder/script.vx"), ScriptError);
}
