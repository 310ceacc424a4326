/*
 * Tests TCmdBuffer, a byte buffer for incoming command data that keeps a read position, a mark to
 * rewind to, and a remembered scan for a string's closing NUL. The tests pin down its size rules:
 * a default capacity of 32767, and growth by exactly the appended count whenever bytes do not fit.
 * They cover how getch, str, mark, reset, clear and dropRead move the read position, and that a
 * failed NUL search resumes where it stopped, which they measure through scanned(). A scripted
 * check runs the same steps on an untraced buffer and on one traced at level 9, and compares the
 * result of every step.
 */
#include "core/CmdBuffer.h"
#include "core/Logger.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Reinterprets the string's characters as the unsigned bytes that add and the constructors take,
// without copying them.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
// The buffer API counts in int32_t. The test strings are short, so this narrowing cannot overflow.
int32_t size32(const std::string& s) { return static_cast<int32_t>(s.size()); }

// Fills n bytes with a pattern that changes from byte to byte (3, 10, 17, … wrapping modulo 256),
// so a memcmp catches any lost or shifted byte after a copy or a growth.
std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

TEST(CmdBuffer, NewEmptyBufferHasNothingToRead) {
    TCmdBuffer buf(nullptr);
    EXPECT_EQ(buf.length(), 0);
    EXPECT_EQ(buf.capacity(), 32767);
    EXPECT_EQ(buf.remaining(), 0);
    // 0x55 is a sentinel: it still being there shows that a failed getch writes nothing to its
    // output.
    uint8_t c = 0x55;
    EXPECT_FALSE(buf.getch(c));
    EXPECT_EQ(c, 0x55);
    EXPECT_EQ(buf.str(), nullptr);
    EXPECT_EQ(buf.readPosition(), 0);
    EXPECT_EQ(buf.lastline(), "");
}

struct FromDataCase {
    int32_t n;
    int32_t capacity;
};

class CmdBufferFromData : public ::testing::TestWithParam<FromDataCase> {};

// The constructor that takes data copies it in, starts reading at 0, and zero-fills the rest of
// the block.
TEST_P(CmdBufferFromData, CapacityIsDefaultUntilTheDataIsLarger) {
    const FromDataCase c = GetParam();
    const std::vector<uint8_t> data = counting(static_cast<size_t>(c.n));
    TCmdBuffer buf(nullptr, data.data(), c.n);
    EXPECT_EQ(buf.capacity(), c.capacity);
    EXPECT_EQ(buf.length(), c.n);
    EXPECT_EQ(buf.readPosition(), 0);
    EXPECT_EQ(buf.remaining(), c.n);
    // (memcmp must not see the null data of an empty vector.)
    if (!data.empty()) {
        ASSERT_EQ(0, std::memcmp(buf.data(), data.data(), data.size()));
    }
    // The rest of the block is zero-filled.
    for (int32_t i = c.n; i < buf.capacity(); ++i) ASSERT_EQ(buf.data()[i], 0) << i;
}

// Capacity is the larger of 32767 and the data length. 100 bytes still get 32767, while 32768
// bytes get a block of exactly 32768, not a doubled one.
INSTANTIATE_TEST_SUITE_P(Sizes, CmdBufferFromData,
                         ::testing::Values(FromDataCase{0, 32767}, FromDataCase{100, 32767},
                                           FromDataCase{32767, 32767}, FromDataCase{32768, 32768},
                                           FromDataCase{40000, 40000}));

// held bytes are added first, then added more, and capacity is the value expected after both.
struct GrowCase {
    int32_t held;
    int32_t added;
    int32_t capacity;
};

class CmdBufferGrowth : public ::testing::TestWithParam<GrowCase> {};

