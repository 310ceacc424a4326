/*
 * Checks the VX+ command encoder and its helpers. VxWriter builds each command from the lead-in of
 * its mode plus a code and parameter bytes, while the protocol switch commands are static because
 * they do not depend on the mode. escapeReply and unescapeReply convert between reply values and
 * their escaped wire form in each mode. findCommandName looks up a command's code, and whether it
 * is extended, by name.
 */
#include <gtest/gtest.h>

#include "VxCommands.h"

using namespace vxhost;

// LMR commands start with \xFC and ITC commands with \x1B. Numeric parameters go out as the bytes
// they are given, so 5, 10 becomes \x05\x0A. String commands end with a 0 byte, except
// graphicstring, which ends with 0x14.
TEST(VxWriter, EncodesCommandsWithTheModesLeadInAndOneBasedParameters) {
    const VxWriter lmr(VxMode::LMR), itc(VxMode::ITC);
    struct Case {
        const char* what;
        Bytes got;
        Bytes want;
    };
    const Case cases[] = {
        {"setcurspos LMR", lmr.setcurspos(5, 10), Bytes("\xFC\x21\x05\x0A", 4)},
        {"setcurspos ITC", itc.setcurspos(5, 10), Bytes("\x1B\x21\x05\x0A", 4)},
        {"retncurspos", lmr.retncurspos(), Bytes("\xFC\x22", 2)},
        {"setcurpage shown", lmr.setcurpage(1, true), Bytes("\xFC\x20\x01\x01", 4)},
        {"pageclear", lmr.pageclear(0, 0x17), Bytes("\xFC\x24\x00\x17", 4)},
        {"displaybox", lmr.displaybox(5, 18, 16, 62, 0x70, 0x17, 7),
         Bytes("\xFC\x2B\x05\x12\x10\x3E\x70\x17\x07", 9)},
        {"winopen", lmr.winopen(6, 8, 22, 72, 0x1F, 5), Bytes("\xFC\x2C\x06\x08\x16\x48\x1F\x05", 8)},
        {"winclose last", lmr.winclose(false), Bytes("\xFC\x2D\x00", 3)},
        {"framearea ends with four unused bytes and a 0", lmr.framearea(1, 2, 3, 4, 2),
         Bytes("\xFC\x2E\x01\x02\x03\x04\x02\x00\x00\x00\x00\x00", 12)},
        {"colorstring", lmr.colorstring(0x3F, 0x17, "Hi"), Bytes("\xFC\x33\x3F\x17Hi\x00", 7)},
        {"readscreenline", itc.readscreenline(23), Bytes("\x1B\x36\x17", 3)},
        {"uslcolorstring", lmr.uslcolorstring(0x30, 0x30, "x"), Bytes("\xFC\x3B\x30\x30x\x00", 6)},
        {"exemacro by name", lmr.exemacro(std::string("M")), Bytes("\xFC\x3CM\x00", 4)},
        {"exemacro by number", lmr.exemacro(2), Bytes("\xFC\x3C\x02", 3)},
        {"definenamedmacro", lmr.definenamedmacro("AB"),
         Bytes("\xFC\x3E"
               "AB\x00",
               5)},
        {"endmacro", lmr.endmacro(), Bytes("\xFC\x3F", 2)},
        {"graphicstring ends with 0x14", lmr.graphicstring("\xB0\xDB"), Bytes("\xFC\x59\xB0\xDB\x14", 5)},
        {"newprotocol", VxWriter::newprotocol(), Bytes("\x1E\x01", 2)},
        {"oldprotocol", VxWriter::oldprotocol(), Bytes("\x1E\x00", 2)},
        {"rtnprotocol", VxWriter::rtnprotocol(), Bytes("\x1E\x04", 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Each case is checked both ways: escaping the values must give the wire bytes, and unescaping the
// wire bytes must give the values back.
TEST(VxReplyEscape, UndoesAndAppliesTheHostByteEscapeOfEachMode) {
    struct Case {
        VxMode mode;
        Bytes values;
        Bytes wire;
    };
    const Case cases[] = {
        {VxMode::LMR, Bytes("\x14", 1),
         Bytes("\xFB"
               "0",
               2)},
        {VxMode::LMR, Bytes("\xF0\xFF\xFB", 3), Bytes("\xFB\x20\xFB\x2F\xFB\x2B", 6)},
        {VxMode::LMR, Bytes("plain \x1E", 7), Bytes("plain \x1E", 7)},
        {VxMode::ITC, Bytes("\x14", 1),
         Bytes("\x1E"
               "0",
               2)},
        {VxMode::ITC, Bytes("\xF5\xFC", 2), Bytes("\xF5\xFC", 2)},
    };
    // LMR escapes with \xFB and leaves \x1E as it is, while ITC escapes with \x1E and leaves \xF5
    // and \xFC as they are; 0x14 becomes the escape byte followed by "0" in both modes.
    for (const auto& c : cases) {
        EXPECT_EQ(escapeReply(c.values, c.mode), c.wire) << printable(c.values);
        EXPECT_EQ(unescapeReply(c.wire, c.mode), c.values) << printable(c.wire);
    }
    // In ITC mode an escape byte before anything but "0" stands for itself
    // and the byte after it is consumed.
    EXPECT_EQ(unescapeReply(Bytes("\x1E"
                                  "Ab",
                                  3),
                            VxMode::ITC),
              Bytes("\x1E"
                    "b",
                    2));
}

// Names are matched whole and without regard to case, so "readscreen" is not a match for
// readscreenline. NewProtocol is flagged as extended and readscreenline is not.
TEST(VxCommandNames, FindsLeadInAndExtendedCommandsWithoutRegardToCase) {
    ASSERT_TRUE(findCommandName("readscreenline"));
    EXPECT_EQ(findCommandName("readscreenline")->code, 0x36);
    EXPECT_FALSE(findCommandName("readscreenline")->extended);
    ASSERT_TRUE(findCommandName("NewProtocol"));
    EXPECT_EQ(findCommandName("NewProtocol")->code, 1);
    EXPECT_TRUE(findCommandName("NewProtocol")->extended);
    EXPECT_EQ(findCommandName("extendedkeyin")->code, 0x5B);
    EXPECT_FALSE(findCommandName("readscreen"));
}
