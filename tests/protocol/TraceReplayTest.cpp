// Replaying a session from its trace: the received-data dumps of VX32.log,
// with the sent-data and macro dumps told apart, give back the host's
// blocks, and replaying them gives the same screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "Harness.h"
#include "LogReader.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A session with replies, a macro replayed, commands cut across blocks and
// blocks whose dumps are a multiple of 15 bytes long.
std::vector<std::string> sessionBlocks() {
    const int L = 0xFC;
    return {
        B{L, 0x24, 0, 0x1E, L, 0x21, 2, 2} + "Hello" + B{L, 0x22},
        B{L, 0x3E} + "m" + B{0} + "macro text" + B{L, 0x40, L, 0x3F, L, 0x33, 0x4F},
        B{0x1E} + "colour" + B{0, L, 0x3C} + "m" + B{0, L},
        B{0x21, 10, 10} + "after split" + B{L, 0x36, 10},
        std::string(15, 'f'),
        std::string(30, 'g'),
        B{L, 0x3A} + std::string(40, 'u'),
        std::string(3000, 'v') + B{0} + "end",
    };
}

class TraceReplay : public ::testing::TestWithParam<int> {};

// Feeds the blocks through the engine with its trace on at the level
// given and returns the trace.
std::string traceOf(Harness& original, const std::vector<std::string>& session, int level) {
    // A file of the test's own: ctest runs tests side by side.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised names hold slashes
    const std::string path = ::testing::TempDir() + "vx32_" + name + "_" + std::to_string(level) + ".log";
    original.globals.logger().Open(path);
    original.globals.logger().traceOn(true);
    original.globals.logger().settraceLevel(level);
    for (const auto& block : session) original.feed(block);
    original.globals.logger().Close();
    std::string trace = slurp(path);
    std::remove(path.c_str());
    return trace;
}

std::string sessionTrace(int level) {
    Harness original;
    return traceOf(original, sessionBlocks(), level);
}

// Replays the received blocks of a trace through the engine given and
// returns them.
std::vector<std::string> replayedBlocks(const std::string& trace, Harness& replay) {
    ReceivedBlocks blocks(readReceivedDumps(trace));
    std::string block;
    std::vector<std::string> recovered;
    while (blocks.next(replay.engine.commandBuffer(), block)) {
        recovered.push_back(block);
        replay.feed(block);
    }
    return recovered;
}

std::vector<std::string> replayedBlocks(const std::string& trace) {
    Harness replay;
    return replayedBlocks(trace, replay);
}

}  // namespace

TEST(TraceReplayLayout, EachDumpStartsOnALineOfItsOwn) {
    const std::string trace = sessionTrace(2);
    const std::regex header("(Received block of|Received|Sent) [0-9]+ bytes");
    size_t headers = 0;
    for (std::sregex_iterator it(trace.begin(), trace.end(), header), end; it != end; ++it) {
        ++headers;
        const size_t after = static_cast<size_t>(it->position() + it->length());
        EXPECT_EQ(trace.compare(after, 2, "\r\n"), 0) << it->str();
    }
    EXPECT_GE(headers, sessionBlocks().size());
}

TEST(TraceReplayLayout, TracesOfEarlierVersionsWithTheDumpOnTheHeaderLine) {
    const std::string glued = std::regex_replace(
        sessionTrace(5), std::regex("((Received block of|Received|Sent) [0-9]+ bytes)\r\n"), "$1");
    ASSERT_NE(glued.find("bytesFC"), std::string::npos);
    EXPECT_EQ(replayedBlocks(glued), sessionBlocks());
}

TEST_P(TraceReplay, RecoversTheBlocksAndTheScreen) {
    Harness original;
    const std::string trace = traceOf(original, sessionBlocks(), GetParam());
    ASSERT_FALSE(trace.empty());
    Harness replay;
    EXPECT_EQ(replayedBlocks(trace, replay), sessionBlocks());
    EXPECT_EQ(stateDump(replay.screen()), stateDump(original.screen()));
    EXPECT_EQ(hex(replay.sent()), hex(original.sent()));
}

INSTANTIATE_TEST_SUITE_P(TraceLevels, TraceReplay, ::testing::Values(0, 2, 5, 7));

TEST(TraceReplayLegacy, TracesWithoutReceivedHeaders) {
    // Dumps with no "Received" header: told apart from sent data by its
    // header and from a macro by the trace line that announces it (level 5).
    std::vector<std::string> session = sessionBlocks();
    session.erase(session.begin() + 4, session.begin() + 6);  // no multiples of 15
    Harness original;
    std::string trace = traceOf(original, session, 5);
    for (size_t at; (at = trace.find("Received ")) != std::string::npos;) {
        const size_t end = trace.find(" bytes", at) + 6;
        trace.erase(at, end - at);
    }
    Harness replay;
    const std::vector<std::string> recovered = replayedBlocks(trace, replay);
    EXPECT_EQ(recovered.size(), session.size());
    EXPECT_TRUE(recovered == session);
    EXPECT_EQ(stateDump(replay.screen()), stateDump(original.screen()));
}