TEST_P(CmdBufferGrowth, GrowsByExactlyTheAppendedAmountAndKeepsTheBytes) {
    const GrowCase c = GetParam();
    const std::vector<uint8_t> all = counting(static_cast<size_t>(c.held + c.added));
    TCmdBuffer buf(nullptr);
    buf.add(all.data(), c.held);
    uint8_t first = 0;
    // With held 0 there is nothing to read, so the short-circuit skips getch. Otherwise one byte
    // is read, so the mark set next sits at position 1.
    ASSERT_TRUE(c.held == 0 || buf.getch(first));
    buf.mark();
    buf.add(all.data() + c.held, c.added);
    EXPECT_EQ(buf.capacity(), c.capacity);
    EXPECT_EQ(buf.length(), c.held + c.added);
    // Comparing every byte shows that growth carried the held bytes into the new block in order.
    ASSERT_EQ(0, std::memcmp(buf.data(), all.data(), all.size()));
    // Appending moves neither the read position nor the mark.
    EXPECT_EQ(buf.readPosition(), c.held == 0 ? 0 : 1);
    int32_t count = -1;
    EXPECT_EQ(buf.marked(count), buf.data() + buf.readPosition());
    EXPECT_EQ(count, 0);
}

// Traces: 32760 + 7 = 32767 just fills the default block, so there is no growth. 32760 + 10
// overruns by only 3, yet the capacity becomes 32767 + 10 = 32777, so growth adds the whole
// appended count. An empty buffer given 32768 bytes grows to 32767 + 32768 = 65535.
INSTANTIATE_TEST_SUITE_P(Sizes, CmdBufferGrowth,
                         ::testing::Values(GrowCase{32760, 7, 32767},   // exactly full
                                           GrowCase{32760, 10, 32777},  // grows by 10
                                           GrowCase{0, 32767, 32767}, GrowCase{0, 32768, 65535},
                                           GrowCase{1, 0, 32767}));

TEST(CmdBuffer, RepeatedGrowthAddsEachChunkToTheCapacity) {
    TCmdBuffer buf(nullptr);
    const std::vector<uint8_t> chunk = counting(20000);
    // Lengths 20000, 40000, 60000 and 80000 meet capacities 32767, 52767, 72767 and 92767, each
    // add after the first overrunning by less than the chunk it adds.
    for (int i = 0; i < 4; ++i) buf.add(chunk.data(), 20000);
    EXPECT_EQ(buf.length(), 80000);
    // 20000 fits; then each chunk that does not fit adds exactly itself.
    EXPECT_EQ(buf.capacity(), 32767 + 20000 + 20000 + 20000);
}

// A zero count, a negative count and a null source are each ignored: no bytes are stored and no
// growth happens.
TEST(CmdBuffer, NegativeOrEmptyAddChangesNothing) {
    TCmdBuffer buf(nullptr);
    const std::string s = "abc";
    buf.add(bytes(s), 0);
    buf.add(bytes(s), -5);
    buf.add(nullptr, 3);
    EXPECT_EQ(buf.length(), 0);
    EXPECT_EQ(buf.capacity(), 32767);
}

// For "AB\0C", str returns "AB" and steps past the NUL to 3. The second call finds no NUL in "C"
// and returns null, but still leaves the read position at the end, 4.
TEST(CmdBuffer, StrReadsUpToTheNulAndThenReportsAnIncompleteString) {
    const std::string data("AB\0C", 4);
    TCmdBuffer buf(nullptr, bytes(data), size32(data));
    const char* s = buf.str();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "AB");
    EXPECT_EQ(buf.readPosition(), 3);
    EXPECT_EQ(buf.str(), nullptr);
    EXPECT_EQ(buf.readPosition(), 4);
    EXPECT_EQ(buf.remaining(), 0);
}

// An empty string is a real result, distinct from null (incomplete). Reading it consumes just the
// NUL, so the position becomes 1.
TEST(CmdBuffer, StrOfALeadingNulIsTheEmptyString) {
    const std::string data("\0X", 2);
    TCmdBuffer buf(nullptr, bytes(data), size32(data));
    const char* s = buf.str();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(buf.readPosition(), 1);
}

