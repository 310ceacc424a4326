// Below trace level 7 the interpreter writes host text, colour tags, the
// user status line and page clears as spans; from level 7 on it goes cell
// by cell, so that every cell's trace line is written. Both roads must
// leave the same pages, cursor, replies, caret and repaint areas: each
// stream below runs through an engine on each road and the two are
// compared, fed whole and in small blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
#include "fakes/FakeWindowSurface.h"

namespace {

constexpr int L = 0xFC;  // the LMR lead-in
constexpr int E = 0x1B;  // the ITC lead-in

// One engine run's observable results, each flattened to a string so two runs compare with ==.
// `traced` is the log file's size in bytes.
struct Road {
    std::string screen, replies, caret, repaints, cursor;
    size_t traced = 0;  // bytes of trace written
};

// Feeds `stream` in blocks of `block` bytes, with the last block possibly shorter, at the given
// trace level, and then collects the results. `translateTo` optionally loads a translation table
// mapping "xyz" to it.
Road run(const std::string& stream, int level, size_t block, const char* translateTo = nullptr) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->name()) + "_" + std::to_string(level) + "_" + std::to_string(block);
    // Parameterised test names contain '/', which would turn the log name into a subdirectory
    // path. It is replaced by '_' so each test, level and block size gets its own flat file.
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string path = ::testing::TempDir() + "fastpath_" + name + ".log";
    Harness h;
    FakeWindowSurface surface;
    h.engine.setOwnerWindow(&surface);
    if (translateTo) h.globals.loadTranslationTables("xyz", translateTo);
    h.globals.logger().Open(path);
    h.globals.logger().traceOn(true);
    h.globals.logger().settraceLevel(level);
    // Clearing after setup drops whatever `setOwnerWindow` and the table load recorded, so only
    // the stream's caret calls and repaints are compared.
    surface.clear();
    for (size_t at = 0; at < stream.size(); at += block) h.feed(stream.substr(at, block));
    // The log is closed before its size is read.
    h.globals.logger().Close();
    Road r;
    // If the file cannot be opened, `traced` stays 0.
    if (std::FILE* log = std::fopen(path.c_str(), "rb")) {
        std::fseek(log, 0, SEEK_END);
        r.traced = static_cast<size_t>(std::ftell(log));
        std::fclose(log);
    }
    // The log is deleted after measuring, so repeated runs start from fresh files.
    std::remove(path.c_str());
    r.screen = stateDump(h.screen());
    r.replies = hex(h.sent());
    // Caret calls are joined in the order they were made, so a different order or count on either
    // road makes the strings differ.
    for (const auto& call : surface.caretCalls) r.caret += call + ";";
    // Each repaint rectangle is written as left,top,right,bottom in order, so both the areas and
    // their sequence must match.
    for (const auto& rect : surface.invalidated)
        r.repaints += std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                      std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ";";
    // The cursor is read from the globals, not from the screen dump.
    r.cursor = std::to_string(h.globals.cursorRow) + "," + std::to_string(h.globals.cursorColumn);
    return r;
}

struct Case {
    const char* name;
    std::string stream;
    const char* translateTo = nullptr;  // host bytes shown as x, y, z
};

// The rows are full of text and tags first, so that every write steps on
// something.
std::string busyPage() {
    std::string s = B{L, 0x24, 0, 0x1E};
    for (int r = 1; r <= 24; ++r) {
        s += B{L, 0x21, r, 1} + "row text ";
        for (int t = 0; t < 8; ++t) s += B{L, 0x35, 0x10 * (t + r % 3) + 0x0E - t} + "abcdef";
    }
    return s;
}

