// The cost of the input path grows with what
// the host sends, not with how it is cut. Nothing here is timed: the tests
// count the bytes the command buffer scans, its growths and the bytes
// written to the trace, and check that they grow linearly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "Harness.h"
#include "macros/Macros.h"

namespace {

constexpr int L = 0xFC;

void feedByteByByte(Harness& h, const std::string& stream) {
    for (char c : stream) h.feed(std::string(1, c));
}

// The bytes the engine's command buffer scanned for the terminator of a
// command whose n-byte body arrives a byte at a time.
int64_t scannedFor(const B& head, int n, const B& tail) {
    Harness h;
    feedByteByByte(h, head + std::string(static_cast<size_t>(n), 'x') + tail);
    return h.engine.commandBuffer().scanned();
}

// A trace file of the test's own, removed afterwards; returns its size.
class TraceFile {
public:
    TraceFile(Harness& h, int level) : h_(h) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = ::testing::TempDir() + "cost_" + test->name() + "_" + std::to_string(++serial_) + ".log";
        h.globals.logger().Open(path_);
        h.globals.logger().traceOn(true);
        h.globals.logger().settraceLevel(level);
    }
    ~TraceFile() { std::remove(path_.c_str()); }
    std::string close() {
        h_.globals.logger().Close();
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    Harness& h_;
    std::string path_;
    static inline int serial_ = 0;
};

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// An incomplete command is not read again from its lead-in with every
// block; the search for its terminator resumes where it stopped.
TEST(InputCost, ATrickledStringIsScannedOnce) {
    // A 16 KB unterminated string, then its NUL, a byte at a time: the
    // string's bytes are looked at about once, not 16K * 16K / 2 times.
    const int n = 16 * 1024;
    const int64_t scanned = scannedFor(B{L, 0x3A}, n, B{0});
    EXPECT_LE(scanned, 2 * n) << scanned;
    EXPECT_LE(scannedFor(B{L, 0x3A}, 2 * n, B{0}), 2 * scanned + 16);
}

TEST(InputCost, TrickledBlocksEndingIn0x14AreScannedOnce) {
    const int n = 8 * 1024;
    for (const B& head : {B{L, 0x59}, B{L, 0x50, 0}}) {
        const int64_t scanned = scannedFor(head, n, B{0x14});
        EXPECT_LE(scanned, 2 * n) << hex(head) << " " << scanned;
        EXPECT_LE(scannedFor(head, 2 * n, B{0x14}), 2 * scanned + 16) << hex(head);
    }
}

TEST(InputCost, TrickledCommandsGiveTheScreenOfTheWholeStream) {
    const std::string stream = B{L, 0x3A} + std::string(3000, 'u') + B{0, L, 0x21, 2, 1, L, 0x59} +
                               std::string(3000, '\xC4') + B{0x14, L, 0x50, 1} + std::string(500, 'p') +
                               B{0x14} + "after";
    Harness whole;
    whole.feed(stream);
    Harness trickled;
    feedByteByByte(trickled, stream);
    EXPECT_EQ(stateDump(trickled.screen()), stateDump(whole.screen()));
    EXPECT_EQ(trickled.engine.commandBuffer().remaining(), 0);
}

TEST(InputCost, AWaitingCommandGrowsTheBufferGeometrically) {
    // Growing by exactly each byte that arrives would copy the whole
    // waiting command again with every byte.
    Harness h;
    h.feed(B{L, 0x3A});
    int growths = 0;
    int32_t capacity = h.engine.commandBuffer().capacity();
    for (int i = 0; i < 60000; ++i) {
        h.feed("x");
        if (h.engine.commandBuffer().capacity() != capacity) {
            ++growths;
            capacity = h.engine.commandBuffer().capacity();
        }
    }
    EXPECT_LE(growths, 2);
    EXPECT_LE(capacity, 4 * 60002);
    h.feed(B{0});
    EXPECT_EQ(h.engine.commandBuffer().remaining(), 0);
}

// With tracing on, each block is dumped once, as it arrived.
TEST(InputCost, TheTraceGrowsWithWhatTheHostSends) {
    auto traceSize = [](int n, int level) {
        Harness h;
        TraceFile file(h, level);
        feedByteByByte(h, B{L, 0x3A} + std::string(static_cast<size_t>(n), 'x'));
        return file.close().size();
    };
    // A 4 KB string a byte at a time: about one header and one dump line a
    // byte (the whole-buffer dumps made 4K * 4K / 2 bytes of hex, 36 MB).
    const size_t at2 = traceSize(4096, 2);
    EXPECT_LE(at2, 4098u * 120) << at2;
    EXPECT_LE(traceSize(8192, 2), 2 * at2 + 256);
    // Every level: a bounded number of lines a block.
    const size_t at9 = traceSize(4096, 9);
    EXPECT_LE(at9, 4098u * 1000) << at9;
    EXPECT_LE(traceSize(8192, 9), 2 * at9 + 4096);
}

TEST(InputCost, EachBlockIsDumpedOnceWithItsOwnCount) {
    Harness h;
    TraceFile file(h, 2);
    h.feed(B{L, 0x3A} + "abc");
    h.feed("def");
    h.feed(B{0} + "z");
    const std::string trace = file.close();
    EXPECT_EQ(countOf(trace, "Received block of 5 bytes\r\n"), 1u);
    EXPECT_EQ(countOf(trace, "Received block of 3 bytes\r\n"), 1u);
    EXPECT_EQ(countOf(trace, "Received block of 2 bytes\r\n"), 1u);
    EXPECT_EQ(countOf(trace, "| abc"), 0u) << "the waiting bytes are not dumped again";
    EXPECT_EQ(countOf(trace, "61 62 63"), 1u);
    EXPECT_EQ(countOf(trace, "64 65 66"), 1u);
}

// A macro's replay is dumped at its first replay only (the dumps
// of the received data and of the macros are written at every level).
TEST(InputCost, AMacroReplayedOftenIsDumpedOnce) {
    std::string body;
    for (int i = 0; i < 2000; ++i) body += B{L, 0x31, 'a' + i % 26, 255};
    auto traceSize = [&](int replays) {
        Harness h;
        h.feed(B{L, 0x3E, 'm', 0} + body + B{L, 0x3F});
        TraceFile file(h, 2);
        for (int i = 0; i < replays; ++i) h.feed(B{L, 0x3C, 'm', 0});
        return file.close().size();
    };
    const size_t once = traceSize(1);
    EXPECT_GE(once, 8000u * 3) << "the first replay dumps the macro";
    // Each later replay: the exemacro's own dump and its reply's.
    EXPECT_LE(traceSize(50), once + 50 * 400);
}

TEST(InputCost, LaterReplaysSayTheMacroWasDumped) {
    Harness h;
    h.feed(B{L, 0x3E, 'm', 0} + "abc" + B{L, 0x3F});
    TraceFile file(h, 5);
    for (int i = 0; i < 3; ++i) h.feed(B{L, 0x3C, 'm', 0});
    const std::string trace = file.close();
    EXPECT_EQ(countOf(trace, "TDIVuze::processMacroCmds.."), 3u);
    EXPECT_EQ(countOf(trace, "| abc"), 1u);
    EXPECT_EQ(countOf(trace, "TDIVuze::processMacroCmds - macro of 3 bytes, dumped at its first replay"), 2u);
}

TEST(InputCost, AMacroDefinedAgainIsDumpedAgain) {
    Harness h;
    h.feed(B{L, 0x3E, 'm', 0} + "first" + B{L, 0x3F, L, 0x3C, 'm', 0});
    TraceFile file(h, 2);
    h.feed(B{L, 0x3C, 'm', 0});
    h.feed(B{L, 0x51, L, 0x3E, 'm', 0} + "second" + B{L, 0x3F, L, 0x3C, 'm', 0, L, 0x3C, 'm', 0});
    const std::string trace = file.close();
    EXPECT_EQ(countOf(trace, "| first"), 0u);
    EXPECT_EQ(countOf(trace, "| second"), 1u);
}

// A long replay goes on in slices from tasks posted to the window,
// with the host's bytes that follow it, and those that arrive meanwhile,
// kept in order behind it.
namespace {

// A macro of repeats with a reply in the middle and at the end, so that
// the order of the replies shows.
std::string repeatMacro(int commands) {
    std::string s = B{L, 0x3E, 'm', 0};
    for (int i = 0; i < commands; ++i) {
        s += B{L, i % 2 ? 0x32 : 0x31, 'a' + i % 26, 200};
        if (i == commands / 2) s += B{L, 0x22};  // retncurspos: a reply
        if (i % 16 == 15) s += B{L, 0x21, 1 + i % 20, 1};
    }
    return s + B{L, 0x22, L, 0x3F};
}

struct Outcome {
    std::string screen, replies;
};

// Defines the macro, then feeds the stream in the blocks given; with
// sliced set, the window takes posted tasks and runs them only after every
// block has been fed (or after each block when drainEach).
Outcome run(const std::vector<std::string>& blocks, bool sliced, bool drainEach = false) {
    Harness h;
    h.feed(repeatMacro(600));
    h.sent();
    if (sliced) {
        h.window.acceptTasks = true;
        h.engine.setReplaySlice(std::chrono::microseconds(0));
    }
    for (const std::string& block : blocks) {
        h.feed(block);
        if (drainEach) h.window.runTasks();
    }
    h.window.runTasks();
    EXPECT_FALSE(h.engine.replayPending());
    EXPECT_EQ(h.engine.macros().state(), TMacros::IDLE);
    return {stateDump(h.screen()), hex(h.sent())};
}

const std::string kAfter = B{L, 0x3C, 'm', 0, L, 0x21, 3, 3} + "after" + B{L, 0x22, L, 0x3C, 'm', 0} + "end";

}  // namespace

TEST(MacroSlices, ALongReplayYieldsAndPostsItsContinuation) {
    Harness h;
    h.feed(repeatMacro(600));
    h.window.acceptTasks = true;
    h.engine.setReplaySlice(std::chrono::microseconds(0));
    h.sent();
    h.feed(B{L, 0x3C, 'm', 0} + "after");
    EXPECT_TRUE(h.engine.replayPending());
    EXPECT_EQ(h.window.tasks.size(), 1u);
    EXPECT_EQ(stateDump(h.screen()).find("after"), std::string::npos) << "the text after the exemacro waits";
    const std::string first = h.sent();
    EXPECT_EQ(hex(first), "F0 14") << "the exemacro's acknowledgement, the replay not yet at its reply";
    h.feed("more");  // arrives while the replay goes on: queued
    const int slices = h.window.runTasks();
    EXPECT_GE(slices, 10);
    EXPECT_FALSE(h.engine.replayPending());
    Harness whole;
    whole.feed(repeatMacro(600));
    whole.sent();
    whole.feed(B{L, 0x3C, 'm', 0} + "after");
    whole.feed("more");
    EXPECT_NE(stateDump(h.screen()).find("aftermore"), std::string::npos);
    EXPECT_EQ(stateDump(h.screen()), stateDump(whole.screen()));
    EXPECT_EQ(hex(first + h.sent()), hex(whole.sent()));
}

TEST(MacroSlices, ReplayedInSlicesOrWholeTheStreamGivesTheSameScreenAndReplies) {
    const Outcome whole = run({kAfter}, false);
    EXPECT_EQ(run({kAfter}, true).screen, whole.screen);
    EXPECT_EQ(run({kAfter}, true).replies, whole.replies);
    // Split at every position, the tasks run after each block or only at
    // the end (the blocks then arrive while the replay goes on).
    for (size_t cut = 1; cut < kAfter.size(); ++cut) {
        const std::vector<std::string> blocks = {kAfter.substr(0, cut), kAfter.substr(cut)};
        for (bool drainEach : {false, true}) {
            const Outcome sliced = run(blocks, true, drainEach);
            ASSERT_EQ(sliced.screen, whole.screen) << "cut at " << cut << " drain " << drainEach;
            ASSERT_EQ(sliced.replies, whole.replies) << "cut at " << cut << " drain " << drainEach;
        }
    }
    // Byte by byte.
    std::vector<std::string> bytes;
    for (char c : kAfter) bytes.emplace_back(1, c);
    const Outcome trickled = run(bytes, true);
    EXPECT_EQ(trickled.screen, whole.screen);
    EXPECT_EQ(trickled.replies, whole.replies);
}

TEST(MacroSlices, WithoutAWindowThatPostsTheReplayRunsWhole) {
    Harness h;
    h.feed(repeatMacro(600));
    h.engine.setReplaySlice(std::chrono::microseconds(0));
    h.feed(B{L, 0x3C, 'm', 0} + "after");
    EXPECT_FALSE(h.engine.replayPending());
    EXPECT_EQ(h.engine.macros().state(), TMacros::IDLE);
    EXPECT_EQ(h.engine.commandBuffer().remaining(), 0);
}

TEST(MacroSlices, ATaskThatRunsAfterTheEngineIsGoneDoesNothing) {
    std::deque<std::function<void()>> tasks;
    {
        Harness h;
        h.feed(repeatMacro(600));
        h.window.acceptTasks = true;
        h.engine.setReplaySlice(std::chrono::microseconds(0));
        h.feed(B{L, 0x3C, 'm', 0});
        ASSERT_TRUE(h.engine.replayPending());
        tasks.swap(h.window.tasks);
    }
    for (auto& task : tasks) task();  // the engine was destroyed: nothing happens
    SUCCEED();
}

TEST(MacroSlices, ASliceOfTheDefaultLengthEndsWithinAFrame) {
    // Not a timing test of the machine: the default slice is below a frame
    // (16.7 ms at 60 Hz), and a 1 MB macro replays in several slices.
    EXPECT_LT(TDIVuze::ReplaySlice, std::chrono::microseconds(16700));
}
