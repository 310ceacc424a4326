/*
 * Checks how TLogger writes to a file: where time stamps come from, when writes are dropped, how
 * trace levels filter lines, where formatted lines are cut, and how hex dumps are laid out. Each
 * test gets its own temporary path and a FakeClock that is set before any write. Every line the
 * logger writes ends in CRLF. The level and dump tests run as tables of parameters on top of the
 * same fixture.
 */
#include "core/Logger.h"

#include "TempDir.h"
#include "fakes/FakeClock.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

class LoggerTest : public ::testing::Test {
protected:
    // The clock is set before any write, so stamped lines read kTime until a test swaps the clock
    // or passes nullptr.
    void SetUp() override { log.setClock(&clock); }
    std::string contents() const { return readFileBytes(path); }

    TempDir dir;
    std::string path = dir.file("VX32.log");
    FakeClock clock;
    TLogger log;
};

// The time as the clock gives it, in the locale's long time format.
const std::string kTime = "3:04:05 PM";

// The clock's text is written exactly as given, dots included. With no clock the stamp comes from
// the C library as hh:mm:ss digits. TraceTLn at level 2 puts two spaces after " - ".
TEST_F(LoggerTest, TimeStampsComeFromTheClockOrElseTheCLibrary) {
    log.Open(path);
    log.AddTLn("a");
    clock.time = "15.04.05";
    log.TraceTLn(2, "b");
    log.setClock(nullptr);
    log.AddTLn("c");
    const std::string text = contents();
    EXPECT_TRUE(std::regex_match(text, std::regex("3:04:05 PM - a\r\n15\\.04\\.05 -   b\r\n"
                                                  "[0-9]{2}:[0-9]{2}:[0-9]{2} - c\r\n")))
        << text;
}

// Data before Open writes nothing, and no form writes while tracing is off. Turning tracing back
// on resumes writing without a new Open.
TEST_F(LoggerTest, NothingIsWrittenBeforeOpenOrWhileTracingIsOff) {
    const uint8_t data[] = {1, 2, 3};
    log.AddLn("before open");
    log.Data(data, 3);
    log.Open(path);
    log.traceOn(false);
    EXPECT_FALSE(log.isTraceOn());
    log.Add("a");
    log.AddLn("b");
    log.AddTLn("c");
    log.Trace(1, "d");
    log.TraceLn(1, "e");
    log.TraceTLn(1, "f");
    log.Data(data, 3);
    EXPECT_EQ(contents(), "");
    log.traceOn(true);
    log.Add("on");
    EXPECT_EQ(contents(), "on");
}

// Open truncates the file at the path, so after a second logger opens it only that logger's line
// is left.
TEST_F(LoggerTest, OpenReplacesAnEarlierLog) {
    writeFileBytes(path, "the previous run's log\r\n");
    log.Open(path);
    EXPECT_EQ(contents(), "");
    log.AddLn("second run");
    log.Close();
    TLogger again;
    again.Open(path);
    again.AddLn("third run");
    EXPECT_EQ(contents(), "third run\r\n");
}

// The raw text holds a NUL, 0xFF and 0xE9, which must pass through unchanged. Add writes no line
// end of its own.
TEST_F(LoggerTest, EveryWriteIsOnDiskAtOnceAndBytesPassUnchanged) {
    log.Open(path);
    const std::string raw("x\0\xFF\xE9\r\n", 6);
    log.Add(raw);
    // Read by another reader while the logger still holds the file.
    EXPECT_EQ(contents(), raw);
    log.AddLn("line");
    EXPECT_EQ(contents(), raw + "line\r\n");
}

TEST_F(LoggerTest, WritesAfterCloseAreDropped) {
    log.Open(path);
    log.AddLn("kept");
    log.Close();
    log.AddLn("dropped");
    log.Close();
    EXPECT_EQ(contents(), "kept\r\n");
}

