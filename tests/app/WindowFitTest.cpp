// A window that fits: the screen font is made as small as needed for the
// window to fit the screen's available area, the operator is told once,
// and Ctrl+Shift with plus, minus and 0 zooms for the session. A window the
// operator sizes (resized, maximised, full screen) gets the largest font
// whose cells fit it; the caret and an open field's box follow every change
// of the cell size at once; the View menu's keys never reach the host.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#ifdef KORVID_HAVE_QTEST
#include <QTest>
#endif

#include "AppSession.h"
#include "app/KeyinEdit.h"
#include "app/TerminalArea.h"
#include "app/TerminalFrame.h"
#include "core/Globals.h"
#include "link/Connection.h"
#include "platform/qt/QtCanvas.h"

namespace {

constexpr QSize kFrameAllowance(16, 40);  // what the window keeps for a frame before it is shown

QSize cellOf(CanvasFont font, int pointSize) {
    font.pointSize = pointSize;
    const QFontMetrics m(QtCanvas::qfontFor(font));
    return {m.horizontalAdvance(QLatin1Char('W')), m.height()};
}

// The host puts the cursor on a cell (0-based) and the window is in front,
// so that the caret shows.
void cursorTo(ConnectedSession& c, int row, int column) {
    c.host(std::string{'\xFC', '\x21', static_cast<char>(row + 1), static_cast<char>(column + 1)});
    c.form->FormActivate();
}

// The caret under the cursor's cell, in the cell size the window draws now.
QRect caretOn(const TForm1& f, int row, int column) {
    const TGlobals& g = const_cast<TForm1&>(f).globals();
    return {column * g.cellWidth, (row + 1) * g.cellHeight, g.cellWidth, 2};
}

// The room the page stands in: a font one point larger than the drawn one
// would not fit it (unless the drawn one is the largest there is).
void expectLargestThatFits(TForm1& f, const std::string& at) {
    const QSize room = f.terminalFrame()->size();
    const int size = f.drawnFont().pointSize;
    const QSize cell = cellOf(f.screenFont(), size);
    const int rows = f.globals().rows, columns = f.globals().columns;
    EXPECT_EQ(QSize(f.globals().cellWidth, f.globals().cellHeight), cell) << at;
    EXPECT_LE(columns * cell.width(), room.width()) << at;
    EXPECT_LE(rows * cell.height(), room.height()) << at;
    if (size < TForm1::MaxFontSize) {
        const QSize next = cellOf(f.screenFont(), size + 1);
        EXPECT_TRUE(columns * next.width() > room.width() || rows * next.height() > room.height()) << at;
    }
    // The page stands in the middle of the room.
    const QRect page = f.terminalArea()->geometry();
    EXPECT_EQ(page.size(), QSize(columns * cell.width(), rows * cell.height())) << at;
    EXPECT_LE(std::abs(page.left() - (room.width() - page.right() - 1)), 1) << at;
    EXPECT_LE(std::abs(page.top() - (room.height() - page.bottom() - 1)), 1) << at;
}

void resizeTo(TForm1& f, int rows, int columns) {
    f.globals().rows = rows;
    f.globals().columns = columns;
    f.handleMessage(WindowMessages::WM_SCREENSIZE);
}

TEST(WindowFitTest, EveryGeometryFitsTheScreenWithTheLargestFontThatDoes) {
    for (const QRect area : {QRect(0, 0, 1280, 1024), QRect(0, 0, 800, 600)}) {
        AppSession s;
        s.area = area;
        s.writeIni("[default]\nfontsize=16\n");
        TForm1& f = s.start();
        const CanvasFont configured = f.screenFont();
        for (int rows : {25, 30, 45}) {
            for (int columns : {80, 100, 132}) {
                resizeTo(f, rows, columns);
                const std::string at = std::to_string(rows) + "x" + std::to_string(columns) + " on " +
                                       std::to_string(area.width()) + "x" + std::to_string(area.height());
                const int size = f.drawnFont().pointSize;
                EXPECT_LE(size, configured.pointSize) << at;
                EXPECT_EQ(f.terminalArea()->width(), columns * f.globals().cellWidth) << at;
                EXPECT_LE(f.width() + kFrameAllowance.width(), area.width()) << at;
                EXPECT_LE(f.height() + kFrameAllowance.height(), area.height()) << at;
                if (size < configured.pointSize) {
                    // One point more would not have fitted.
                    const QSize now = cellOf(configured, size), next = cellOf(configured, size + 1);
                    const int roomW = area.width() - kFrameAllowance.width() - f.terminalArea()->width();
                    const int roomH = area.height() - kFrameAllowance.height() - f.height();
                    EXPECT_TRUE(columns * next.width() - columns * now.width() > roomW ||
                                rows * next.height() - rows * now.height() > roomH)
                        << at;
                }
            }
        }
    }
}

TEST(WindowFitTest, AGeometryThatFitsKeepsTheConfiguredFont) {
    AppSession s;
    s.area = QRect(0, 0, 1280, 1024);
    TForm1& f = s.start();
    resizeTo(f, 25, 80);
    EXPECT_EQ(f.drawnFont().pointSize, f.screenFont().pointSize);
}

TEST(WindowFitTest, TheOperatorIsToldOnce) {
    AppSession s;
    s.area = QRect(0, 0, 640, 480);
    TForm1& f = s.start();
    resizeTo(f, 45, 132);
    AppSession::pump();
    ASSERT_LT(f.drawnFont().pointSize, f.screenFont().pointSize);
    EXPECT_NE(f.statusText().toStdString().find("made smaller"), std::string::npos);
    f.showStatus("Host: vxhost");
    resizeTo(f, 25, 80);
    resizeTo(f, 45, 132);
    AppSession::pump();
    EXPECT_EQ(f.statusText().toStdString(), "Host: vxhost") << "told once only";
}

TEST(WindowFitTest, StartingOnASmallScreenTellsTheOperator) {
    AppSession s;
    s.area = QRect(0, 0, 320, 240);
    TForm1& f = s.start();
    AppSession::pump();
    ASSERT_LT(f.drawnFont().pointSize, f.screenFont().pointSize);
    EXPECT_EQ(f.statusText().toStdString(),
              "The screen font was made smaller to fit the window on the screen: " +
                  std::to_string(f.drawnFont().pointSize) + " points");
    EXPECT_FALSE(f.statusIsError());
}

// The notice that the font was made smaller names the size it was made;
// a zoom to another size takes it away, while a message shown after it
// stays.
TEST(WindowFitTest, ZoomingToAnotherSizeTakesTheFittingNoticeAway) {
    auto zoom = [](TForm1& f, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier | Qt::ShiftModifier, QString());
        QCoreApplication::sendEvent(f.terminalArea(), &press);
        AppSession::pump();
    };
    for (const bool laterMessage : {false, true}) {
        SCOPED_TRACE(laterMessage ? "a later message" : "the notice last");
        AppSession s;
        s.area = QRect(0, 0, 1280, 1024);
        TForm1& f = s.start();
        const int configured = f.screenFont().pointSize;
        ASSERT_EQ(f.drawnFont().pointSize, configured);
        for (int i = 0; i < 40 && !f.statusText().contains(QStringLiteral("made smaller")); ++i)
            zoom(f, Qt::Key_Plus);
        const std::string notice = "The screen font was made smaller to fit the window on the screen: " +
                                   std::to_string(f.drawnFont().pointSize) + " points";
        ASSERT_EQ(f.statusText().toStdString(), notice);
        if (laterMessage) f.showStatus("Host: vxhost");
        zoom(f, Qt::Key_0);
        ASSERT_EQ(f.drawnFont().pointSize, configured);
        EXPECT_EQ(f.statusText().toStdString(), laterMessage ? "Host: vxhost" : "");
    }
}