// Models a command byte 0xFC followed by a string split across two arrivals. "AB" has no NUL, so
// str fails and reset returns to the mark at 0. Once "C\0" arrives, rereading from the command
// byte yields "ABC".
TEST(CmdBuffer, IncompleteCommandIsRewoundAndCompletesAfterMoreData) {
    TCmdBuffer buf(nullptr);
    const std::string first(
        "\xFC"
        "AB",
        3);
    buf.add(bytes(first), size32(first));
    buf.mark();
    uint8_t c = 0;
    ASSERT_TRUE(buf.getch(c));
    EXPECT_EQ(c, 0xFC);
    EXPECT_EQ(buf.str(), nullptr);
    buf.reset();
    EXPECT_EQ(buf.readPosition(), 0);

    TCmdBuffer more(nullptr);
    const std::string rest("C\0", 2);
    more.add(bytes(rest), size32(rest));
    uint8_t skipped = 0;
    ASSERT_TRUE(more.getch(skipped));  // the appended buffer's read position plays no part
    buf.add(more);
    // 3 bytes plus the other buffer's 2. All of that buffer's bytes are copied, including the one
    // it had already read.
    EXPECT_EQ(buf.length(), 5);
    ASSERT_TRUE(buf.getch(c));
    const char* s = buf.str();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "ABC");
    EXPECT_EQ(buf.remaining(), 0);
}

// Reading 'x', marking at 1, then two more reads leaves 2 marked bytes starting at offset 1, with
// curptr at 3. reset returns to the mark, so 'y' is read again.
TEST(CmdBuffer, MarkedCountsTheBytesSinceTheMarkAndResetRereadsThem) {
    const std::string data = "xyz";
    TCmdBuffer buf(nullptr, bytes(data), size32(data));
    uint8_t c = 0;
    ASSERT_TRUE(buf.getch(c));
    buf.mark();
    ASSERT_TRUE(buf.getch(c));
    ASSERT_TRUE(buf.getch(c));
    int32_t count = 0;
    const uint8_t* at = buf.marked(count);
    EXPECT_EQ(at, buf.data() + 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(buf.curptr(), buf.data() + 3);
    EXPECT_FALSE(buf.getch(c));
    buf.reset();
    ASSERT_TRUE(buf.getch(c));
    EXPECT_EQ(c, 'y');
}

TEST(CmdBuffer, AddingABufferToItselfDoublesItsData) {
    const std::string data = "abc";
    TCmdBuffer buf(nullptr, bytes(data), size32(data));
    // 3 + 3 bytes fit in 32767, so this self-append needs no growth. The second case below does
    // need it.
    buf.add(buf);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), 6), "abcabc");

    // And when that needs growth, the old block is not read after it is freed.
    const std::vector<uint8_t> big = counting(30000);
    TCmdBuffer large(nullptr, big.data(), 30000);
    // 60000 exceeds the 32767 capacity, so the buffer grows while its own old block is the source.
    large.add(large);
    EXPECT_EQ(large.length(), 60000);
    EXPECT_EQ(0, std::memcmp(large.data() + 30000, big.data(), 30000));
}

// An engine may append bytes that lie in the buffer itself (the unread rest
// of a command, say). When that needs growth, the bytes must be copied
// before the old block is freed; a block this large goes back to the
// system when freed, so reading it afterwards fails.
TEST(CmdBuffer, AppendingPartOfItsOwnDataSurvivesGrowth) {
    const std::vector<uint8_t> big = counting(300000);
    TCmdBuffer buf(nullptr, big.data(), 300000);
    // 300000 bytes give a capacity of exactly 300000. Appending 200000 of them from offset 100000
    // needs 500000, which becomes the new capacity, 300000 + 200000.
    buf.add(buf.data() + 100000, 200000);
    ASSERT_EQ(buf.length(), 500000);
    EXPECT_EQ(buf.capacity(), 500000);
    EXPECT_EQ(0, std::memcmp(buf.data(), big.data(), 300000));
    EXPECT_EQ(0, std::memcmp(buf.data() + 300000, big.data() + 100000, 200000));
}

