// The split property: a host stream fed whole, or cut into two blocks at
// any position, or fed byte by byte, leaves the same screen and produces
// the same replies, messages and programs started.
#include <gtest/gtest.h>

#include "Harness.h"
#include "macros/Macros.h"

namespace {

// Every VX+ command, text and control characters, a macro defined and
// replayed, in LMR mode and then in ITC mode.
std::string everyCommandIn(int lead) {
    const int L = lead;
    B s = B{L, 0x5F, 0};                                            // setscreensize
    s = s + B{L, 0x25} + B{L, 0x24, 0, 0x1E};                       // clearallpages, pageclear
    s = s + B{L, 0x20, 1, 0} + "p1" + B{L, 0x20, 0, 1};             // setcurpage
    s = s + B{L, 0x21, 2, 3} + "Hello" + B{13, 10, 8, 7};           // setcurspos, text, controls
    s = s + B{L, 0x22, L, 0x23, 0, L, 0x23, 1};                     // retncurspos, togglecursor
    s = s + B{L, 0x26, 1, 1, 1, 2};                                 // cleararea
    s = s + B{L, 0x27, L, 0x28, L, 0x29, 3, L, 0x2A, 4};            // clear forward, add/del line
    s = s + B{L, 0x2B, 5, 5, 9, 30, 0x4E, 0x1E, 5};                 // displaybox
    s = s + B{L, 0x2C, 6, 6, 12, 40, 0x2F, 6};                      // winopen
    s = s + B{L, 0x2E, 7, 7, 10, 20, 2, 1, 2, 3, 4, 0};             // framearea
    s = s + B{L, 0x2E, 7, 7, 10, 20, 2, 1, 2, 3, 4, 9};             // framearea, bad last byte
    s = s + B{L, 0x2F, 2, 1, 8, 80, 2, L, 0x30, 2, 1, 8, 80, 1};    // scrolldown, scrollup
    s = s + B{L, 0x31, '=', 6, L, 0x31, 0xCD, 3, L, 0x32, '!', 4};  // repeats
    s = s + B{L, 0x33, 0x1C, 0x1E} + "colour" + B{0};               // colorstring
    s = s + B{L, 0x34, 1} + "half" + B{L, 0x34, 0};                 // sethalfintensity
    s = s + B{L, 0x35, 0x5E, L, 0x36, 3, L, 0x37, 0};               // colortag, reads
    s = s + B{L, 0x38, L, 0x39, 4, L, 0x3A} + "usl" + B{0};         // USL
    s = s + B{L, 0x3B, 0x3C, 0x0A} + "uslc" + B{0, L, 0x42, 0x1E};
    s = s + B{L, 0x3E} + "mac" + B{0} + "in macro" + B{L, 0x21, 20, 20, L, 0x22, L, 0x3F};
    s = s + B{L, 0x3C} + "mac" + B{0} + B{L, 0x3C} + "none" + B{0};   // exemacro found / not
    s = s + B{L, 0x3D} + "u" + B{L, 0x3F};                            // definemacro (unnamed)
    s = s + B{L, 0x40, L, 0x41, 9, 9, 5, 0, 0, 0, 10} + "XX" + B{0};  // rtnterm, smartkeyin
    s = s + B{L, 0x43, L, 0x44, 1, 2, 3, 4, L, 0x45, 1, 2, 3, 1, 3} + "PRN";
    s = s + B{L, 0x45, 20, 1, 1, 1, 2} + "xy";  // refused configauxport
    s = s + B{L, 0x46, L, 0x47, 1, 0, 4, L, 0x48, 1, 0, 3, 'a', 'b', 'c'};
    s = s + B{L, 0x49, 1, L, 0x4A, 1, L, 0x4B} + "prog a b" + B{0};
    s = s + B{L, 0x4C, 1, L, 0x4D, 1, L, 0x4E, 0, L, 0x4D, 0};
    s = s + B{L, 0x4F, 0, L, 0x50, 2, 'P', 0x1E, 'Q', 0x14};  // page images
    s = s + B{L, 0x52, 1, L, 0x53, L, 0x54, L, 0x55, L, 0x56};
    s = s + B{L, 0x57, 1, L, 0x2C, 2, 2, 5, 10, 0x1E, 0, L, 0x3C, 0, L, 0x57, 0};  // SQL modes
    s = s + B{L, 0x58, 0, L, 0x59, 0xB3, 'x', 0xC4, 0x14};   // getauxstatus, graphicstring
    s = s + B{L, 0x5A, L, 0x5B, 3, 3, 4, 8, 0, 0, 0, 5, 0};  // extendedKeyin
    s = s + B{L, 0x5C, L, 0x5D} + "n=v" + B{0} + B{L, 0x5E, 3};
    s = s + B{L, 0x2D, 0, L, 0x2D, 1};                      // winclose
    s = s + B{0x1E, 4, 0x1E, 3, 0x1E, 8} + "de_de" + B{0};  // rtnprotocol, unknown, setlocale
    return s;
}

std::string fullStream() {
    return everyCommandIn(0xFC) + B{0x1E, 1} + everyCommandIn(0x1B) + B{0x1E, 2} + everyCommandIn(0xFC) +
           B{0x1E, 1, 0x1B, '%', 0x1B, '8', 0x1E, 0} + "end";
}

struct Outcome {
    std::string screen;
    std::string replies;
    std::string effects;
};

Outcome run(const std::vector<std::string>& blocks) {
    Harness h;
    for (const auto& block : blocks) h.feed(block);
    Outcome o;
    o.screen = stateDump(h.screen());
    o.replies = h.sent();
    for (auto m : h.window.posted) o.effects += std::to_string(m) + ";";
    for (const auto& c : h.shell.calls) o.effects += c.program + "(" + c.arguments + ");";
    for (const auto& m : h.window.messages) o.effects += m + ";";
    for (const auto& l : h.window.languageLoads) o.effects += l + ";";
    for (const auto& p : h.window.panels) o.effects += std::to_string(p.first) + "=" + p.second + ";";
    o.effects += "mode " + std::to_string(h.engine.mode()) + " sql " + std::to_string(h.engine.sqlMode()) +
                 " macros " + std::to_string(h.engine.macros().count()) + " cursor " +
                 std::to_string(h.globals.cursorRow) + "," + std::to_string(h.globals.cursorColumn);
    EXPECT_EQ(h.engine.commandBuffer().remaining(), 0);
    return o;
}

}  // namespace

TEST(SplitProperty, TheStreamUsesEveryCommand) {
    const Outcome whole = run({fullStream()});
    EXPECT_NE(whole.replies, "");
    EXPECT_NE(whole.effects.find("prog(a b)"), std::string::npos);
    EXPECT_NE(whole.screen.find("end"), std::string::npos);
}

TEST(SplitProperty, TwoBlocksCutAtEveryPosition) {
    const std::string stream = fullStream();
    const Outcome whole = run({stream});
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        const Outcome split = run({stream.substr(0, cut), stream.substr(cut)});
        ASSERT_EQ(split.replies, whole.replies) << "cut at " << cut;
        ASSERT_EQ(split.effects, whole.effects) << "cut at " << cut;
        ASSERT_EQ(split.screen, whole.screen) << "cut at " << cut;
    }
}

TEST(SplitProperty, ByteByByte) {
    const std::string stream = fullStream();
    std::vector<std::string> bytes;
    for (char c : stream) bytes.emplace_back(1, c);
    const Outcome whole = run({stream});
    const Outcome split = run(bytes);
    EXPECT_EQ(split.replies, whole.replies);
    EXPECT_EQ(split.effects, whole.effects);
    EXPECT_EQ(split.screen, whole.screen);
}