TEST(WindowFitTest, CtrlShiftPlusMinusAndZeroZoomForTheSession) {
    struct Case {
        int key;
        int expectedChange;  // from the configured size
    };
    AppSession s;
    TForm1& f = s.start({"-cvxhost:4000"});
    FakeAsyncSocket* socket = s.sockets.created.front();
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    const std::size_t mark = socket->written().size();
    const int configured = f.screenFont().pointSize;
    const Case cases[] = {
        {Qt::Key_Plus, 1},   {Qt::Key_Equal, 2}, {Qt::Key_Minus, 1}, {Qt::Key_Underscore, 0},
        {Qt::Key_Minus, -1}, {Qt::Key_0, 0},     {Qt::Key_Plus, 1},  {Qt::Key_ParenRight, 0},
    };
    for (const Case& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::ControlModifier | Qt::ShiftModifier, QString());
        QCoreApplication::sendEvent(f.terminalArea(), &press);
        EXPECT_EQ(f.drawnFont().pointSize, configured + c.expectedChange) << c.key;
        EXPECT_EQ(f.globals().cellWidth, cellOf(f.screenFont(), configured + c.expectedChange).width())
            << c.key;
    }
    EXPECT_EQ(f.screenFont().pointSize, configured) << "the configured font stays";
    EXPECT_EQ(socket->written().size(), mark) << "no host receives the zoom keys";
}

}  // namespace

