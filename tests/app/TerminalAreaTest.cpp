// The terminal area on its own, without a window or an engine: it paints
// the screen it was handed, hands keys, typed text and pastes out as
// signals, and finds words through the screen's wordAt.
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "app/TerminalArea.h"
#include "fakes/FakeTimer.h"
#include "screen/CustomScreen.h"

namespace {

// The area is built with two null pointers and the fake frame timer, and gets a screen made only
// of lambdas. The tests' pixel positions assume cells 8 pixels wide and 16 high, so 640 by 400
// pixels holds the 80 columns and 25 rows the page reports.
struct TerminalAreaTest : ::testing::Test {
    TerminalAreaTest() : area(nullptr, nullptr, frames) {
        TTerminalScreen screen;
        // Each paint message is turned back into a QRect (left, top, width, height) so a test can
        // compare it with the rectangle it asked to render.
        screen.paint = [this](const TPaintMessage& m) {
            painted.push_back(QRect(m.left, m.top, m.right - m.left, m.bottom - m.top));
        };
        screen.page = [] { return TTerminalPage{25, 80, 8, 16}; };
        // A word exists only on row 2 and spans one column either side of the one asked for:
        // column 5 gives first 4 and last 6. Any other row returns false and leaves first and last
        // untouched.
        screen.wordAt = [](int row, int column, int& first, int& last) {
            if (row != 2) return false;
            first = column - 1;
            last = column + 1;
            return true;
        };
        area.setScreen(std::move(screen));
        area.resize(640, 400);
    }
    void click(QEvent::Type type, Qt::MouseButton button, QPoint at) {
        QMouseEvent event(type, at, area.mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(&area, &event);
    }
    // Declared before area, so it is built first; members are constructed in declaration order and
    // the area's constructor takes it.
    FakeTimerFactory frames;
    TTerminalArea area;
    std::vector<QRect> painted;
};

TEST_F(TerminalAreaTest, PaintsTheScreenItWasHanded) {
    const QRect rect(8, 16, 80, 16);
    area.render(rect);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted.front(), rect);
}

TEST_F(TerminalAreaTest, KeysTextAndPastesLeaveAsSignals) {
    int pressed = 0, released = 0, pastes = 0;
    QStringList typed;
    QObject::connect(&area, &TTerminalArea::keyPressed,
                     [&](QKeyEvent* e) { pressed += e->key() == Qt::Key_A; });
    QObject::connect(&area, &TTerminalArea::keyReleased,
                     [&](QKeyEvent* e) { released += e->key() == Qt::Key_A; });
    QObject::connect(&area, &TTerminalArea::textTyped, [&](const QString& text) { typed << text; });
    QObject::connect(&area, &TTerminalArea::pasteRequested, [&] { ++pastes; });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&area, &press);
    QCoreApplication::sendEvent(&area, &release);
    // A committed input-method string must leave as textTyped, apart from the key signals.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("\u00e9"));
    QCoreApplication::sendEvent(&area, &committed);
    // A middle-button press counts as a paste request.
    click(QEvent::MouseButtonPress, Qt::MiddleButton, QPoint(10, 10));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(typed, QStringList{QStringLiteral("\u00e9")});
    EXPECT_EQ(pastes, 1);
}

TEST_F(TerminalAreaTest, ADoubleClickSelectsTheScreensWord) {
    // Pixel x 42, y 34 falls in column 5, row 2; wordAt widens that to columns 4 to 6, so the
    // selection runs from (4,2) to (6,2).
    click(QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(5 * 8 + 2, 2 * 16 + 2));
    EXPECT_EQ(area.selection(), QRect(QPoint(4, 2), QPoint(6, 2)));
    area.clearSelection();
    // Row 3 has no word, so wordAt returns false and the cleared selection stays null.
    click(QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(5 * 8 + 2, 3 * 16 + 2));  // no word there
    EXPECT_TRUE(area.selection().isNull());
}

}  // namespace
