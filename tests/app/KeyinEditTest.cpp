// Smart keyin in the real window: the edit box over the field takes the
// focus and the operator's keys, the reply reaches the host, and the focus
// goes back to the terminal; keys posted to the window go to the field.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppSession.h"
#include "app/KeyinEdit.h"
#include "app/TerminalArea.h"
#include "core/Globals.h"
#include "link/Connection.h"
#include "protocol/CustomProtocol.h"
#include "screen/CustomScreen.h"

namespace {

void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        const int k = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
        pressKey(w, k, QString(c));
    }
}

const std::string kField = std::string("\xFC\x41\x03\x0B\x06\x00\x00\x00\x00", 9) + "XXXXXX" +
                           std::string(1, '\0');

}  // namespace

TEST(KeyinEditTest, FieldIsEditedInTheBoxAndSentWhole) {
    ConnectedSession c;
    TForm1& f = *c.form;
    TKeyinEdit* box = f.keyinEdit();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    c.host(kField);
    ASSERT_TRUE(box->isVisible());
    const TGlobals& g = f.globals();
    EXPECT_EQ(box->geometry(), QRect(10 * g.cellWidth, 2 * g.cellHeight, 6 * g.cellWidth, g.cellHeight));
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(f.panelText(4), "Smart");

    typeText(box, "ab");
    EXPECT_EQ(box->QLineEdit::text(), "ab    ");
    EXPECT_EQ(box->cursorPosition(), 2);
    EXPECT_EQ(c.sent(), "");  // nothing goes to the host while the field is open
    pressKey(box, Qt::Key_Return, "\r");
    EXPECT_EQ(c.sent(),
              "\xFC"
              "0ab    \x14");
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.terminalArea());
    EXPECT_EQ(f.panelText(4), "");
    EXPECT_EQ(f.protocol()->displayScreen().rowText(2).substr(10, 6), "ab    ");

    // Typing goes to the host again.
    pressKey(f.terminalArea(), Qt::Key_Q, "q");
    EXPECT_EQ(c.sent(), "q");
}

// An image as rows of '#' (anything but its first pixel's colour) and '.'.
static std::vector<std::string> ink(const QImage& image) {
    std::vector<std::string> rows;
    const QRgb back = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) row += image.pixel(x, y) == back ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

// The box draws its characters where the terminal draws them: the same
// font (with its fallback when the named face is missing) and one cell a
// character from the field's first cell.
TEST(KeyinEditTest, TextInTheBoxStandsOnTheFieldsCells) {
    ConnectedSession c;
    TForm1& f = *c.form;
    TKeyinEdit* box = f.keyinEdit();
    c.host(kField);
    const TGlobals& g = f.globals();
    const QString text = "MW.iMW";  // wide and narrow glyphs
    typeText(box, text);
    const std::vector<std::string> inBox = ink(
        box->grab().toImage().copy(0, 0, 6 * g.cellWidth, g.cellHeight));
    pressKey(box, Qt::Key_Return, "\r");
    ASSERT_FALSE(box->isVisible());
    const QImage terminal = f.terminalArea()->render(QRect(0, 0, 80 * g.cellWidth, 25 * g.cellHeight));
    const std::vector<std::string> onScreen = ink(
        terminal.copy(10 * g.cellWidth, 2 * g.cellHeight, 6 * g.cellWidth, g.cellHeight));
    ASSERT_NE(std::count(onScreen.begin(), onScreen.end(), std::string(6 * g.cellWidth, '.')),
              static_cast<std::ptrdiff_t>(onScreen.size()));  // the text is there
    EXPECT_EQ(inBox, onScreen);
}

TEST(KeyinEditTest, BoxShowsNothingOfAQuietField) {
    ConnectedSession c;
    TKeyinEdit* box = c.form->keyinEdit();
    c.host(std::string("\xFC\x41\x03\x0B\x04\x02\x00\x00\x00", 9) + std::string(1, '\0'));
    typeText(box, "pw");
    EXPECT_EQ(box->QLineEdit::text(), "XX");
    EXPECT_TRUE(box->inputMethodHints() & Qt::ImhHiddenText);
    pressKey(box, Qt::Key_Return, "\r");
    EXPECT_EQ(c.sent(),
              "\xFC"
              "0pw  \x14");
}

