// The terminal area's paints under host data: a change after a quiet frame
// is painted at once, changes that come block after block are collected and
// painted once per frame with nothing left out, and a paint draws only the
// rows of its region. The display's frames are a fake timer the test ends
// by hand.
#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "AppSession.h"
#include "app/TerminalArea.h"
#include "core/Globals.h"
#include "core/Logger.h"
#include "link/Connection.h"
#include "protocol/DIVuze.h"
#include "screen/CustomScreen.h"

namespace {

// Records the region of every paint event of a widget.
class PaintSpy : public QObject {
public:
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    QRegion all() const {
        QRegion r;
        for (const QRegion& region : regions) r += region;
        return r;
    }
};

// The window, shown and connected to a fake host, with a spy on its
// terminal area.
class PaintPacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        session.fakeFrames = true;
        form = &session.start({"-c127.0.0.1:2300"});
        socket = session.sockets.created.front();
        socket->fireLookupDone(0);
        socket->fireConnected(0);
        ASSERT_TRUE(form->connection().isConnected());
        area = form->terminalArea();
        form->show();
        area->installEventFilter(&spy);
        w = form->globals().cellWidth;
        h = form->globals().cellHeight;
        ASSERT_EQ(session.frameTimers.created.size(), 1u);
        frame = session.frameTimers.created.front();
    }

    // Ends one display frame: false when none was open.
    bool endFrame() {
        const bool open = frame->fire();
        QCoreApplication::processEvents();
        return open;
    }
    // Ends frames until none is open and nothing waits.
    void settle() {
        QCoreApplication::processEvents();
        for (int i = 0; i < 50; ++i) {
            if (!endFrame()) {
                ASSERT_TRUE(area->pendingRegion().isEmpty());
                return;
            }
        }
        FAIL() << "the frames never ended";
    }

    // Host bytes that write text at a row and column (1-based in the
    // command, 0-based here).
    static std::vector<uint8_t> textAt(int row, int column, const std::string& text) {
        std::vector<uint8_t> bytes = {0xFC, 0x21, static_cast<uint8_t>(row + 1),
                                      static_cast<uint8_t>(column + 1)};
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    }
    QRect row(int r) const { return QRect(0, r * h, 80 * w, h); }

    // Traces at level 10 (the painter's level) into a file of the session's
    // base folder until stopTrace; returns the lines.
    void startTrace() {
        TLogger& logger = form->globals().logger();
        logger.Open(tracePath());
        logger.traceOn(true);
        logger.settraceLevel(10);
    }
    std::vector<std::string> stopTrace() {
        form->globals().logger().Close();
        std::ifstream in(tracePath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string tracePath() const { return (session.base / "trace.log").string(); }

    AppSession session;
    TForm1* form = nullptr;
    FakeAsyncSocket* socket = nullptr;
    FakeTimer* frame = nullptr;
    TTerminalArea* area = nullptr;
    PaintSpy spy;
    int w = 0, h = 0;
};

TEST_F(PaintPacingTest, AChangeAfterAQuietFrameIsPaintedAtOnce) {
    settle();
    spy.regions.clear();
    ASSERT_FALSE(frame->isActive());
    socket->deliver(textAt(5, 10, "echo"));
    QCoreApplication::processEvents();  // the frame has not ended
    ASSERT_FALSE(spy.regions.empty());
    EXPECT_TRUE(spy.all().contains(QRect(10 * w, 5 * h, 4 * w, h)));
    // The paint opened a frame of one display frame's length.
    EXPECT_TRUE(frame->isActive());
    EXPECT_EQ(frame->interval, TTerminalArea::FrameMs);
    EXPECT_TRUE(frame->singleShot);
}

TEST_F(PaintPacingTest, BlocksWithinAFrameArePaintedTogetherAndNoneIsLost) {
    settle();
    spy.regions.clear();
    constexpr int Blocks = 20;
    for (int r = 0; r < Blocks; ++r) {
        socket->deliver(textAt(r, 0, "block " + std::to_string(r)));
        QCoreApplication::processEvents();  // as between two reads of the socket
    }
    // Within the first frame: one paint at once, the later blocks wait.
    EXPECT_EQ(spy.regions.size(), 1u);
    EXPECT_FALSE(area->pendingRegion().isEmpty());
    // The frame's end paints them together and opens the next frame.
    ASSERT_TRUE(endFrame());
    EXPECT_EQ(spy.regions.size(), 2u);
    EXPECT_TRUE(area->pendingRegion().isEmpty());
    EXPECT_TRUE(frame->isActive());
    // A quiet frame closes the pacing: nothing is painted, no frame opens.
    ASSERT_TRUE(endFrame());
    EXPECT_EQ(spy.regions.size(), 2u);
    EXPECT_FALSE(frame->isActive());
    const QRegion painted = spy.all();
    for (int r = 0; r < Blocks; ++r) EXPECT_TRUE(painted.contains(QRect(0, r * h, 8 * w, h))) << "row " << r;
}

TEST_F(PaintPacingTest, APaintDrawsOnlyTheRowsOfItsRegion) {
    settle();
    startTrace();
    area->repaint(QRegion(row(3)) + QRegion(row(20)));
    // "Painting 80 bytes [...] at 0,3": the rows the painter drew.
    std::set<int> rows;
    for (const std::string& line : stopTrace()) {
        const auto at = line.find("] at ");
        if (line.find("Painting ") == std::string::npos || at == std::string::npos) continue;
        rows.insert(std::stoi(line.substr(line.find(',', at) + 1)));
    }
    EXPECT_TRUE(rows.count(3));
    EXPECT_TRUE(rows.count(20));
    // A rectangle's rows end at its bottom edge's row, which the painter
    // counts in: 4 and 21 may be drawn (and clipped), nothing between.
    for (int r : rows) EXPECT_TRUE(r == 3 || r == 4 || r == 20 || r == 21) << "row " << r << " was painted";
}

// bench/startup times the start by this line: written once, at the first
// paint after host data, never before.
TEST_F(PaintPacingTest, TheFirstPaintAfterHostDataIsTracedOnce) {
    settle();
    startTrace();
    area->repaint();  // no host data yet
    for (int i = 0; i < 3; ++i) {
        socket->deliver(textAt(i, 0, "host"));
        area->repaint();
    }
    int traced = 0, paintsBefore = 0;
    for (const std::string& line : stopTrace()) {
        if (line.find("first host screen painted") != std::string::npos)
            ++traced;
        else if (!traced && line.find("Painting ") != std::string::npos)
            ++paintsBefore;
    }
    EXPECT_EQ(traced, 1);
    EXPECT_GT(paintsBefore, 0);  // the paint before the host's data was not taken for it
}

}  // namespace