struct LastLineCase {
    std::string data;
    std::string expected;
};

class CmdBufferLastLine : public ::testing::TestWithParam<LastLineCase> {};

TEST_P(CmdBufferLastLine, IsTheTextAfterTheLastLineEnd) {
    const LastLineCase c = GetParam();
    TCmdBuffer buf(nullptr, bytes(c.data), size32(c.data));
    uint8_t ch = 0;
    // The byte read here shows that lastline looks at the whole data, not just the unread part.
    buf.getch(ch);  // the read position plays no part
    EXPECT_EQ(buf.lastline(), c.expected);
}

// Both '\r' and '\n' end a line. "a\n\rb\0c" gives "b\0c" with its NUL kept, so lastline does not
// stop at a NUL. Text that ends in a line end gives "".
INSTANTIATE_TEST_SUITE_P(Texts, CmdBufferLastLine,
                         ::testing::Values(LastLineCase{"Welcome\r\nlogin: ", "login: "},
                                           LastLineCase{"no line end", "no line end"},
                                           LastLineCase{"line\n", ""}, LastLineCase{"a\rb", "b"},
                                           LastLineCase{std::string("a\n\rb\0c", 6), std::string("b\0c", 3)},
                                           LastLineCase{"", ""}));

// 40000 bytes grew the block to 32767 + 40000 = 72767. clear resets the length, read position and
// mark, as the zero count from data() shows, but keeps that block.
TEST(CmdBuffer, ClearKeepsTheGrownCapacity) {
    TCmdBuffer buf(nullptr);
    const std::vector<uint8_t> data = counting(40000);
    buf.add(data.data(), 40000);
    uint8_t c = 0;
    buf.getch(c);
    buf.mark();
    buf.clear();
    EXPECT_EQ(buf.length(), 0);
    EXPECT_EQ(buf.capacity(), 72767);
    EXPECT_EQ(buf.readPosition(), 0);
    EXPECT_FALSE(buf.getch(c));
    int32_t count = -1;
    EXPECT_EQ(buf.marked(count), buf.data());
    EXPECT_EQ(count, 0);
}

TEST(CmdBuffer, GrowExceptionCarriesItsMessage) {
    // The exception is caught through std::exception& elsewhere, so its message must come through
    // the base-class what() too.
    const ECmdBufferGrowException e;
    EXPECT_STREQ(e.what(), "Unable to Expand CmdBuffer");
    const std::exception& base = e;
    EXPECT_STREQ(base.what(), "Unable to Expand CmdBuffer");
}