TEST(KeyinEditTest, FunctionKeyAndTabAreKeysOfTheField) {
    ConnectedSession c;
    TKeyinEdit* box = c.form->keyinEdit();
    c.host(std::string("\xFC\x44\x40\x00\x00\x00", 6) + kField);  // F5 enabled
    pressKey(box, Qt::Key_Tab, "\t");                             // refused by the field, stays in the box
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(c.form->statusText().toStdString(), c.form->loadStr(5001));
    pressKey(box, Qt::Key_F5, "");
    EXPECT_EQ(c.sent(),
              "\xFC"
              "e\x14");  // 100 + 1
    EXPECT_FALSE(box->isVisible());
}

TEST(KeyinEditTest, KeysPostedToTheWindowGoToTheField) {
    ConnectedSession c;
    c.host(kField);
    c.form->postCharacter('z');
    c.form->postCharacter('\r');
    AppSession::pump();
    EXPECT_EQ(c.sent(),
              "\xFC"
              "0z     \x14");
}

TEST(KeyinEditTest, CapsLockInAFieldIsStillTheOperatorsToSet) {
    ConnectedSession c;
    TForm1& f = *c.form;
    TKeyinEdit* box = f.keyinEdit();
    c.host(kField);
    f.globals().capsLockOn = false;
    c.s.keyboard.userState = 1;
    pressKey(box, Qt::Key_CapsLock, "");
    EXPECT_TRUE(f.globals().capsLockOn);  // the operator's press
    // The window puts the light in step with the host's wish (on) by a
    // press of its own, which comes back through the field.
    c.s.keyboard.foreground = true;
    c.s.keyboard.capsLock = false;
    f.Timer1Timer();
    ASSERT_TRUE(f.ownCapsLockPressPending());
    pressKey(box, Qt::Key_CapsLock, "");
    EXPECT_FALSE(f.ownCapsLockPressPending());  // the program's own press, used up
    EXPECT_TRUE(f.globals().capsLockOn);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), box);
    typeText(box, "k");
    pressKey(box, Qt::Key_Return, "\r");
    EXPECT_EQ(c.sent(),
              "\xFC"
              "0k     \x14");
}

// The window's own keys work in a field as everywhere in the window: a paste
// types into the field, copy and zoom do what they always do. None of them
// is a key of the field, and none reaches the host.
TEST(KeyinEditTest, TheWindowsOwnKeysWorkInAField) {
    ConnectedSession c;
    TForm1& f = *c.form;
    TKeyinEdit* box = f.keyinEdit();
    c.host("hello" + kField);
    ASSERT_TRUE(box->isVisible());
    const int configured = f.screenFont().pointSize;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* clipboardBefore;  // nullptr: as it is
        const char* field;
        int zoom;  // points from the configured size
        const char* clipboardAfter;
    } cases[] = {
        {Qt::Key_V, ctrlShift, "ab", "ab    ", 0, "ab"},
        {Qt::Key_Insert, Qt::ShiftModifier, "c", "abc   ", 0, "c"},
        {Qt::Key_C, ctrlShift, "", "abc   ", 0, "hello"},
        {Qt::Key_Plus, ctrlShift, nullptr, "abc   ", 1, "hello"},
        {Qt::Key_Minus, ctrlShift, nullptr, "abc   ", 0, "hello"},
        {Qt::Key_Minus, ctrlShift, nullptr, "abc   ", -1, "hello"},
        {Qt::Key_0, ctrlShift, nullptr, "abc   ", 0, "hello"},
    };
    const QString refused = QString::fromStdString(f.loadStr(5001));
    for (const auto& k : cases) {
        if (k.clipboardBefore) QGuiApplication::clipboard()->setText(QString::fromLatin1(k.clipboardBefore));
        pressKey(box, k.key, QString(), k.mods);
        const std::string name = QKeySequence(k.key | k.mods).toString().toStdString();
        EXPECT_EQ(box->QLineEdit::text().toStdString(), k.field) << name;
        EXPECT_EQ(f.drawnFont().pointSize, configured + k.zoom) << name;
        EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QString::fromLatin1(k.clipboardAfter)))
            << name;
        EXPECT_NE(f.statusText(), refused) << name;
        EXPECT_TRUE(box->isVisible()) << name;
        EXPECT_EQ(c.sent(), "") << name;
    }
    pressKey(box, Qt::Key_Return, "\r");
    EXPECT_EQ(c.sent(),
              "\xFC"
              "0abc   \x14");
}
