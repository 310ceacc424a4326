// A new host session (a connect, the automatic reconnect) starts the engine
// clean: nothing the last host left half done reaches the new one.
#include <gtest/gtest.h>

#include "Harness.h"
#include "keyin/Keyin.h"
#include "macros/Macros.h"

namespace {
constexpr int L = 0xFC;
}

TEST(Session, ANewSessionEndsWhatTheLastHostLeftHalfDone) {
    struct Case {
        const char* what;
        std::string lastHost;  // the last bytes before the line dropped
    };
    const Case cases[] = {
        {"an aux write cut short", B{L, 0x48, 0, 0, 10} + "abc"},
        {"an open smart keyin field", B{L, 0x41, 10, 1, 5, 0, 0, 0, 0, 0}},
        {"a command without its parameters", B{L, 0x21, 5}},
        {"a macro definition without its end", B{L, 0x3E} + "M" + B{0} + "old"},
    };
    // The new host's first bytes: its screen and a question.
    const std::string newHost = B{L, 0x21, 1, 1} + "new" + B{L, 0x22};
    for (const Case& c : cases) {
        Harness h;
        h.feed(c.lastHost);
        h.sent();
        h.engine.newSession();
        EXPECT_FALSE(h.engine.keyinActive()) << c.what;
        EXPECT_LT(h.engine.aux().currentPort(), 0) << c.what;
        EXPECT_EQ(h.engine.macros().state(), TMacros::IDLE) << c.what;
        EXPECT_EQ(h.engine.macros().count(), 0) << c.what;
        h.feed(newHost);
        EXPECT_EQ(hex(h.sent()), "FC 00 01 04 14") << c.what;
        EXPECT_EQ(h.text(0), "new") << c.what;
        EXPECT_EQ(h.engine.commandBuffer().length(), 0) << c.what;
    }
}

TEST(Session, ANewSessionAskedForWhileACommandRunsStartsWhenItReturns) {
    // A modal window inside a command (here the program start) runs the
    // message loop, which delivers a block of the last host, the
    // reconnect and the new host's first block. The command's reply, the
    // last host's bytes after it and its waiting block are not the new
    // host's; the new host's block is interpreted once the command is done.
    struct Case {
        const char* what;
        std::string before;   // sets the stage
        std::string running;  // holds the command that runs the loop
        const char* replies;  // what went out before the loop ran
    };
    const Case cases[] = {
        {"from the host stream", "", B{L, 0x4B} + "prog" + B{0, 'A', L, 0x22}, ""},
        {"from a macro replay",
         B{L, 0x3E} + "m" + B{0, L, 0x4B} + "prog" + B{0} + "m1" +
             B{L, 0x22, L, 0x3F, L, 0x25, L, 0x21, 1, 1},
         B{L, 0x3C} + "m" + B{0, 'A', L, 0x22}, "F0 14 "},
    };
    for (const Case& c : cases) {
        Harness h;
        h.feed(c.before);
        h.sent();
        h.shell.whileOpening = [&h] {
            h.shell.whileOpening = nullptr;
            h.feed(B{'O', L, 0x22});
            h.engine.newSession();
            h.feed(B{'N', L, 0x22});
        };
        h.feed(c.running);
        EXPECT_EQ(hex(h.sent()), std::string(c.replies) + "FC 00 01 02 14") << c.what;
        EXPECT_EQ(h.text(0), "N") << c.what;
        EXPECT_EQ(h.engine.macros().state(), TMacros::IDLE) << c.what;
        EXPECT_EQ(h.engine.commandBuffer().length(), 0) << c.what;
    }
}