// At trace level 9 each operation writes its own line. The lines are found by substring search, so
// their order and any text before them do not matter.
TEST(CmdBuffer, TracesAtLevelNineAndDumpsItsData) {
    TempDir dir;
    const std::string logPath = dir.file("VX32.log");
    TLogger log;
    log.Open(logPath);
    log.settraceLevel(9);
    {
        TCmdBuffer buf(&log);
        const std::vector<uint8_t> data = counting(32770);
        // 32770 bytes overrun the fresh 32767 block, growing it to 32767 + 32770 = 65537, the
        // capacity the trace reports.
        buf.add(data.data(), 32770);
        buf.clear();
        const std::string abc = "ABC";
        buf.add(bytes(abc), 3);
        EXPECT_EQ(buf.str(), nullptr);
        TCmdBuffer other(&log, bytes(abc), 3);
        buf.add(other);
        buf.clear();
        buf.add(bytes(abc), 3);
        // dump writes the bytes in hex, pads them to a fixed column, then prints the same bytes as
        // characters after " | ".
        buf.dump();
    }
    log.Close();
    const std::string text = readFileBytes(logPath);
    for (const char* expected :
         {" -          New cmdbuffer built\r\n", " -          adding to the cmdbuffer 32770\r\n",
          " -          New cmdbuffer built with capacity = 65537\r\n",
          " -          TCmdBuffer::str - getting string\r\n",
          " -          TCmdBuffer::str - string not complete!!\r\n",
          " -          New cmdbuffer built from passed buffer and length\r\n",
          " -          adding cmdbuffer to existing\r\n",
          "41 42 43                                       | ABC\r\n"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }

    // At level 8 the buffer writes nothing.
    TLogger quiet;
    // Reopening the same path at level 8 must leave an empty file. That needs both that Open
    // starts the file afresh and that the buffer writes nothing below level 9.
    quiet.Open(logPath);
    quiet.settraceLevel(8);
    {
        TCmdBuffer buf(&quiet);
        const std::string abc = "ABC";
        buf.add(bytes(abc), 3);
    }
    quiet.Close();
    EXPECT_EQ(readFileBytes(logPath), "");
}

}  // namespace

// ---- the input path resumes where its scan stopped -----------------------

namespace {
// A command of a two-byte head and a string whose n bytes arrive one at a
// time, re-read from its head after every byte as the interpreter does.
int64_t scannedForTrickledString(int32_t n) {
    // The head's two bytes are what the two getch calls consume before str runs. The mark set here
    // is at 0, so each reset rereads the whole command.
    TCmdBuffer buf(nullptr);
    const uint8_t head[2] = {0xFC, 0x3A};
    buf.add(head, 2);
    buf.mark();
    const uint8_t x = 'x';
    for (int32_t i = 0; i < n; ++i) {
        buf.add(&x, 1);
        buf.reset();
        uint8_t c;
        EXPECT_TRUE(buf.getch(c));
        EXPECT_TRUE(buf.getch(c));
        // Each of the n passes fails, because the string has no NUL yet.
        EXPECT_EQ(buf.str(), nullptr);
    }
    const uint8_t nul = 0;
    buf.add(&nul, 1);
    buf.reset();
    uint8_t c;
    // After the NUL arrives, the same reread yields the full n-byte string.
    buf.getch(c);
    buf.getch(c);
    const char* s = buf.str();
    EXPECT_NE(s, nullptr);
    if (s) {
        EXPECT_EQ(std::strlen(s), static_cast<size_t>(n));
    }
    return buf.scanned();
}
}  // namespace

TEST(CmdBufferScan, AStringArrivingInPiecesIsScannedOnceInAll) {
    // Without resuming, every piece would rescan the whole string: n*n/2.
    for (int32_t n : {1000, 16384}) {
        const int64_t scanned = scannedForTrickledString(n);
        // Every byte must be looked at once, so at least n. Rescanning on each pass would cost
        // about n*n/2, some 134 million for 16384, against the bound of 2n + 4 = 32772.
        EXPECT_LE(scanned, 2 * static_cast<int64_t>(n) + 4) << n;
        EXPECT_GE(scanned, static_cast<int64_t>(n)) << n;
    }
    // Linear: twice the string, about twice the work.
    EXPECT_LE(scannedForTrickledString(8192), 2 * scannedForTrickledString(4096) + 4);
}