TEST_F(LoggerTest, OpenOnAMissingFolderFailsQuietly) {
    log.Open(dir.file("missing/VX32.log"));
    log.AddLn("nowhere");
    log.TraceTLn(1, "nowhere");
    const uint8_t b = 0;
    log.Data(&b, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// Each case first sets 5, so a wrong result can't be a value left over from the case before.
// Levels of 10 or less are kept as given, negatives included.
TEST_F(LoggerTest, SetTraceLevelStoresTwoForAnythingAboveTen) {
    const std::vector<std::pair<int, int>> cases = {{10, 10}, {11, 2}, {1000, 2}, {0, 0},
                                                    {1, 1},   {7, 7},  {-1, -1}};
    for (const auto& [given, stored] : cases) {
        log.settraceLevel(5);
        log.settraceLevel(given);
        EXPECT_EQ(log.gettraceLevel(), stored) << given;
    }
    EXPECT_EQ(TLogger().gettraceLevel(), 2);
    EXPECT_TRUE(TLogger().isTraceOn());
}

struct LevelCase {
    int traceLevel;
    int messageLevel;
    bool written;
};

class LoggerLevels : public LoggerTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LoggerLevels, TraceFormsWriteOnlyAtOrBelowTheLevel) {
    const LevelCase c = GetParam();
    log.Open(path);
    log.settraceLevel(c.traceLevel);
    log.Trace(c.messageLevel, "t");
    log.TraceLn(c.messageLevel, "l");
    log.TraceTLn(c.messageLevel, "x");
    log.TraceLnF(c.messageLevel, "%c%d", 'f', 1);
    log.TraceTLnF(c.messageLevel, "%s", "g");
    // Message level n puts n spaces before the text, and a negative level puts none; level 3 gives
    // "   t". The stamped forms put the padding after "kTime - ".
    const std::string pad(c.messageLevel > 0 ? static_cast<size_t>(c.messageLevel) : 0u, ' ');
    if (c.written) {
        EXPECT_TRUE(std::regex_match(
            contents(), std::regex(pad + "t" + pad + "l\r\n" + kTime + " - " + pad + "x\r\n" + pad +
                                   "f1\r\n" + kTime + " - " + pad + "g\r\n")))
            << contents();
    } else {
        EXPECT_EQ(contents(), "");
    }
}

// A line is written when its level is at or below the trace level, so {2,-3} is written and {9,10}
// is not. A trace level of 11 is stored as 2, so a level-3 message is dropped and a level-2
// message passes.
INSTANTIATE_TEST_SUITE_P(Levels, LoggerLevels,
                         ::testing::Values(LevelCase{10, 10, true}, LevelCase{3, 3, true},
                                           LevelCase{2, 3, false}, LevelCase{11, 3, false},
                                           LevelCase{11, 2, true}, LevelCase{0, 1, false},
                                           LevelCase{0, 0, true}, LevelCase{2, -3, true},
                                           LevelCase{9, 10, false}));

// 500 'a' + '|' + 10 'b' makes 511 bytes. The other 90 'b' are dropped before CRLF is added.
TEST_F(LoggerTest, AFormattedLineIsCutAt511Bytes) {
    log.Open(path);
    log.TraceLnF(0, "%s|%s", std::string(500, 'a').c_str(), std::string(100, 'b').c_str());
    EXPECT_EQ(contents(), std::string(500, 'a') + "|" + std::string(10, 'b') + "\r\n");
}

// Level 0 hides TraceTLn(1), but Add, AddLn, AddTLn and Data ignore the level.
TEST_F(LoggerTest, LevelZeroStillLetsThePlainFormsAndDumpsThrough) {
    log.Open(path);
    log.settraceLevel(0);
    log.TraceTLn(1, "hidden");
    log.Add("a");
    log.AddLn("b");
    log.AddTLn("c");
    const uint8_t data[] = {'Z'};
    log.Data(data, 1);
    EXPECT_TRUE(std::regex_match(contents(), std::regex("ab\r\n" + kTime + " - c\r\n5A[ ]{44} \\| Z\r\n")))
        << contents();
}

struct DumpCase {
    std::string name;
    std::vector<uint8_t> data;
    std::string expected;
};

class LoggerDump : public LoggerTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(LoggerDump, WritesLinesOfFifteenBytes) {
    const DumpCase& c = GetParam();
    log.Open(path);
    log.Data(c.data.data(), static_cast<int32_t>(c.data.size()));
    EXPECT_EQ(contents(), c.expected);
}

// Gives n byte values counting up from `from`; the cast to uint8_t wraps past 0xFF.
std::vector<uint8_t> range(uint8_t from, size_t n) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(from + i));
    return v;
}

// Each byte takes three columns, and the hex field is padded to 45 columns, room for 15 bytes;
// then comes "  | " and the bytes as characters. A sixteenth byte starts a new line. Bytes below
// 0x20 print as '.', while 0x7F and high bytes are written raw.
INSTANTIATE_TEST_SUITE_P(
    Dumps, LoggerDump,
    ::testing::Values(
        DumpCase{"Empty", {}, ""},
        DumpCase{"Fifteen", range('A', 15),
                 "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F   | ABCDEFGHIJKLMNO\r\n"},
        DumpCase{"Sixteen", range('A', 16),
                 "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F   | ABCDEFGHIJKLMNO\r\n"
                 "50                                             | P\r\n"},
        DumpCase{"ControlsAndHighBytes",
                 {0x1F, 0x20, 0xE9, 0x00, 0x7F, 0xFF},
                 std::string("1F 20 E9 00 7F FF                              | . \xE9.\x7F\xFF\r\n")}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return info.param.name; });

// A negative length and a null pointer each write nothing, and level 0 does not stop a dump.
TEST_F(LoggerTest, DumpIgnoresTheTraceLevelAndANegativeLength) {
    log.Open(path);
    log.settraceLevel(0);
    const uint8_t data[] = {0x41};
    log.Data(data, -4);
    log.Data(nullptr, 3);
    EXPECT_EQ(contents(), "");
    log.Data(data, 1);
    EXPECT_EQ(contents(), "41                                             | A\r\n");
}

}  // namespace
