// Mouse selection, Copy and Paste in the real window: a dragged rectangle
// or a double-clicked word is shown inverted and copied; Paste types the
// clipboard's text on the keyboard's road (the open field, the host).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "AppSession.h"
#include "app/KeyinEdit.h"
#include "app/TerminalArea.h"
#include "core/Globals.h"
#include "fakes/FakeClipboard.h"
#include "link/Connection.h"
#include "screen/EScreen.h"

namespace {

// The connected session, with the operator's mouse and keys on the terminal.
struct Session : ConnectedSession {
    using ConnectedSession::ConnectedSession;
    // Pixel centre of a cell from the cell size in the globals; with cells of 8 by 16, column 7
    // row 1 gives (60, 24).
    QPoint centre(int column, int row) const {
        const TGlobals& g = form->globals();
        return {column * g.cellWidth + g.cellWidth / 2, row * g.cellHeight + g.cellHeight / 2};
    }
    void mouse(QEvent::Type type, int column, int row, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at(centre(column, row));
        // The event goes straight to the terminal area, with the global position mapped from the
        // same point.
        QMouseEvent event(type, at, form->terminalArea()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(form->terminalArea(), &event);
    }
    // One move is enough: during it no button changes but the left one is held, and the release
    // leaves none held.
    void drag(int c0, int r0, int c1, int r1) {
        mouse(QEvent::MouseButtonPress, c0, r0, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, c1, r1, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, c1, r1, Qt::LeftButton, Qt::NoButton);
    }
    // Only the press is sent; no release follows.
    void key(int k, Qt::KeyboardModifiers mods, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QCoreApplication::sendEvent(form->terminalArea(), &press);
    }
};

// The real system clipboard, used by Session; SelectionSession replaces it with the fake.
QString clipboard() { return QGuiApplication::clipboard()->text(); }

// The host writes two lines of text: "hello world" and "second line".
const std::string kTwoLines = "hello world\r\nsecond line";

TEST(SelectionTest, ADragSelectsARectangleShownInvertedAndCopied) {
    Session c;
    c.host(kTwoLines);
    TTerminalArea* area = c.form->terminalArea();
    const QImage before = area->render(area->rect());
    // The corner points are inclusive: columns 6 to 8 of rows 0 and 1, so "wor" of "hello world"
    // and " li" of "second line", each ending with a newline in the copy.
    c.drag(6, 0, 8, 1);
    EXPECT_EQ(area->selection(), QRect(QPoint(6, 0), QPoint(8, 1)));
    const QImage after = area->render(area->rect());
    // Cell (7, 1) lies in the selection; (12, 1) lies past the end of "second line" and must
    // render unchanged.
    const QPoint inside = c.centre(7, 1), outside = c.centre(12, 1);
    EXPECT_NE(after.pixel(inside), before.pixel(inside)) << "the selection shows inverted";
    EXPECT_EQ(after.pixel(outside), before.pixel(outside));

    c.key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboard(), "wor\n li\n");
    EXPECT_EQ(c.sent(), "") << "nothing of the mouse or the copy reaches the host";