TEST(CmdBufferScan, SearchesForAnotherByteOrFromElsewhereStartAfresh) {
    TCmdBuffer buf(nullptr);
    const std::string data(
        "abc\x14"
        "de\0f",
        8);
    buf.add(bytes(data), size32(data));
    // Offsets: a0 b1 c2, 0x14 at 3, d4 e5, NUL at 6, f7.
    EXPECT_EQ(buf.find(0x14, 0), 3);
    EXPECT_EQ(buf.find('z', 0), -1);
    // The failed search for 'z' from 0 already covered all 8 bytes, so from 2 nothing new remains
    // to scan.
    EXPECT_EQ(buf.find('z', 2), -1);  // resumes: nothing new to scan
    EXPECT_EQ(buf.find('a', 0), 0);   // another byte: scans from the start
    // 'c' is at 2, before the start 4, so it is not found.
    EXPECT_EQ(buf.find('c', 4), -1);  // only from the position given
    EXPECT_EQ(buf.find(0, 0), 6);
    EXPECT_EQ(buf.find('f', 100), -1);
    // A start past the end finds nothing. A negative start still finds 'f' at 7, as a search from
    // the beginning would.
    EXPECT_EQ(buf.find('f', -5), 7);
    // A failed search remembered, then new bytes: the new ones are found.
    EXPECT_EQ(buf.find('q', 1), -1);
    const int64_t before = buf.scanned();
    buf.add(bytes(std::string("xq")), 2);
    // The old 8 bytes put 'x' at 8 and 'q' at 9. Only those 2 new bytes count as scanned.
    EXPECT_EQ(buf.find('q', 1), 9);
    EXPECT_EQ(buf.scanned() - before, 2) << "only the new bytes are scanned";
    // clear forgets it.
    buf.clear();
    buf.add(bytes(std::string("q")), 1);
    // After clear, 'q' is at 0, which a remembered scan position would have skipped.
    EXPECT_EQ(buf.find('q', 0), 0);
}

TEST(CmdBufferScan, StrAfterTheReadPositionMovedBackBeforeTheScanStartsAgain) {
    TCmdBuffer buf(nullptr);
    buf.add(bytes(std::string("ab")), 2);
    uint8_t c;
    buf.getch(c);
    EXPECT_EQ(buf.str(), nullptr);  // scanned "b"
    buf.reset();                    // back to 0: before the scanned part
    const std::string more("\0", 1);
    buf.add(bytes(more), 1);
    const char* s = buf.str();
    ASSERT_NE(s, nullptr);
    // The remembered scan began at 1. Reading from 0 must start a fresh scan, or "a" would be left
    // out of the string.
    EXPECT_STREQ(s, "ab");
}