namespace {

TEST(WindowFitTest, ResizingTheWindowPicksTheLargestFontWhoseCellsFitAndTheCaretKeepsItsCell) {
    struct Case {
        QSize window;
        int change;  // the font's size against the configured one: +1 larger, -1 smaller
    };
    const Case cases[] = {{{1280, 1024}, +1}, {{1000, 700}, +1}, {{500, 320}, -1}, {{1280, 400}, 0}};
    ConnectedSession c;
    TForm1& f = *c.form;
    cursorTo(c, 11, 37);
    const int configured = f.screenFont().pointSize;
    ASSERT_EQ(f.terminalArea()->caretRect(), caretOn(f, 11, 37));
    for (const Case& k : cases) {
        const std::string at = std::to_string(k.window.width()) + "x" + std::to_string(k.window.height());
        f.resize(k.window);
        AppSession::pump();
        EXPECT_EQ(f.size(), k.window) << at << ": the window keeps the size the operator gave it";
        expectLargestThatFits(f, at);
        if (k.change > 0) {
            EXPECT_GT(f.drawnFont().pointSize, configured) << at;
        } else if (k.change < 0) {
            EXPECT_LT(f.drawnFont().pointSize, configured) << at;
        }
        EXPECT_EQ(f.terminalArea()->caretRect(), caretOn(f, 11, 37)) << at;
        EXPECT_TRUE(f.terminalArea()->caretShown()) << at;
    }
    EXPECT_EQ(f.screenFont().pointSize, configured) << "the configured font stays";
    EXPECT_EQ(c.sent(), "");
}

TEST(WindowFitTest, MaximisingGivesALargerFontAndTheCaretOnItsCellAndRestoringGivesTheOldOneBack) {
    ConnectedSession c([](AppSession& s) { s.writeIni("[default]\nfontsize=7\n"); });
    TForm1& f = *c.form;
    cursorTo(c, 24, 79);
    const QSize natural = f.size();
    const int configured = f.drawnFont().pointSize;
    ASSERT_EQ(configured, 7);
    f.showMaximized();
    ASSERT_TRUE(waitFor([&] { return f.isMaximized() && f.size() != natural; }, 5000));
    AppSession::pump();
    EXPECT_GT(f.drawnFont().pointSize, configured);
    expectLargestThatFits(f, "maximised");
    EXPECT_EQ(f.terminalArea()->caretRect(), caretOn(f, 24, 79));

    // A zoom while maximised stays within the room; Zoom Out makes the page
    // smaller in the middle of it.
    const int filled = f.drawnFont().pointSize;
    f.zoomInAction()->trigger();
    EXPECT_EQ(f.drawnFont().pointSize, filled);
    f.zoomOutAction()->trigger();
    EXPECT_EQ(f.drawnFont().pointSize, filled - 1);
    EXPECT_TRUE(f.isMaximized());
    EXPECT_EQ(f.terminalArea()->caretRect(), caretOn(f, 24, 79));

    f.showNormal();
    ASSERT_TRUE(waitFor([&] { return !f.isMaximized() && f.size() == natural; }, 5000));
    AppSession::pump();
    EXPECT_EQ(f.drawnFont().pointSize, configured);
    EXPECT_EQ(f.terminalArea()->caretRect(), caretOn(f, 24, 79));
    EXPECT_EQ(c.sent(), "");
}

TEST(WindowFitTest, ZoomActionsChangeTheCellSizeAndTheCaretFollowsAtOnce) {
    ConnectedSession c;
    TForm1& f = *c.form;
    cursorTo(c, 7, 20);
    const int configured = f.screenFont().pointSize;
    const QSize around = f.size() - f.terminalArea()->size();
    struct Step {
        QAction* action;
        int size;  // the drawn size after it
    };
    const Step steps[] = {{f.zoomInAction(), configured + 1},  {f.zoomInAction(), configured + 2},
                          {f.zoomOutAction(), configured + 1}, {f.actualSizeAction(), configured},
                          {f.zoomOutAction(), configured - 1}, {f.actualSizeAction(), configured}};
    for (const Step& step : steps) {
        const std::string at = step.action->text().toStdString() + " to " + std::to_string(step.size);
        step.action->trigger();
        // At once: no host data, no event in between.
        EXPECT_EQ(f.drawnFont().pointSize, step.size) << at;
        EXPECT_EQ(QSize(f.globals().cellWidth, f.globals().cellHeight), cellOf(f.screenFont(), step.size))
            << at;
        EXPECT_EQ(f.terminalArea()->caretRect(), caretOn(f, 7, 20)) << at;
        // The window takes the page's size.
        EXPECT_EQ(f.size() - f.terminalArea()->size(), around) << at;
    }
    EXPECT_EQ(c.sent(), "");
}

TEST(WindowFitTest, AnOpenFieldsBoxFollowsTheCells) {
    ConnectedSession c;
    TForm1& f = *c.form;
    // A field of 6 cells at row 2, column 10.
    c.host(std::string("\xFC\x41\x03\x0B\x06\x00\x00\x00\x00", 9) + "XXXXXX" + std::string(1, '\0'));
    TKeyinEdit* box = f.keyinEdit();
    ASSERT_TRUE(box->isVisible());
    for (QAction* zoom : {f.zoomInAction(), f.zoomInAction(), f.zoomOutAction(), f.actualSizeAction()}) {
        zoom->trigger();
        const TGlobals& g = f.globals();
        EXPECT_EQ(box->geometry(), QRect(10 * g.cellWidth, 2 * g.cellHeight, 6 * g.cellWidth, g.cellHeight))
            << zoom->text().toStdString();
        EXPECT_EQ(QFontMetrics(box->font()).horizontalAdvance(QLatin1Char('W')), g.cellWidth);
    }
    f.resize(1200, 900);
    AppSession::pump();
    const TGlobals& g = f.globals();
    EXPECT_EQ(box->geometry(), QRect(10 * g.cellWidth, 2 * g.cellHeight, 6 * g.cellWidth, g.cellHeight));
    EXPECT_EQ(c.sent(), "") << "the field is still open";
}

TEST(WindowFitTest, AZoomStaysUntilTheOperatorSizesTheWindowOrChoosesActualSize) {
    ConnectedSession c;
    TForm1& f = *c.form;
    const int configured = f.screenFont().pointSize;
    f.zoomInAction()->trigger();
    f.zoomInAction()->trigger();
    // The host's new geometry keeps the operator's zoom.
    resizeTo(f, 30, 100);
    EXPECT_EQ(f.drawnFont().pointSize, configured + 2);
    // A window the operator sized: the largest font that fits it, kept
    // when the host changes the geometry again (the window follows the page).
    f.resize(1400, 1000);
    AppSession::pump();
    const int sized = f.drawnFont().pointSize;
    EXPECT_NE(sized, configured + 2);
    resizeTo(f, 25, 80);
    EXPECT_EQ(f.drawnFont().pointSize, sized);
    EXPECT_EQ(f.terminalArea()->size(), f.terminalFrame()->size()) << "the window took the page's size";
    // Zoom In goes on from what the window shows.
    f.zoomInAction()->trigger();
    EXPECT_EQ(f.drawnFont().pointSize, sized + 1);
    f.actualSizeAction()->trigger();
    EXPECT_EQ(f.drawnFont().pointSize, configured);
}

TEST(WindowFitTest, FullScreenTogglesAndGivesTheWindowBackAsItWas) {
    ConnectedSession c([](AppSession& s) { s.writeIni("[default]\nfontsize=7\n"); });
    TForm1& f = *c.form;
    cursorTo(c, 3, 4);
    const QSize natural = f.size();
    EXPECT_FALSE(f.fullScreenAction()->isChecked());
    f.fullScreenAction()->trigger();
    ASSERT_TRUE(waitFor([&] { return f.isFullScreen() && f.size() != natural; }, 5000));
    AppSession::pump();
    EXPECT_TRUE(f.fullScreenAction()->isChecked());
    EXPECT_GT(f.drawnFont().pointSize, 7);
    expectLargestThatFits(f, "full screen");
    EXPECT_EQ(f.terminalArea()->caretRect(), caretOn(f, 3, 4));
    f.fullScreenAction()->trigger();
    ASSERT_TRUE(waitFor([&] { return !f.isFullScreen() && f.size() == natural; }, 5000));
    AppSession::pump();
    EXPECT_FALSE(f.fullScreenAction()->isChecked());
    EXPECT_EQ(f.drawnFont().pointSize, 7);
    EXPECT_EQ(c.sent(), "");
}

// The View menu's keys, pressed on the terminal and in an open field's box:
// each does its action and no byte goes to the host.
struct ViewKey {
    int key;
    const char* text;  // what X11 gives the key with Ctrl
    int change;        // the drawn size after it, against the configured one
    bool fullScreen;   // full screen after it
};
const ViewKey kViewKeys[] = {
    {Qt::Key_Plus, "+", 1, false},          {Qt::Key_Equal, "=", 2, false}, {Qt::Key_Minus, "\x1F", 1, false},
    {Qt::Key_Underscore, "\x1F", 0, false}, {Qt::Key_0, "0", 0, false},     {Qt::Key_F, "\x06", 0, true},
    {Qt::Key_F, "\x06", 0, false},
};

TEST(WindowFitTest, TheViewMenusKeysNeverReachTheHost) {
    for (bool field : {false, true}) {
        const std::string where = field ? "in the field" : "on the terminal";
        ConnectedSession c;
        TForm1& f = *c.form;
        if (field)
            c.host(std::string("\xFC\x41\x03\x0B\x06\x00\x00\x00\x00", 9) + "XXXXXX" + std::string(1, '\0'));
        QWidget* target = field ? static_cast<QWidget*>(f.keyinEdit()) : f.terminalArea();
        ASSERT_TRUE(target->isVisible());
        const QString before = f.keyinEdit()->QLineEdit::text();
        const int configured = f.screenFont().pointSize;
        for (const ViewKey& k : kViewKeys) {
            pressKey(target, k.key, QString::fromLatin1(k.text), Qt::ControlModifier | Qt::ShiftModifier);
            AppSession::pump();
            EXPECT_EQ(f.isFullScreen(), k.fullScreen) << k.key << " " << where;
            if (!f.isFullScreen()) {
                EXPECT_EQ(f.drawnFont().pointSize, configured + k.change) << k.key << " " << where;
            }
        }
        EXPECT_EQ(c.sent(), "") << where;
        if (field) {
            EXPECT_TRUE(f.keyinEdit()->isVisible()) << "the field is still open";
            EXPECT_EQ(f.keyinEdit()->QLineEdit::text(), before) << "nothing was typed into it";
        }
    }
}

TEST(WindowFitTest, TheViewMenuShowsItsShortcutsAndTheyAreTheWindowsOwn) {
    AppSession s;
    TForm1& f = s.start();
    QMenu* view = nullptr;
    for (QAction* title : f.menuBar()->actions())
        if (title->text() == "&View") view = title->menu();
    ASSERT_NE(view, nullptr);
    const QList<QAction*> items = view->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), "Zoom &In");
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus));
    EXPECT_EQ(items[1]->text(), "Zoom &Out");
    EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus));
    EXPECT_EQ(items[2]->text(), "&Actual Size");
    EXPECT_EQ(items[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0));
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), "&Full Screen");
    EXPECT_EQ(items[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    // No function key: F1 to F12 (F11 among them) are keys the host reads.
    for (QAction* a : items)
        for (const QKeySequence& k : a->shortcuts())
            EXPECT_TRUE(k[0].keyboardModifiers() & Qt::ControlModifier &&
                        k[0].keyboardModifiers() & Qt::ShiftModifier)
                << a->text().toStdString();
}

#ifdef KORVID_HAVE_QTEST
// The keyboard's way: the window's shortcuts take the keys before the
// terminal sees them.
class KeySeen : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        // QTest presses the modifiers as keys of their own: those are not counted.
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key != Qt::Key_Control && key != Qt::Key_Shift) ++presses;
        }
        return false;
    }
};

TEST(WindowFitTest, TheViewMenusShortcutsTakeTheirKeysBeforeTheTerminal) {
    ConnectedSession c;
    TForm1& f = *c.form;
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    KeySeen seen;
    f.terminalArea()->installEventFilter(&seen);
    const int configured = f.screenFont().pointSize;
    QTest::keyClick(f.terminalArea(), Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.drawnFont().pointSize, configured + 1);
    QTest::keyClick(f.terminalArea(), Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.drawnFont().pointSize, configured);
    QTest::keyClick(f.terminalArea(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return f.isFullScreen(); }, 5000));
    QTest::keyClick(f.terminalArea(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return !f.isFullScreen(); }, 5000));
    EXPECT_EQ(seen.presses, 0) << "the shortcuts took every key";
    // A key of the host's still reaches it.
    QTest::sendKeyEvent(QTest::Press, f.terminalArea(), Qt::Key_F, QStringLiteral("\x06"),
                        Qt::ControlModifier);
    EXPECT_EQ(seen.presses, 1);
    EXPECT_EQ(c.sent(), "\x06");
    f.terminalArea()->removeEventFilter(&seen);
}
#endif

}  // namespace