    // A drag the other way round selects the same cells.
    c.drag(8, 1, 6, 0);
    // The rectangle is normalised, whichever corner the drag starts from.
    EXPECT_EQ(area->selection(), QRect(QPoint(6, 0), QPoint(8, 1)));
}

TEST(SelectionTest, AClickClearsTheSelectionAndCopyTakesTheWholePage) {
    Session c;
    c.host(kTwoLines);
    c.drag(0, 0, 4, 0);
    ASSERT_FALSE(c.form->terminalArea()->selection().isNull());
    // A press and release on one cell with no move between is a click, which clears the selection.
    c.mouse(QEvent::MouseButtonPress, 3, 3, Qt::LeftButton, Qt::LeftButton);
    c.mouse(QEvent::MouseButtonRelease, 3, 3, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(c.form->terminalArea()->selection().isNull());
    c.form->CopyScreentoClipboard1Click();
    // With no selection the copy is the whole page: the two lines, then the blank rows, each
    // ending with a newline.
    EXPECT_EQ(clipboard().toStdString(), c.form->eScreen()->screenText());
    EXPECT_TRUE(clipboard().startsWith("hello world\nsecond line\n\n"));
}

TEST(SelectionTest, ANewGeometryOrTheEndOfTheSessionClearsTheSelection) {
    Session c;
    c.host(kTwoLines);
    const std::function<void()> clearers[] = {
        [&] {
            // Changing the rows only takes effect when the window handles the screen size message.
            c.form->globals().rows = 30;
            c.form->handleMessage(WindowMessages::WM_SCREENSIZE);
        },
        [&] { c.form->zoomFont(+1); },
        [&] { c.form->Connect1Click(); },  // Disconnect: the screen goes back to 25 by 80
    };
    int n = 0;
    for (const auto& clear : clearers) {
        // A fresh selection is made before each clearer; n names the clearer that failed.
        c.drag(0, 0, 4, 1);
        ASSERT_FALSE(c.form->terminalArea()->selection().isNull()) << n;
        clear();
        EXPECT_TRUE(c.form->terminalArea()->selection().isNull()) << n;
        ++n;
    }
}

TEST(SelectionTest, ADoubleClickSelectsAWord) {
    Session c;
    c.host(kTwoLines);
    // A double click on column 8, inside "world", selects columns 6 to 10, the word bounded by the
    // space at column 5 and the end of the text.
    c.mouse(QEvent::MouseButtonDblClick, 8, 0, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(c.form->terminalArea()->selection(), QRect(QPoint(6, 0), QPoint(10, 0)));
    c.form->CopyScreentoClipboard1Click();
    EXPECT_EQ(clipboard(), "world\n");
}

TEST(SelectionTest, CopyClearsTheSelectionAndSaysHowManyLinesItCopied) {
    struct Case {
        const char* name;
        std::function<void(Session&)> select;
        const char* clipboard;  // what Copy put there; empty: the whole page
        const char* message;
    };
    const Case cases[] = {
        {"a drag", [](Session& c) { c.drag(6, 0, 8, 1); }, "wor\n li\n", "Copied 2 lines"},
        {"a word",
         [](Session& c) { c.mouse(QEvent::MouseButtonDblClick, 8, 0, Qt::LeftButton, Qt::LeftButton); },
         "world\n", "Copied 1 line"},
        {"nothing", [](Session&) {}, "", "Copied 25 lines"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Session c;
        c.host(kTwoLines);
        TTerminalArea* area = c.form->terminalArea();
        const QImage before = area->render(area->rect());
        k.select(c);
        c.key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        // The empty case is tested by its first character, and then the copy must equal the page
        // text.
        if (*k.clipboard)
            EXPECT_EQ(clipboard(), k.clipboard);
        else
            EXPECT_EQ(clipboard().toStdString(), c.form->eScreen()->screenText());
        EXPECT_TRUE(area->selection().isNull());
        // The render equals the one taken before selecting, so nothing stays inverted after the
        // copy.
        EXPECT_EQ(area->render(area->rect()), before) << "nothing stays inverted";
        // The count follows the copied lines: 2 for the drag, 1 (singular) for the word, 25 for
        // the whole page.
        EXPECT_EQ(c.form->statusText(), k.message);
        EXPECT_FALSE(c.form->statusIsError());
    }
}

// A session whose system keeps a selection apart from the clipboard, as X11
// does, or none (hasSelection false), as other systems.
struct SelectionSession : Session {
    // The setup switches the session to the fake clipboard before the window starts, and sets
    // whether that fake has a selection of its own.
    explicit SelectionSession(bool hasSelection) : Session(fake(hasSelection)) {}
    static Setup fake(bool hasSelection) {
        return [hasSelection](AppSession& s) {
            s.fakeClipboard = true;
            s.clipboard.hasSelection = hasSelection;
        };
    }
    FakeClipboard& board() { return s.clipboard; }
    void middleClick(int column, int row) {
        mouse(QEvent::MouseButtonPress, column, row, Qt::MiddleButton, Qt::MiddleButton);
        mouse(QEvent::MouseButtonRelease, column, row, Qt::MiddleButton, Qt::NoButton);
    }
};

TEST(PrimarySelectionTest, SelectingSetsTheSelectionAndLeavesTheClipboard) {
    SelectionSession c(true);
    c.host(kTwoLines);
    // Content "kept" and zero clipboard writes show that selecting touches only the selection.
    c.board().content = "kept";
    c.drag(6, 0, 8, 1);
    EXPECT_EQ(c.board().selection, "wor\n li\n");
    c.mouse(QEvent::MouseButtonDblClick, 1, 1, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(c.board().selection, "second\n");
    EXPECT_EQ(c.board().selectionWrites, 2) << "once per selection made, not per mouse move";
    EXPECT_EQ(c.board().content, "kept");
    EXPECT_EQ(c.board().writes, 0);
    // A click clears the selection without writing a selection.
    c.mouse(QEvent::MouseButtonPress, 3, 3, Qt::LeftButton, Qt::LeftButton);  // a click: no selection
    c.mouse(QEvent::MouseButtonRelease, 3, 3, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(c.board().selectionWrites, 2);
    EXPECT_EQ(c.sent(), "");
}

TEST(PrimarySelectionTest, TheMiddleButtonPastesTheSelectionAndCtrlShiftVTheClipboard) {
    SelectionSession c(true);
    c.board().content = "clip";
    c.board().selection =
        "a\x01"
        "b\r\nc";  // through the paste filter: no control bytes, Enter
    // The filter drops the control byte and turns the CR LF pair into one CR, so "a\x01b\r\nc"
    // goes as "ab\rc".
    c.middleClick(1, 1);
    EXPECT_EQ(c.sent(), "ab\rc");
    // sent() yields only the bytes since the previous call, so this check sees "clip" alone.
    c.key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(c.sent(), "clip");
    c.board().selection = "1\n2\n3\n4";  // more than three lines: asked first
    c.s.answer = BoxResult::No;
    // Four lines raise the question; No leaves one box shown and nothing sent.
    c.middleClick(1, 1);
    EXPECT_EQ(c.s.boxes.size(), 1u);
    EXPECT_EQ(c.sent(), "");
}

TEST(PrimarySelectionTest, TheMiddleButtonPastesTheSelectionIntoAnOpenField) {
    SelectionSession c(true);
    // The same host bytes as the open-field paste test below; they leave the keyin field visible.
    c.host(std::string("\xFC\x41\x03\x0B\x06\x00\x00\x00\x00", 9) + "XXXXXX" + std::string(1, '\0'));
    ASSERT_TRUE(c.form->keyinEdit()->isVisible());
    c.board().selection = "xy";
    // With the field open, the middle click on the terminal fills the field and sends nothing to
    // the host.
    c.middleClick(2, 2);
    EXPECT_EQ(c.sent(), "");
    EXPECT_EQ(c.form->keyinEdit()->QLineEdit::text().left(2), "xy");
    // The middle button on the field itself pastes there too.
    c.board().selection = "z";
    TKeyinEdit* box = c.form->keyinEdit();
    // A point 4 pixels in, halfway down the field; only the press is sent.
    const QPointF at(4, box->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, box->mapToGlobal(at), Qt::MiddleButton, Qt::MiddleButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    EXPECT_EQ(box->QLineEdit::text().left(3), "xyz");
    EXPECT_EQ(c.sent(), "");
}

TEST(PrimarySelectionTest, WithoutASelectionTheMiddleButtonPastesTheClipboard) {
    SelectionSession c(false);
    c.host(kTwoLines);
    // Without a selection the drag writes no selection, and the middle button falls back to the
    // clipboard.
    c.drag(0, 0, 4, 0);
    EXPECT_EQ(c.board().selectionWrites, 0);
    c.board().content = "clip";
    c.middleClick(1, 1);
    EXPECT_EQ(c.sent(), "clip");
}

TEST(PasteTest, EveryWayOfPastingTypesTheClipboardToTheHost) {
    Session c;
    // The four ways: Ctrl+Shift+V, Shift+Insert, the middle button, and the paste action.
    const std::function<void()> ways[] = {
        [&] { c.key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier); },
        [&] { c.key(Qt::Key_Insert, Qt::ShiftModifier); },
        [&] {
            c.mouse(QEvent::MouseButtonPress, 1, 1, Qt::MiddleButton, Qt::MiddleButton);
            c.mouse(QEvent::MouseButtonRelease, 1, 1, Qt::MiddleButton, Qt::NoButton);
        },
        [&] { c.form->pasteAction()->trigger(); },
    };
    int n = 0;
    for (const auto& way : ways) {
        // Line ends of every kind are Enter; 255 (y with diaeresis) is doubled.
        QGuiApplication::clipboard()->setText(QString::fromUtf8("a\xC3\xBF\r\nb\nc"));
        way();
        EXPECT_EQ(c.sent(), std::string("a\xFF\xFF\rb\rc", 7)) << n;
        ++n;
    }
    EXPECT_TRUE(c.s.boxes.empty()) << "three lines need no question";
}

TEST(PasteTest, MoreThanThreeLinesAreSentOnlyWhenTheOperatorSaysYes) {
    Session c;
    // The trailing newline ends the fourth line and starts no fifth, so the question counts 4
    // lines.
    QGuiApplication::clipboard()->setText("1\n2\n3\n4\n");
    c.s.answer = BoxResult::No;
    c.form->Paste1Click();
    ASSERT_EQ(c.s.boxes.size(), 1u);
    EXPECT_TRUE(c.s.boxes[0].yesNo);
    EXPECT_EQ(c.s.boxes[0].text, "The clipboard holds 4 lines. Send them to the host as typed keys?");
    EXPECT_EQ(c.sent(), "");
    c.s.answer = BoxResult::Yes;
    c.form->Paste1Click();
    // With Yes every newline goes as CR, the last included.
    EXPECT_EQ(c.sent(), "1\r2\r3\r4\r");
}

TEST(PasteTest, APasteIntoAnOpenFieldIsTheFieldsAndEnterEndsIt) {
    Session c;
    // A smart keyin field of six characters at row 3, column 11.
    c.host(std::string("\xFC\x41\x03\x0B\x06\x00\x00\x00\x00", 9) + "XXXXXX" + std::string(1, '\0'));
    ASSERT_TRUE(c.form->keyinEdit()->isVisible());
    QGuiApplication::clipboard()->setText("ab\ncd");
    c.form->Paste1Click();
    // The field takes "ab" and ends with Enter; "cd" is typed after it.
    EXPECT_EQ(c.sent(), std::string("\xFC"
                                    "0ab    \x14"
                                    "cd"));
    // The Enter that ended the field closed it; "ab" was padded with four spaces to the
    // six-character width.
    EXPECT_FALSE(c.form->keyinEdit()->isVisible());
}

TEST(PasteTest, NotConnectedAPasteBeepsOnceAndSendsNothing) {
    Session c;
    c.form->Connect1Click();  // disconnect
    // Discards what was sent before the paste, so the final check sees only the paste.
    c.sent();
    // Beeps are counted from here, so a paste of three characters must add one beep, not three.
    const int beeps = c.s.keyboard.beeps;
    QGuiApplication::clipboard()->setText("abc");
    c.form->Paste1Click();
    EXPECT_EQ(c.s.keyboard.beeps, beeps + 1);
    EXPECT_EQ(c.form->statusText().toStdString(), "Not connected: the key was not sent");
    EXPECT_EQ(c.sent(), "");
}

}  // namespace