// Untraced, str() finds a string whole among the unread bytes inline;
// traced at level 9 (and whenever a failed search is to be resumed) it goes
// the long way. Both roads must give the same strings, read positions and
// scan counts: each script below runs on an untraced and a traced buffer.
namespace {

struct StrStep {
    // One step of a script. bytes is used only by Add.
    enum Op { Add, Str, Get, Mark, Reset, DropRead } op;
    std::string bytes = {};  // Add's
};

struct StrScript {
    const char* name;
    std::vector<StrStep> steps;
};

// What every step left: str's result (offset from the data and length, or
// "null"), the read position and the bytes scanned so far.
std::string runStrScript(const StrScript& script, TLogger* logger) {
    TCmdBuffer buf(logger);
    std::string seen;
    for (const StrStep& step : script.steps) {
        switch (step.op) {
        case StrStep::Add: buf.add(bytes(step.bytes), size32(step.bytes)); break;
        case StrStep::Str: {
            int32_t length = -1;
            const char* s = buf.str(length);
            // Records, for example, "str@3+2" for a 2-byte string at offset 3. On null it still
            // records the length str reported, so both roads must agree on that too.
            seen += s ? "str@" + std::to_string(reinterpret_cast<const uint8_t*>(s) - buf.data()) + "+" +
                            std::to_string(length)
                      : "null+" + std::to_string(length);
            break;
        }
        case StrStep::Get: {
            uint8_t c = 0;
            seen += buf.getch(c) ? "get" : "none";
            break;
        }
        case StrStep::Mark: buf.mark(); break;
        case StrStep::Reset: buf.reset(); break;
        case StrStep::DropRead: buf.dropRead(); break;
        }
        // Logging the position and scan count after every step makes the roads agree on work done,
        // not only on strings found.
        seen += " pos " + std::to_string(buf.readPosition()) + " scanned " + std::to_string(buf.scanned()) +
                "; ";
    }
    return seen;
}

using S = StrStep;
// Built from a count because a literal "\0" would give std::string an empty C string.
const std::string kNul(1, '\0');

const std::vector<StrScript>& strScripts() {
    // Built once and returned by reference, so ValuesIn and the name generator see the same
    // objects. In the first script, "ab\0cde\0\0f" gives str@0+2, str@3+3, str@7+0, then null
    // twice, since "f" has no NUL.
    static const std::vector<StrScript> all = {
        {"WholeStringsOneAfterAnother",
         {{S::Add, "ab" + kNul + "cde" + kNul + kNul + "f"},
          {S::Str},
          {S::Str},
          {S::Str},
          {S::Str},
          {S::Str}}},
        {"NothingLeftToRead",
         {{S::Str}, {S::Add, "x" + kNul}, {S::Get}, {S::Get}, {S::Str}, {S::Add, kNul}, {S::Str}}},
        {"AStringInPiecesThenOneWhole",
         {{S::Add, "ab"},
          {S::Mark},
          {S::Str},
          {S::Reset},
          {S::Add, "c"},
          {S::Str},
          {S::Reset},
          {S::Add, "d" + kNul + "ef" + kNul},
          {S::Str},
          {S::Str},
          {S::Str}}},
        {"BackBeforeTheFailedSearch",
         {{S::Add, "abc"},
          {S::Get},
          {S::Mark},
          {S::Str},
          {S::Reset},
          {S::Add, kNul},
          {S::Str},
          {S::Reset},
          {S::Str}}},
        {"AfterTheReadBytesAreDropped",
         {{S::Add, "done" + kNul + "AB"},
          {S::Str},
          {S::Mark},
          {S::Str},
          {S::Reset},
          {S::DropRead},
          {S::Add, "C" + kNul + "D" + kNul},
          {S::Str},
          {S::Str}}},
        {"ALongString", {{S::Add, std::string(300, 'l') + kNul + "s" + kNul}, {S::Str}, {S::Str}}},
    };
    return all;
}

// gtest finds this PrintTo by argument-dependent lookup, so failures show the script's name
// instead of raw bytes.
void PrintTo(const StrScript& script, std::ostream* out) { *out << script.name; }

class StrRoads : public ::testing::TestWithParam<StrScript> {};

TEST_P(StrRoads, InlineAndTracedGiveTheSame) {
    TempDir dir;
    TLogger log;
    log.Open(dir.file("VX32.log"));
    log.settraceLevel(9);
    // Without a logger that wants level 9, both runs would take the same road and the comparison
    // would prove nothing.
    ASSERT_TRUE(log.wants(9));
    const std::string untraced = runStrScript(GetParam(), nullptr);
    const std::string traced = runStrScript(GetParam(), &log);
    log.Close();
    EXPECT_EQ(untraced, traced);
    // Ensures each script reaches a successful str, so the found-string case is compared too.
    EXPECT_NE(untraced.find("str@"), std::string::npos) << "the script reads a string";
}

INSTANTIATE_TEST_SUITE_P(Scripts, StrRoads, ::testing::ValuesIn(strScripts()),
                         [](const ::testing::TestParamInfo<StrScript>& info) {
                             // Test names come from the script names, which are plain letters as
                             // gtest requires.
                             return std::string(info.param.name);
                         });

}  // namespace

