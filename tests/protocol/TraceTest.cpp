// The trace a support person reads: each command's name at level 5, its
// results at level 6, nothing of either below those levels.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Harness.h"

namespace {

// Returns the whole trace written while one stream is fed at the given level. Each call builds its
// own Harness, so no command state carries from one case to the next. Every call in a test uses
// the same path, which works only because each call removes the file before returning.
std::string traceOf(const std::string& stream, int level) {
    // A file of the test's own: ctest runs tests side by side.
    const std::string path = ::testing::TempDir() + "trace_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    Harness h;
    // The logger is opened, switched on and given its level before the stream is fed; lines from
    // anything fed earlier would be missing from the file.
    h.globals.logger().Open(path);
    h.globals.logger().traceOn(true);
    h.globals.logger().settraceLevel(level);
    h.feed(stream);
    // Closed before the file is read back, so the read sees all that the logger wrote.
    h.globals.logger().Close();
    // Binary mode reads the bytes exactly as written, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // Deleted once its text is in memory, so the next call in the same test starts from an empty
    // file rather than appending to this trace.
    std::remove(path.c_str());
    return s.str();
}

}  // namespace

// Each case is one command stream and the text its level 6 trace must hold. Every command starts
// with L except the 0x1E protocol ones at the end. Pieces are looked up anywhere in the trace, so
// their order is not checked.
TEST(Trace, CommandNamesAndResults) {
    const int L = 0xFC;
    // The expected pieces are joined by '|'. A trailing space belongs to its piece, so
    // "TDIVuze::retncurspos " needs a space after the name.
    struct Case {
        B stream;
        const char* lines;
    };
    const Case cases[] = {
        {B{L, 0x20, 1, 1}, "TDIVuze::setcurpage |page set to 1"},
        {B{L, 0x21, 5, 10}, "TDIVuze::setcurspos |cursor position set to 4,9"},
        {B{L, 0x22}, "TDIVuze::retncurspos "},
        {B{L, 0x23, 1}, "TDIVuze::togglecursor |cursor toggled on"},
        {B{L, 0x23, 0}, "cursor toggled off"},
        {B{L, 0x24, 0, 0x1E}, "TDIVuze::pageclear "},
        {B{L, 0x25}, "TDIVuze::clearallpages"},
        {B{L, 0x26, 1, 1, 2, 2}, "TDIVuze::cleararea "},
        {B{L, 0x27}, "TDIVuze::clearforwardpageunprot "},
        {B{L, 0x28}, "TDIVuze::clearforwardlineunprot "},
        {B{L, 0x29, 3}, "TDIVuze::addline |line added at 2"},
        {B{L, 0x2A, 3}, "TDIVuze::delline |line deleted at 2"},
        {B{L, 0x2B, 2, 2, 5, 10, 0x1E, 0x0A, 0}, "TDIVuze::displaybox "},
        {B{L, 0x2C, 2, 2, 5, 10, 0x1E, 0}, "TDIVuze::winopen |window opened"},
        {B{L, 0x2D, 1}, "TDIVuze::winclose |all windows closed"},
        {B{L, 0x2D, 0}, "last window closed"},
        {B{L, 0x2E, 2, 2, 5, 10, 0, 0, 0, 0, 0, 0}, "TDIVuze::framearea |area framed"},
        {B{L, 0x2F, 2, 2, 5, 10, 1}, "TDIVuze::scrolldown "},
        {B{L, 0x30, 2, 2, 5, 10, 1}, "TDIVuze::scrollup "},
        {B{L, 0x31, 'x', 2}, "TDIVuze::repeathoriz "},
        {B{L, 0x32, 'x', 2}, "TDIVuze::repeatvert "},
        {B{L, 0x33, 0x1E, 0x0A, 'a', 0}, "TDIVuze::colorstring "},
        {B{L, 0x34, 1}, "TDIVuze::sethalfintensity "},
        {B{L, 0x35, 0x1E}, "TDIVuze::colortag "},
        {B{L, 0x36, 1}, "TDIVuze::readscreenline |line read and xmit'd to host"},
        {B{L, 0x37, 0}, "TDIVuze::readscreenpage |page read and xmit'd to host"},
        {B{L, 0x38}, "TDIVuze::uslclear "},
        {B{L, 0x39, 5}, "TDIVuze::uslcurspos |USL cursor positioned at 4"},
        {B{L, 0x3A, 'a', 0}, "TDIVuze::uslstring "},
        {B{L, 0x3B, 0x1E, 0x0A, 'a', 0}, "TDIVuze::uslcolorstring - colorstring placed on USL"},
        {B{L, 0x42, 0x1E}, "TDIVuze::uslcolortag"},
        {B{L, 0x4D, 1}, "TDIVuze::setprotection - protection set to 1"},
        {B{L, 0x4E, 0}, "TDIVuze::clearpageunprot.."},
        {B{L, 0x4F, 0}, "TDIVuze::sendpageimage - page image sent to host"},
        {B{L, 0x50, 0, 0x14}, "TDIVuze::recvpageimage"},
        {B{L, 0x3C, 'm', 0}, "TDIVuze::exemacro - executing macro m"},
        {B{L, 0x3D}, "TDIVuze::definemacro - defining macro"},
        {B{L, 0x3E, 'n', 0}, "TDIVuze::definenamedmacro - defining macro n"},
        {B{L, 0x3F}, "TDIVuze::endmacro"},
        {B{L, 0x51}, "TDIVuze::flushmacros"},
        {B{L, 0x40}, "TDIVuze::rtnterm"},
        {B{L, 0x57, 1}, "TDIVuze::setlmrsqlmode|lmr sql mode set 1"},
        {B{L, 0x58, 0}, "TDIVuze::getauxstatus"},
        {B{L, 0x46}, "TDIVuze::sendauxnames - sending aux port names to host"},
        {B{L, 0x45, 1, 1, 1, 1, 0}, "TDIVuze::configauxport"},
        {B{L, 0x45, 1, 0, 0, 1, 1, 'x'},
         "TDIVuze::configauxport|Entering TAux::config|Entering TAux::openAux"},
        {B{L, 0x47, 1, 0, 1}, "TDIVuze::readauxport|Entering TAux::readAux"},
        {B{L, 0x48, 1, 0, 1, 'd'},
         "TDIVuze::writeauxport|Entering TAux::writeAux with port = 1 & len = 1|TAux::OpInProgress - Write "
         "Block Done"},
        {B{L, 0x49, 1}, "TDIVuze::auxkeyin|Entering TAux::keyorAuxin"},
        {B{L, 0x4A, 1}, "TDIVuze::resetaux|Entering TAux::reset"},
        {B{L, 0x5C}, "TDIVuze::returnLocale"},
        {B{L, 0x5D, 'a', 0}, "TDIVuze::nameValue"},
        {B{L, 0x4B, 'p', ' ', 'a', 0}, "TDIVuze::exeprog-executing program p a"},
        {B{L, 0x5B, 1, 1, 1, 1, 0, 0, 0, 0, 0},
         "TDIVuze::extendedKeyin|TDIVuze::smartkeyin - starting smart keyin"},
        {B{0x1E, 0}, "TDIVuze::oldprotocol-protocol set to LMR"},
        {B{0x1E, 1}, "TDIVuze::newprotocol-protocol set to ITC"},
        {B{0x1E, 2}, "TDIVuze::defprotocol-protocol set to default"},
        {B{0x1E, 4}, "TDIVuze::rtnprotocol"},
        {B{0x1E, 8, 'x', 'x', 0}, "TDIVuze::setlocale called with xx"},
    };
    for (const auto& c : cases) {
        // Level 6 is used so both the command name and its result lines appear.
        const std::string trace = traceOf(c.stream, 6);
        std::string lines = c.lines;
        size_t start = 0;
        // Using <= also checks the last piece. For "A |b": the first bar is at 2, giving "A ";
        // start becomes 3, no bar is found, bar becomes 4, giving "b"; start becomes 5 and the
        // loop ends.
        while (start <= lines.size()) {
            // Clamping npos to the size matters: npos + 1 wraps to 0, so start would return to the
            // beginning and the loop would never end.
            const size_t bar = std::min(lines.find('|', start), lines.size());
            const std::string line = lines.substr(start, bar - start);
            // On failure, both the missing piece and the whole trace are printed.
            EXPECT_NE(trace.find(line), std::string::npos) << "missing \"" << line << "\"\n" << trace;
            start = bar + 1;
        }
    }
}

// The same two commands, followed by plain text, traced at levels 4 and 5. Level 4 shows no
// command name, and level 5 shows names but not results.
TEST(Trace, NothingAboveTheLevel) {
    const std::string stream = B{0xFC, 0x21, 5, 10, 0xFC, 0x29, 3} + "text";
    const std::string at4 = traceOf(stream, 4);
    // Searching for the bare prefix catches the name of either command.
    EXPECT_EQ(at4.find("TDIVuze::"), std::string::npos) << at4;
    const std::string at5 = traceOf(stream, 5);
    EXPECT_NE(at5.find("TDIVuze::setcurspos "), std::string::npos);
    EXPECT_EQ(at5.find("cursor position set to"), std::string::npos);  // a level 6 result
}

TEST(Trace, OversizedIncompleteCommandIsTracedAtLevel2) {
    // A uslstring command whose text never reaches its 0 terminator, so it never completes. 70002
    // is the 2 command bytes plus 70000 'x'. It must show up even with the level set as low as 2.
    const std::string trace = traceOf(B{0xFC, 0x3A} + std::string(70000, 'x'), 2);
    EXPECT_NE(trace.find("incomplete command of 70002 bytes dropped"), std::string::npos);
}