// A long macro replay goes on from tasks the window posts: the window
// paints between its slices, and the host's text after the exemacro comes
// out after the macro's.
TEST_F(PaintPacingTest, ALongMacroReplayPaintsBetweenItsSlices) {
    auto* engine = dynamic_cast<TDIVuze*>(form->protocol());
    ASSERT_NE(engine, nullptr);
    std::vector<uint8_t> macro = {0xFC, 0x3E, 'm', 0};
    for (int i = 0; i < 400; ++i)
        macro.insert(macro.end(), {0xFC, static_cast<uint8_t>(i % 2 ? 0x32 : 0x31), 'x', 200});
    macro.insert(macro.end(), {0xFC, 0x3F});
    socket->deliver(macro);
    settle();
    engine->setReplaySlice(std::chrono::microseconds(0));
    spy.regions.clear();
    std::vector<uint8_t> stream = {0xFC, 0x3C, 'm', 0};
    const std::vector<uint8_t> after = textAt(2, 3, "after");
    stream.insert(stream.end(), after.begin(), after.end());
    socket->deliver(stream);
    ASSERT_TRUE(engine->replayPending()) << "the window took the replay's continuation";
    EXPECT_EQ(engine->displayScreen().rowText(2).find("after"), std::string::npos) << "the text after waits";
    int paintsDuringReplay = 0;
    for (int i = 0; i < 2000 && engine->replayPending(); ++i) {
        endFrame();  // the display's frames go on while the replay runs
        if (engine->replayPending()) paintsDuringReplay = static_cast<int>(spy.regions.size());
    }
    ASSERT_FALSE(engine->replayPending());
    EXPECT_GT(paintsDuringReplay, 0);
    EXPECT_EQ(engine->displayScreen().rowText(2).substr(3, 5), "after");
}