// reserve never shrinks. A larger request sets the capacity to exactly that value, and 1000 +
// 60000 = 61000 then fits without further growth.
TEST(CmdBufferReserve, GrowsOnceToWhatIsAskedAndKeepsTheData) {
    TCmdBuffer buf(nullptr);
    const std::vector<uint8_t> data = counting(1000);
    buf.add(data.data(), 1000);
    buf.reserve(100);  // smaller: nothing
    EXPECT_EQ(buf.capacity(), 32767);
    buf.reserve(70000);
    EXPECT_EQ(buf.capacity(), 70000);
    EXPECT_EQ(buf.length(), 1000);
    EXPECT_EQ(0, std::memcmp(buf.data(), data.data(), 1000));
    // add finds the room: no further growth.
    const std::vector<uint8_t> more = counting(60000);
    buf.add(more.data(), 60000);
    EXPECT_EQ(buf.capacity(), 70000);
    EXPECT_EQ(0, std::memcmp(buf.data() + 1000, more.data(), 60000));
}

// In "doneAB", the mark is at 4 and the failed str has scanned "B". dropRead moves "AB" to the
// front, so the position, the mark and the remembered scan all shift by 4.
TEST(CmdBufferDropRead, KeepsTheUnreadBytesAndTheMarkInPlace) {
    TCmdBuffer buf(nullptr);
    buf.add(bytes(std::string("doneAB")), 6);
    uint8_t c;
    for (int i = 0; i < 4; ++i) buf.getch(c);
    buf.mark();
    buf.getch(c);
    EXPECT_EQ(buf.str(), nullptr);  // "B" scanned, no NUL
    buf.reset();
    buf.dropRead();
    EXPECT_EQ(buf.length(), 2);
    EXPECT_EQ(buf.readPosition(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), 2), "AB");
    buf.getch(c);
    int32_t count = 0;
    EXPECT_EQ(buf.marked(count), buf.data());
    EXPECT_EQ(count, 1);
    const int64_t before = buf.scanned();
    buf.add(bytes(std::string("C\0", 2)), 2);
    const char* s = buf.str();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "BC");
    // Only "C" and the NUL are new, so the moved scan resumed rather than restarting.
    EXPECT_EQ(buf.scanned() - before, 2) << "the scan resumed after the move";
    // Everything read: the buffer is emptied, capacity kept.
    buf.dropRead();
    EXPECT_EQ(buf.length(), 0);
    EXPECT_EQ(buf.capacity(), 32767);
}

// The buffer takes ownership of the caller's block. data() stays at the same address, and bytes 5
// to 9 are left as they were.
TEST(CmdBufferBlock, TakesABlockWithoutCopyingOrClearingIt) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[10]);
    std::memcpy(block.get(), "hello", 5);
    const uint8_t* where = block.get();
    TCmdBuffer buf(nullptr, std::move(block), 5, 10);
    EXPECT_EQ(buf.data(), where);
    EXPECT_EQ(buf.length(), 5);
    EXPECT_EQ(buf.capacity(), 10);
    EXPECT_EQ(buf.remaining(), 5);
    // It grows as any buffer: by exactly what is appended past its capacity.
    buf.add(bytes(std::string("0123456789")), 10);
    EXPECT_EQ(buf.capacity(), 20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), 15), "hello0123456789");
}

TEST(CmdBufferBlock, AnInconsistentBlockGivesAnEmptyBuffer) {
    // A null block with 0/0 gives a capacity of 0, so the first add of 2 bytes grows it to 2.
    TCmdBuffer none(nullptr, nullptr, 0, 0);
    EXPECT_EQ(none.length(), 0);
    EXPECT_EQ(none.capacity(), 0);
    EXPECT_EQ(none.str(), nullptr);
    none.add(bytes(std::string("ab")), 2);
    EXPECT_EQ(none.capacity(), 2);
    EXPECT_EQ(none.lastline(), "ab");
    // A length of 5 beyond the block's 4 is refused: the buffer starts empty with capacity 0 and
    // keeps none of the block.
    TCmdBuffer tooLong(nullptr, std::unique_ptr<uint8_t[]>(new uint8_t[4]), 5, 4);
    EXPECT_EQ(tooLong.length(), 0);
    EXPECT_EQ(tooLong.capacity(), 0);
}