TEST(TraceDumps, LineParsing) {
    std::string out;
    EXPECT_TRUE(parseDumpLine("41 42 0A                                       | AB.", 0, out));
    EXPECT_EQ(out, "AB\n");
    out.clear();
    EXPECT_FALSE(parseDumpLine("3:04:05 PM -      TDIVuze::addline ", 0, out));
    EXPECT_FALSE(parseDumpLine("41 4G                                          | A?", 0, out));
    EXPECT_TRUE(out.empty());
}

namespace {
// One dump line as the trace writes it: "XX XX ..." padded to 46, " | ", text.
std::string dumpLineOf(const std::string& bytes) {
    std::string line;
    for (unsigned char c : bytes) {
        char group[4];
        std::snprintf(group, sizeof group, "%02X ", c);
        line += group;
    }
    line.resize(46, ' ');
    return line + " | " + bytes;
}
}  // namespace

TEST(TraceDumps, CountsTooLargeForAnIntAreUntrustedInput) {
    // A damaged or edited trace: the counts are read without overflowing
    // (they were undefined behaviour at INT_MAX) and taken as very large.
    for (const std::string count : {"2147483647", "2147483648", "99999999999999999999999"}) {
        const std::string legacy = "Sent " + count + " bytes\r\n" + dumpLineOf("AB") + "\r\n" +
                                   "3:04:05 PM -      TDIVuze::addline\r\n" + dumpLineOf("CD") + "\r\n";
        EXPECT_EQ(readReceivedDumps(legacy), (std::vector<ReceivedDump>{{"CD", true}})) << count;
        const std::string announced = "Received " + count + " bytes\r\n" + dumpLineOf("EF") + "\r\n";
        EXPECT_EQ(readReceivedDumps(announced), (std::vector<ReceivedDump>{{"EF", true}})) << count;
        const std::string block = "Received block of " + count + " bytes\r\n" + dumpLineOf("GH") + "\r\n";
        EXPECT_EQ(readReceivedDumps(block), (std::vector<ReceivedDump>{{"GH", false}})) << count;
    }
}

namespace {
// A trace as versions before the block dumps wrote it: after each block,
// "Received N bytes" and the engine's whole command buffer (the bytes still
// held, a waiting command among them, then the block).
std::string wholeBufferTrace(const std::vector<std::string>& session, Harness& original) {
    std::string trace;
    for (const std::string& block : session) {
        const TCmdBuffer& held = original.engine.commandBuffer();
        const std::string dump = std::string(reinterpret_cast<const char*>(held.data()),
                                             static_cast<size_t>(held.length())) +
                                 block;
        trace += "\r\nReceived " + std::to_string(dump.size()) + " bytes\r\n";
        for (size_t at = 0; at < dump.size(); at += 15) {
            // The character column as the logger writes it: "." for controls.
            std::string line = dumpLineOf(dump.substr(at, 15));
            for (size_t i = 49; i < line.size(); ++i)
                if (static_cast<unsigned char>(line[i]) < 0x20) line[i] = '.';
            trace += line + "\r\n";
        }
        trace += "3:04:05 PM -      TDIVuze::processBuffer\r\n";
        original.feed(block);
    }
    return trace;
}
}  // namespace

// vxreplay reads both forms of the received dumps: the block dumps of
// this version ("Received block of N bytes", each block once) and the
// whole-buffer dumps of earlier versions ("Received N bytes"), also in one
// trace.
TEST(TraceReplayLegacy, WholeBufferDumpsOfEarlierVersions) {
    Harness original;
    const std::string trace = wholeBufferTrace(sessionBlocks(), original);
    ASSERT_EQ(trace.find("Received block of"), std::string::npos);
    Harness replay;
    EXPECT_EQ(replayedBlocks(trace, replay), sessionBlocks());
    EXPECT_EQ(stateDump(replay.screen()), stateDump(original.screen()));
    EXPECT_EQ(hex(replay.sent()), hex(original.sent()));
}

TEST(TraceReplayLegacy, BlockDumpsAreTheBlocksAsTheyArrived) {
    const std::string trace = sessionTrace(2);
    EXPECT_EQ(trace.find("\r\nReceived 1"), std::string::npos) << "no whole-buffer dumps";
    std::vector<std::string> dumped;
    for (const ReceivedDump& dump : readReceivedDumps(trace)) {
        EXPECT_FALSE(dump.wholeBuffer);
        dumped.push_back(dump.bytes);
    }
    EXPECT_EQ(dumped, sessionBlocks());
}

TEST(TraceReplayLegacy, OldAndNewDumpsInOneTrace) {
    // A trace of an earlier version continued by this one (the same file
    // name, appended to by hand): the blocks of both halves come back.
    const std::vector<std::string> session = sessionBlocks();
    const std::vector<std::string> first(session.begin(), session.begin() + 4);
    const std::vector<std::string> second(session.begin() + 4, session.end());
    Harness original;
    std::string trace = wholeBufferTrace(first, original);
    trace += traceOf(original, second, 2);
    Harness replay;
    EXPECT_EQ(replayedBlocks(trace, replay), session);
    EXPECT_EQ(stateDump(replay.screen()), stateDump(original.screen()));
}
