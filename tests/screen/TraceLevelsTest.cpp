// The trace lines of the screen model and the level each is written at: a
// line must appear at its level and not one level below.
#include <functional>

#include "ScreenFixture.h"

namespace {

// One trace line to look for: text must show in the log when act runs at level and must not show
// when it runs at level minus one.
struct TraceCase {
    const char* text;
    int level;
    std::function<void(TEScreen&)> prepare;  // run at level 10 before the log is cleared
    std::function<void(TEScreen&)> act;
};

void none(TEScreen&) {}

// Opens a hundred windows, so that the case's next openWin goes past the window limit and writes
// its level 2 line.
void openHundredWindows(TEScreen& s) {
    for (int i = 0; i < 100; ++i) s.openWin(1, 1, 3, 10, 0x1E, 0);
}

class TraceLevels : public ScreenTest {};

TEST_F(TraceLevels, EachLineAtItsLevel) {
    // Texts ending in "\r\n" come from calls given no row and column; the line end pins that no "
    // at" part follows the tag or graphic code.
    const std::vector<TraceCase> cases = {
        {"TEScreen::setchar A at 3 5", 8, none, [](TEScreen& s) { s.setchar(3, 5, 'A'); }},
        {"TEScreen::setchar stepped on colortag at 3 5", 9, [](TEScreen& s) { s.setcolortag(0x1E, 3, 5); },
         [](TEScreen& s) { s.setchar(3, 5, 'A'); }},
        {"TEScreen::setgraphic c4 at 6 7", 8, none, [](TEScreen& s) { s.setgraphic(0xC4, 6, 7); }},
        {"TEScreen::setgraphic b3 \r\n", 8, none, [](TEScreen& s) { s.setgraphic(0xB3); }},
        {"TEScreen::setcolortag 1e at 2 3", 8, none, [](TEScreen& s) { s.setcolortag(0x1E, 2, 3); }},
        {"TEScreen::setcolortag 4f\r\n", 8, none, [](TEScreen& s) { s.setcolortag(0x4F); }},
        {"TEScreen::clearcharunprotected at 2 3", 8, none, [](TEScreen& s) { s.clearcharunprotected(2, 3); }},
        {"protection not set - clearing char", 8, none, [](TEScreen& s) { s.clearcharunprotected(2, 3); }},
        {"protection set - Ok to clear char", 8, [](TEScreen& s) { s.setprotection(1); },
         [](TEScreen& s) { s.clearcharunprotected(2, 3); }},
        {"TEScreen::clearPageColor page=1 color=1f", 7, none, [](TEScreen& s) { s.clearPageColor(1, 0x1F); }},
        {"TEScreen::clearPageColor Error - page param out of range", 3, none,
         [](TEScreen& s) { s.clearPageColor(4, 0x1F); }},
        {"In TEScreen::clearscreen", 7, none, [](TEScreen& s) { s.clearscreen(); }},
        {"In TEScreen::clearallpages", 7, none, [](TEScreen& s) { s.clearallpages(); }},
        {"TEScreen::scrollup - 0 79", 7, none, [](TEScreen& s) { s.scrollup(0, 79); }},
        {"TEScreen::scrolldown - 1 80", 7, none, [](TEScreen& s) { s.scrolldown(1, 80); }},
        {"TEScreen::scrollAreaUp - 2 0 8 9 1", 7, none, [](TEScreen& s) { s.scrollAreaUp(2, 0, 8, 9, 1); }},
        {"TEScreen::scrollAreaDown - 3 1 7 9 2", 7, none,
         [](TEScreen& s) { s.scrollAreaDown(3, 1, 7, 9, 2); }},
        {"TEScreen::openWin - 2 4 5 12 0x1E, 0x05", 7, none,
         [](TEScreen& s) { s.openWin(2, 4, 5, 12, 0x1E, 5); }},
        {"TEScreen::openWin - ewcount = 0", 9, none, [](TEScreen& s) { s.openWin(2, 4, 5, 12, 0x1E, 5); }},
        {"Zizede Window count exceeds limit!!!", 2, openHundredWindows,
         [](TEScreen& s) { s.openWin(2, 4, 5, 12, 0x1E, 5); }},
        {"TEScreen::restorewind - 0", 7, [](TEScreen& s) { s.openWin(2, 4, 5, 12, 0x1E, 5); },
         [](TEScreen& s) { s.closeWin(0); }},
        {"TEScreen::restorewind - Error ew invalid pointer", 7, none, [](TEScreen& s) { s.closeWin(0); }},
        {"TEScreen::Box - 3 10 4 20 0x1F 0XFF 1", 7, none,
         [](TEScreen& s) { s.Box(3, 10, 4, 20, 0x1F, 255, 1); }},
        {"TEScreen::frameArea - 2 1 4 4 0x02", 7, none, [](TEScreen& s) { s.frameArea(2, 1, 4, 4, 2); }},
        {"TEScreen::invalidateToNextColorTag - 5 10", 7, [](TEScreen& s) { s.setcolortag(0x1E, 5, 10); },
         [](TEScreen& s) { s.setchar(5, 10, 'x'); }},
        {"TEScreen::invalidateToNextColorTag - found next tag at 9 3", 8,
         [](TEScreen& s) {
             // The write at 5,10 repaints forward to the next tag, here the one at row 9, column
             // 3, which the level 8 line names.
             s.setcolortag(0x1E, 5, 10);
             s.setcolortag(0x4F, 9, 3);
         },
         [](TEScreen& s) { s.setchar(5, 10, 'x'); }},
        {"TEScreen::getText: page=0,row=1, col=1, data=bc", 10,
         [](TEScreen& s) {
             // moveCursor takes the column first: "abc" goes to row 1, columns 0 to 2, so getText
             // of 2 cells from column 1 reads "bc".
             s.moveCursor(0, 1);
             s.writestring("abc");
         },
         [](TEScreen& s) { s.getText(1, 1, 2); }},
    };
    // Each case runs twice, once a level below its own and once at it.
    for (const TraceCase& c : cases) {
        for (int level : {c.level - 1, c.level}) {
            // Level 10, the 25 by 80 size and protection off are set again before prepare, so that
            // what an earlier case or run left behind does not change the result.
            globals.logger().settraceLevel(10);
            screen->setSize(25, 80);
            screen->setprotection(0);
            c.prepare(*screen);
            // clearLog reopens the file, dropping whatever prepare traced at level 10, so only
            // lines written by act can match.
            clearLog();
            globals.logger().settraceLevel(level);
            c.act(*screen);
            EXPECT_EQ(logged(c.text), level == c.level) << c.text << " at trace level " << level;
        }
    }
}

}  // namespace