// The list is built once on first use and returned by reference, so `ValuesIn` reads it without
// rebuilding it.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"TextInARow", B{L, 0x21, 3, 5} + "Hello, world" + B{L, 0x21, 4, 1} + "x"},
        {"TextOfEveryLength",
         [] {
             std::string s;
             // Row n gets n copies of 'a' + n at column 2n. For example, n = 1 puts "b" at row 1
             // column 2, and n = 20 puts twenty 'u's at row 20 column 40.
             for (int n = 1; n <= 20; ++n)
                 s += B{L, 0x21, n, 2 * n} + std::string(static_cast<size_t>(n), static_cast<char>('a' + n));
             return s;
         }()},
        {"TextWrapsAndScrolls", B{L, 0x21, 23, 70} + std::string(200, 'w') + "end"},
        {"TextToTheLastColumn", B{L, 0x21, 5, 75} + "abcdef" + B{L, 0x21, 6, 73} + "ABCDEFGH"},
        {"ControlsInsideText", B{L, 0x21, 2, 1} +
                                   "ab\x01"
                                   "cd\x1b"
                                   "ef" +
                                   B{13, 10} + "gh" + B{8, 0, 0x14, 7} + "ij"},
        {"TagsEveryFewCells", B{L, 0x21, 2, 1} + "abc" + B{L, 0x35, 0x1E} + "defg" +
                                  B{L, 0x35, 0x4F, L, 0x35, 0x0A} + "hi" + B{L, 0x35, 0x33} + "same colours" +
                                  B{L, 0x35, 0xFF} + "re-asserted" + B{L, 0x35, 0} + "zero"},
        {"TagOfTheColourInEffect", B{L, 0x21, 2, 1} + "abcdef" +
                                       B{L, 0x21, 2, 3, L, 0x35, 0x0A, L, 0x35, 0x1E} +
                                       B{L, 0x21, 2, 5, L, 0x35, 0x1E}},
        {"TagsAtTheRowEnd", B{L, 0x21, 2, 79, L, 0x35, 0x1E, L, 0x35, 0x2F, L, 0x35, 0x3E} + "next row"},
        {"TagsAtTheFoot", B{L, 0x21, 24, 78, L, 0x35, 0x1E, L, 0x35, 0x2F, L, 0x35, 0x3E} + "scrolled"},
        {"TextStepsOnTags",
         busyPage() + B{L, 0x21, 3, 12} + std::string(30, 's') + B{L, 0x21, 10, 75} + std::string(100, 't')},
        {"TagsOnTags",
         busyPage() + B{L, 0x21, 5, 10, L, 0x35, 0x2A, L, 0x35, 0x4E, L, 0x35, 0xFF, L, 0x35, 0x77}},
        {"HalfIntensity", B{L, 0x21, 2, 1, L, 0x35, 0x1E, L, 0x34, 1} + "half" +
                              B{L, 0x21, 2, 1, L, 0x35, 0x1E} + B{L, 0x35, 0x0C, L, 0x34, 0} + "full" +
                              B{L, 0x21, 2, 6, L, 0x35, 0xFF}},
        {"ColourStrings", busyPage() + B{L, 0x21, 4, 3, L, 0x33, 0x1E, 0x4F} + "coloured" + B{0} +
                              B{L, 0x21, 4, 75, L, 0x33, 0x2E, 0xFF} + "past the row end" + B{0} +
                              B{L, 0x33, 0x55, 0x0A, 0}},
        {"Repeats",
         B{L, 0x21, 3, 70, L, 0x31, '=', 20, L, 0x31, 0xCD, 15, L, 0x21, 24, 60, L, 0x31, '-', 40}},
        {"PageClears", busyPage() + B{L, 0x24, 0, 0x44, L, 0x24, 255, 0xFF} + "top" + B{L, 0x24, 1, 0x1E} +
                           B{L, 0x34, 1, L, 0x24, 0, 0x00, L, 0x34, 0, L, 0x24, 7, 0x4F}},
        {"StatusLine", busyPage() + B{L, 0x38, L, 0x39, 5, L, 0x3A} + "status text" + B{0} +
                           B{L, 0x39, 70, L, 0x3A} + "longer than the rest of the line" + B{0} +
                           B{L, 0x39, 2, L, 0x42, 0x1E, L, 0x3A} + "after a tag" + B{0} +
                           B{L, 0x39, 1, L, 0x3B, 0x4F, 0x33} + "coloured" + B{0} + B{L, 0x39, 3, L, 0x3A} +
                           "over the tags" + B{0}},
        {"StatusLineToItsLastColumn", B{L, 0x39, 1, L, 0x3A} + std::string(100, 'u') + B{0} +
                                          B{L, 0x39, 75, L, 0x3A} + "12345" + B{0} + B{L, 0x39, 80, L, 0x3A} +
                                          "x" + B{0} + B{L, 0x3A} + "yz" + B{0} + B{L, 0x39, 78, L, 0x3A} +
                                          "ab" + B{0}},
        {"StatusLineOfAPageNotShown", B{L, 0x20, 2, 0, L, 0x39, 4, L, 0x3A} + "page two" + B{0} +
                                          B{L, 0x42, 0x1E, L, 0x3A} + "tagged" + B{0}},
        {"PageNotShown", B{L, 0x20, 1, 0, L, 0x21, 5, 5} + "hidden" + B{L, 0x35, 0x1E} + "text" +
                             B{L, 0x24, 255, 0x2E} + "more" + B{L, 0x20, 1, 1} + "shown"},
        {"ItcMode", B{0x1E, 1, E, 0x21, 3, 3} + "itc \xFC text" + B{E, 0x35, 0x1E} + "tagged" + B{E, 0x3A} +
                        "usl" + B{0} + B{0x1E, 0} + "lmr \x1B text"},
        {"Macros", B{L, 0x3E} + "m" + B{0} + "in a macro " + B{L, 0x35, 0x1E} + "tagged" + B{L, 0x3F} +
                       B{L, 0x21, 8, 1, L, 0x3C} + "m" + B{0} + B{L, 0x3C} + "m" + B{0}},
        {"TranslatedText", B{L, 0x21, 2, 1} + "abcabc" + B{L, 0x33, 0x1E, 0x0A} + "cab" + B{0}, "abc"},
    };
    return all;
}

// Found by argument-dependent lookup because it shares Case's namespace. gtest failure messages
// then print the case name instead of the raw stream bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FastPaths : public ::testing::TestWithParam<Case> {};

TEST_P(FastPaths, SameAsCellByCell) {
    const Case& c = GetParam();
    // A block the size of the whole stream feeds it in one piece. Blocks of 5 cut commands and
    // text runs mid-way, so command-buffer resumption is checked on both roads.
    for (size_t block : {c.stream.size(), size_t{5}}) {
        // The level-2 run takes the span road and is the baseline each cell-by-cell run is held
        // to.
        const Road spans = run(c.stream, 2, block, c.translateTo);
        // Level 7 is the first with cell by cell text; 10 traces every cell.
        for (int level : {7, 10}) {
            const Road cells = run(c.stream, level, block, c.translateTo);
            const std::string where = "level " + std::to_string(level) + ", blocks of " +
                                      std::to_string(block);
            // More trace on the cell-by-cell run shows that it really took the other road. Without
            // this check, equal results could come from the same road twice.
            EXPECT_GT(cells.traced, spans.traced) << where;
            EXPECT_EQ(spans.screen, cells.screen) << where;
            EXPECT_EQ(spans.replies, cells.replies) << where;
            EXPECT_EQ(spans.caret, cells.caret) << where;
            EXPECT_EQ(spans.repaints, cells.repaints) << where;
            EXPECT_EQ(spans.cursor, cells.cursor) << where;
        }
    }
}

// Each instance is named after its case. The case names are single identifiers, as gtest needs.
INSTANTIATE_TEST_SUITE_P(Streams, FastPaths, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
