// The carriage-control decoder: host print data in, spool file bytes out.
#include "AuxFixture.h"

namespace {

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// Builds a byte string from ints so NUL and the run bytes 8 and 9 can sit beside text. Each int is
// cut to a char, so 255 becomes the byte 0xFF that the count-255 cases need.
std::string S(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// Jobs as the host sends them in LMR mode: the first byte is a carriage
// control.
std::vector<Case> cases() {
    // Expected outputs show that a control writes the line advance before its line: in
    // "1AB\r0C\r1", the CR after AB writes nothing, '0' then writes CR LF CR LF before C, and the
    // last '1' writes CR LF FF.
    const std::string CRLF = "\r\n";
    return {
        {"lines and controls", "1AB\r0C\r1", "AB" + CRLF + CRLF + "C" + CRLF + "\f"},
        {"first new page writes nothing, the second does", "1\r1", CRLF + "\f"},
        {"FF as the first control", "\fX", "X"},
        {"FF as a later control", "1A\r\fB", "A" + CRLF + "\fB"},
        {"R", "RX", CRLF + "X"},
        {"-", "-X", CRLF + CRLF + CRLF + "X"},
        {"0", "0X", CRLF + CRLF + "X"},
        {"blank", " X", CRLF + "X"},
        {"any other byte", "AX", CRLF + "X"},
        {"I skips the line and its runs", "IX" + S({8, '*', 5, 9, 3}) + "\rRY", CRLF + "Y"},
        {"T skips the line", "TXYZ\r Y", CRLF + "Y"},
        {"LF inside a line", "1A\nB", "A\nB"},
        {"FF and NUL inside a line", "1A\f" + S({0}) + "B", "A\f" + S({0}) + "B"},
        {"character run", "1A" + S({8, '*', 5}) + "B", "A*****B"},
        {"character run of 0 is one", "1" + S({8, 'x', 0}), "x"},
        {"character run of 1", "1" + S({8, 'x', 1}), "x"},
        {"character run of 255", "1" + S({8, 'x', 255}), std::string(255, 'x')},
        {"blank run", "1" + S({9, 3}) + "|", "   |"},
        {"blank run of 0 is one", "1" + S({9, 0}) + "|", " |"},
        {"blank run of 255", "1" + S({9, 255}), std::string(255, ' ')},
        {"line-start blanks are the count minus one", "1A\r" + S({9, 4}) + "B", "A" + CRLF + "   B"},
        {"line-start run", "1A\r" + S({8, '*', 5}) + "B", "A" + CRLF + "****B"},
        {"line-start count 0 writes nothing", "1A\r" + S({9, 0}) + "B", "A" + CRLF + "B"},
        {"line-start count 1 writes nothing", "1A\r" + S({8, '*', 1}) + "B", "A" + CRLF + "B"},
        {"line-start count 2", "1A\r" + S({8, '*', 2}) + "B", "A" + CRLF + "*B"},
        {"line-start count 255", "1\r" + S({9, 255}), CRLF + std::string(254, ' ')},
        {"CR ends a line written nothing", "1AB\r", "AB"},
    };
}

// Every test here starts with one configured port, PRT, which is port 0.
class DecoderTest : public AuxTest {
protected:
    void SetUp() override {
        ports({"PRT"});
        start();
    }
    // Opens port 0, writes the blocks, closes it unprinted; the spool file.
    std::string spool(const std::vector<std::string>& blocks) {
        // 0xF0 is the answer for an open that made its spool file. EXPECT rather than ASSERT lets
        // the calling loop go on to the next case.
        EXPECT_EQ(open(0), 0xF0);
        for (const auto& b : blocks) write(0, b);
        // The name is taken before reset, which closes the file unprinted but leaves it on disk to
        // be read. Removing it afterwards matters: an existing PRT.txt makes the next open pick a
        // numbered name (see SpoolFileNames), and the folder would keep growing across cases.
        const std::string file = aux->port(0).spoolFileName;
        aux->reset(0);
        const std::string bytes = readFileBytes(file);
        std::filesystem::remove(file);
        return bytes;
    }
};

}  // namespace

// Each case goes in as a single write.
TEST_F(DecoderTest, EachControlByteAndCount) {
    for (const Case& c : cases()) EXPECT_EQ(hex(spool({c.in})), hex(c.out)) << c.name;
}

// Cutting at every position shows that decoder state carries across writes, for example a cut
// between byte 8 and its character, or between that character and its count. ASSERT stops at the
// first failing cut, so one bad case does not flood the output.
TEST_F(DecoderTest, SplitAcrossWritesAtEveryPosition) {
    for (const Case& c : cases())
        for (size_t cut = 1; cut < c.in.size(); ++cut)
            ASSERT_EQ(hex(spool({c.in.substr(0, cut), c.in.substr(cut)})), hex(c.out))
                << c.name << " cut at " << cut;
}

// One byte per write is the finest split, so every state must survive the end of every block.
TEST_F(DecoderTest, ByteByByte) {
    for (const Case& c : cases()) {
        std::vector<std::string> blocks;
        for (char ch : c.in) blocks.emplace_back(1, ch);
        EXPECT_EQ(hex(spool(blocks)), hex(c.out)) << c.name;
    }
}

TEST_F(DecoderTest, ItcModeJobsStartAsText) {
    // In ITC mode (lead-in 0x1B) the leading '1' is written as text. The '1' after the first CR is
    // then the job's first control and, as a first new page, writes nothing. The last '1' writes
    // CR LF FF.
    globals.replyLeadIn = 0x1B;
    // The job's first carriage control is still its first.
    EXPECT_EQ(spool({"1AB\r1C\r1"}), "1ABC\r\n\f");
}

TEST_F(DecoderTest, ResetStartsTheNextJobAtALineEnd) {
    ASSERT_EQ(open(0), 0xF0);
    write(0, "1A" + S({8}));  // a run left half-way
    // After reset the port must be back at a line end. Otherwise the 'R' below would be taken as
    // the run's character instead of a control that writes CR LF.
    aux->reset(0);
    EXPECT_EQ(aux->port(0).state, NEW_LINE);
    EXPECT_EQ(spool({"RB"}), "\r\nB");
}

TEST_F(DecoderTest, CountsAreOfInputBytes) {
    ASSERT_EQ(open(0), 0xF0);
    const std::string reply = write(0, "1" + S({8, 'x', 200}));
    // The count 4 is the input bytes (1, 8, 'x', 200), not the 200 bytes the run expands to.
    EXPECT_EQ(hex(reply), "FC 00 00 04 14");
    EXPECT_EQ(aux->port(0).bytesTransferred, 4);
    EXPECT_EQ(aux->port(0).bytesRemaining, 0);
}

TEST_F(DecoderTest, WithoutASpoolFileTheStatesStillChange) {
    // Port 1 is not configured: its writes are taken and dropped.
    ports({"PRT", "SECOND"});
    start();
    // After the CR, 'I' is read as the skip-line control, so the state moves even though nothing
    // is written.
    write(1, "1A\rI");
    EXPECT_EQ(aux->port(1).state, SKIP_LINE);
    EXPECT_FALSE(aux->port(1).spoolFile);
}

TEST_F(DecoderTest, LastPageAdvanceIsRecorded) {
    ASSERT_EQ(open(0), 0xF0);
    // -1 means no page advance has been recorded yet.
    EXPECT_EQ(aux->port(0).lastPageAdvance, -1);
    write(0, "1AB\r1CD\r1");
    // The first '1' writes nothing. The last '1' arrives after 7 bytes are in the file, and that
    // is the value kept.
    EXPECT_EQ(aux->port(0).lastPageAdvance, 7);  // AB CR LF FF CD
}

TEST_F(DecoderTest, Traces) {
    // The level is raised before the open so the per-byte decoder lines are written.
    traceAt(7);
    ASSERT_EQ(open(0), 0xF0);
    // Each control '1', '-', '0', blank and 'R' appears once, so every state named below is
    // reached.
    write(0, "1A\r1\r-\r0\r \rR");
    const std::string log = traceLog();
    for (const char* line :
         {"    Entering TAux::output with char = A", "Entering TAux::decode with char = 0d",
          "entry state is NEW_LINE", "exit state is NORMAL_CHAR", "    Entered TAux::carriageControl",
          "  state is PAGE_ADVANCE - outputting CR,LF,FF", "  state is TRIPLE_SPACE - outputting CR",
          "  state is TRIPLE_SPACE2 - outputting LF", "  state is DOUBLE_SPACE - outputting CR",
          "  state is DOUBLE_SPACE2 - outputting LF", "  state is SINGLE_SPACE - outputting CR",
          "  state is SINGLE_SPACE2 - outputting LF", "  state is SEND_CR - outputting CR, LF"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}
