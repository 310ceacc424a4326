// The road of a keystroke to a host on loopback, and the Caps Lock
// follow-up against a fake keyboard.
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include "AppSession.h"
#include "app/KeyMap.h"
#include "app/TerminalArea.h"
#include "core/Globals.h"
#include "link/Connection.h"
#include "protocol/CustomProtocol.h"
#include "screen/CustomScreen.h"

namespace {}  // namespace

TEST(KeyboardTest, TypedKeysReachTheHostOneByteEachAnd255Doubled) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    AppSession s;
    s.realSockets = true;
    TForm1& f = s.start({QString("-c127.0.0.1:%1").arg(server.serverPort())});
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* host = server.nextPendingConnection();
    ASSERT_TRUE(waitFor([&] { return f.connection().isConnected(); }));
    // The client's telnet options come first: 34 three-byte commands.
    QByteArray got;
    ASSERT_TRUE(waitFor([&] {
        got += host->readAll();
        return got.size() >= 102;
    }));
    EXPECT_EQ(got.size(), 102);
    got.clear();

    const std::string before = f.protocol()->displayScreen().rowText(0);
    pressKey(f.terminalArea(), Qt::Key_A, "a");
    ASSERT_TRUE(waitFor([&] {
        got += host->readAll();
        return !got.isEmpty();
    }));
    EXPECT_EQ(got, QByteArray("a"));
    // Nothing is drawn locally: the screen shows what the host sends back.
    EXPECT_EQ(f.protocol()->displayScreen().rowText(0), before);

    got.clear();
    pressKey(f.terminalArea(), Qt::Key_ydiaeresis, QString(QChar(0xFF)));  // byte 255 in the ANSI code page
    ASSERT_TRUE(waitFor([&] {
        got += host->readAll();
        return got.size() >= 2;
    }));
    EXPECT_EQ(got, QByteArray("\xFF\xFF", 2));

    // The host's answer reaches the screen.
    host->write("hello");
    host->flush();
    ASSERT_TRUE(waitFor([&] { return f.protocol()->displayScreen().rowText(0).rfind("hello", 0) == 0; }));
    f.Exit1Click();
    AppSession::pump();
}

TEST(KeyboardTest, OnlyTheKeysThatTypeACharacterOnTheOperatorsKeyboardSendOne) {
    AppSession s;
    TForm1& f = s.start({"-cvxhost:4000"});
    FakeAsyncSocket* socket = s.sockets.created.front();
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    ASSERT_TRUE(f.connection().isConnected());
    const std::size_t before = socket->written().size();
    struct Case {
        int key;
        QString text;
        Qt::KeyboardModifiers mods;
        const char* sent;
    } cases[] = {
        {Qt::Key_Delete, QString(QChar(0x7F)), Qt::NoModifier, ""},  // a key, not a character
        {Qt::Key_Q, "q", Qt::AltModifier, ""},                       // Alt+letter is a menu key
        {Qt::Key_Q, "q", Qt::NoModifier, "q"},
        {Qt::Key_C, QString(QChar(0x03)), Qt::ControlModifier, "\x03"},
        {Qt::Key_Backspace, "\b", Qt::NoModifier, "\b"},
        {Qt::Key_Escape, QString(QChar(0x1B)), Qt::NoModifier, "\x1b"},
        // Ctrl+Shift+C copies the screen: no host receives it.
        {Qt::Key_C, QString(QChar(0x03)), Qt::ControlModifier | Qt::ShiftModifier, ""},
    };
    QGuiApplication::clipboard()->clear();
    socket->deliver({0xFC, 0x21, 0x01, 0x01, 'o', 'r', 'd', 'e', 'r', 's'});
    std::string expected;
    for (const auto& c : cases) {
        pressKey(f.terminalArea(), c.key, c.text, c.mods);
        expected += c.sent;
    }
    std::vector<uint8_t> written = socket->written();
    EXPECT_EQ(std::string(written.begin() + static_cast<std::ptrdiff_t>(before), written.end()), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text().section('\n', 0, 0).toStdString(), "orders");
}

TEST(KeyboardTest, CtrlBreakOnX11SendsABreak) {
    AppSession s;
    TForm1& f = s.start({"-cvxhost:4000"});
    FakeAsyncSocket* socket = s.sockets.created.front();
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    ASSERT_TRUE(f.connection().isConnected());
    const std::size_t before = socket->written().size();
    // X11 reports Ctrl+Pause as the keysym Break, which has no Qt key.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::ControlModifier, 0, 0xFF6B, 0x4);
    QCoreApplication::sendEvent(f.terminalArea(), &press);
    EXPECT_GT(socket->written().size(), before);
    EXPECT_EQ(f.statusText().toStdString(), "Sent break");
}

TEST(KeyboardTest, CharactersComposedByTheInputMethodAreSentAsTyped) {
    // Dead keys and input methods deliver what they compose as committed
    // text: it goes to the host like typed characters, byte by byte.
    AppSession s;
    TForm1& f = s.start({"-cvxhost:4000"});
    FakeAsyncSocket* socket = s.sockets.created.front();
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    ASSERT_TRUE(f.connection().isConnected());
    EXPECT_TRUE(f.terminalArea()->inputMethodQuery(Qt::ImEnabled).toBool());
    const std::size_t before = socket->written().size();
    QInputMethodEvent composing(QStringLiteral("\u00B4"), {});  // still composing: nothing sent
    QCoreApplication::sendEvent(f.terminalArea(), &composing);
    QInputMethodEvent committed;
    committed.setCommitString(QString::fromUtf8("\u00E9\u00FF"));  // é ÿ in the ANSI code page
    QCoreApplication::sendEvent(f.terminalArea(), &committed);
    std::vector<uint8_t> written = socket->written();
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + static_cast<std::ptrdiff_t>(before), written.end()),
              (std::vector<uint8_t>{0xE9, 0xFF, 0xFF}));
}

TEST(KeyboardTest, TypingWhileDisconnectedBeepsAndSendsNothing) {
    AppSession s;
    s.writeIni("[default]\nautoconnect=0\n");
    TForm1& f = s.start();
    pressKey(f.terminalArea(), Qt::Key_A, "a");
    EXPECT_EQ(s.keyboard.beeps, 1);
    EXPECT_EQ(f.statusText().toStdString(), "Not connected: the key was not sent");
    for (auto* socket : s.sockets.created) EXPECT_TRUE(socket->written().empty());
}

TEST(KeyboardTest, QtKeysMapToVirtualKeys) {
    struct Case {
        int key;
        bool ctrl, keypad;
        uint32_t vk;
    } cases[] = {
        {Qt::Key_CapsLock, false, false, 0x14}, {Qt::Key_NumLock, false, false, 0x90},
        {Qt::Key_F1, false, false, 0x70},       {Qt::Key_F12, false, false, 0x7B},
        {Qt::Key_Left, false, false, 0x25},     {Qt::Key_Down, false, false, 0x28},
        {Qt::Key_PageUp, false, false, 0x21},   {Qt::Key_Home, false, false, 0x24},
        {Qt::Key_Return, false, false, 0x0D},   {Qt::Key_Enter, false, true, 0x0D},
        {Qt::Key_A, false, false, 0x41},        {Qt::Key_5, false, false, 0x35},
        {Qt::Key_5, false, true, 0x65},         {Qt::Key_Pause, true, false, 0x03},
        {Qt::Key_Pause, false, false, 0x13},    {Qt::Key_Escape, false, false, 0x1B},
        {Qt::Key_Delete, false, false, 0x2E},   {Qt::Key_unknown, false, false, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(virtualKeyOf(c.key, c.ctrl, c.keypad), c.vk) << std::hex << c.key;
    // Keys Qt has no number for: only X11's Break (Ctrl+Pause) is known.
    EXPECT_EQ(virtualKeyOf(0, true, false, 0xFF6B), 0x03u);
    EXPECT_EQ(virtualKeyOf(Qt::Key_unknown, true, false, 0xFF6B), 0x03u);
    EXPECT_EQ(virtualKeyOf(0, false, false, 0x1234), 0u);
}

TEST(KeyboardTest, TheTimerKeepsTheLightAsTheHostWants) {
    struct Case {
        bool foreground, wanted, lit, restore;
        bool toggled, restoreAfter;
    } cases[] = {
        {true, false, true, true, true, false},   // light on, not wanted: off
        {true, true, false, false, true, true},   // wanted, light off: on, and off again on leaving
        {true, true, true, false, false, false},  // as wanted: nothing
        {true, false, false, true, false, true},
        {false, true, true, true, true, false},    // another window in front: off for it
        {false, true, true, false, false, false},  // not ours to restore
        {false, false, false, true, false, true},
    };
    for (const auto& c : cases) {
        AppSession s;
        TForm1& f = s.start();
        // Reach the wanted restore state through the timer's own steps.
        s.keyboard.foreground = true;
        f.globals().capsLockOn = c.restore;
        s.keyboard.capsLock = !c.restore;
        f.Timer1Timer();
        ASSERT_EQ(f.restoreOnLeave(), c.restore);
        // Its own press, if it made one, comes back before the next step.
        if (f.ownCapsLockPressPending()) f.FormKeyUp(0x14, TShiftState{});
        ASSERT_FALSE(f.ownCapsLockPressPending());
        int toggles = s.keyboard.toggles;

        s.keyboard.foreground = c.foreground;
        f.globals().capsLockOn = c.wanted;
        s.keyboard.capsLock = c.lit;
        f.Timer1Timer();
        EXPECT_EQ(s.keyboard.toggles - toggles, c.toggled ? 1 : 0);
        EXPECT_EQ(f.ownCapsLockPressPending(), c.toggled);
        EXPECT_EQ(f.restoreOnLeave(), c.restoreAfter);
    }
}

TEST(KeyboardTest, HostCapsOnFollowsTheOperatorAcrossWindows) {
    AppSession s;
    TForm1& f = s.start();
    f.postMessage(WindowMessages::WM_CAPSON);
    AppSession::pump();
    EXPECT_TRUE(f.globals().capsLockOn);
    f.Timer1Timer();
    EXPECT_TRUE(s.keyboard.capsLock);
    // The program's own press comes back as a key: it is not the operator's.
    f.FormKeyUp(0x14, TShiftState{});
    EXPECT_FALSE(f.ownCapsLockPressPending());
    EXPECT_TRUE(f.globals().capsLockOn);
    EXPECT_EQ(f.panelText(2).toStdString(), "CAPS");
    // Another program comes to the front: caps lock off for it.
    s.keyboard.foreground = false;
    f.Timer1Timer();
    EXPECT_FALSE(s.keyboard.capsLock);
    // Back in front: on again.
    s.keyboard.foreground = true;
    f.Timer1Timer();
    EXPECT_TRUE(s.keyboard.capsLock);
    f.postMessage(WindowMessages::WM_CAPSOFF);
    AppSession::pump();
    EXPECT_FALSE(f.globals().capsLockOn);
}

TEST(KeyboardTest, TheOperatorsCapsLockPressFlipsTheWantedState) {
    AppSession s;
    TForm1& f = s.start();
    f.globals().capsLockOn = false;
    s.keyboard.capsLock = true;  // the operator's press has lit it
    s.keyboard.userState = 1;
    f.FormKeyUp(0x14, TShiftState{});
    EXPECT_TRUE(f.globals().capsLockOn);
    f.Timer1Timer();
    EXPECT_EQ(s.keyboard.toggles, 0);  // the timer leaves it as the operator set it
    EXPECT_TRUE(s.keyboard.capsLock);
    // A press the hook says was not the operator's changes nothing.
    s.keyboard.userState = 0;
    f.FormKeyUp(0x14, TShiftState{});
    EXPECT_TRUE(f.globals().capsLockOn);
    // Num lock is mirrored.
    s.keyboard.numLock = true;
    f.FormKeyUp(0x90, TShiftState{});
    EXPECT_TRUE(f.globals().numLockOn);
    EXPECT_EQ(f.panelText(3).toStdString(), "NUM");
}

TEST(KeyboardTest, TheOperatorsPressAfterTheProgramsOwnTogglesIsTaken) {
    AppSession s;
    s.keyboard.countingHook = true;
    TForm1& f = s.start();
    f.postMessage(WindowMessages::WM_CAPSON);
    AppSession::pump();
    f.Timer1Timer();  // the program lights caps lock; its press comes back as a key
    ASSERT_TRUE(s.keyboard.capsLock);
    f.FormKeyUp(0x14, TShiftState{});
    // Away and back: off for the other program (whose key it is), on again here.
    s.keyboard.foreground = false;
    f.Timer1Timer();
    s.keyboard.foreground = true;
    f.Timer1Timer();
    f.FormKeyUp(0x14, TShiftState{});
    ASSERT_TRUE(s.keyboard.capsLock);
    const int toggles = s.keyboard.toggles;

    // The operator's own press turns it off, and it stays off.
    s.keyboard.capsLock = false;
    f.FormKeyUp(0x14, TShiftState{});
    EXPECT_FALSE(f.globals().capsLockOn);
    f.Timer1Timer();
    EXPECT_FALSE(s.keyboard.capsLock);
    EXPECT_EQ(s.keyboard.toggles, toggles);
    EXPECT_EQ(f.panelText(2).toStdString(), "");
}

TEST(KeyboardTest, TheLockPanelsShowTheStateTheKeyLeaves) {
    // X11 unlocks a lock key when it is released: at the press of the key
    // that turns it off, the keyboard still reports it on.
    AppSession s;
    s.keyboard.capsLock = true;
    s.keyboard.numLock = true;
    TForm1& f = s.start();
    ASSERT_EQ(f.panelText(2).toStdString(), "CAPS");
    ASSERT_EQ(f.panelText(3).toStdString(), "NUM");
    struct Case {
        int key;
        bool FakeKeyboard::*lock;
        int panel;
    } cases[] = {{Qt::Key_CapsLock, &FakeKeyboard::capsLock, 2},
                 {Qt::Key_NumLock, &FakeKeyboard::numLock, 3}};
    for (const auto& c : cases) {
        pressKey(f.terminalArea(), c.key, QString());
        s.keyboard.*c.lock = false;
        QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(f.terminalArea(), &release);
        EXPECT_EQ(f.panelText(c.panel).toStdString(), "") << c.panel;
    }
    EXPECT_FALSE(f.globals().keyboardCapsLock);
    EXPECT_FALSE(f.globals().numLockOn);
}

TEST(KeyboardTest, ReconnectMessageWithoutAHostOnlySwitchesCapsLockOff) {
    AppSession s;
    s.writeIni("[hosts]\nhostname0=\n");
    TForm1& f = s.start();
    ASSERT_EQ(f.host(), "");
    std::size_t lookups = 0;
    for (auto* socket : s.sockets.created) lookups += socket->lookups.size();
    s.keyboard.capsLock = true;
    f.globals().capsLockOn = true;
    f.postMessage(WindowMessages::WM_RECONNECT);
    AppSession::pump();
    EXPECT_FALSE(s.keyboard.capsLock);
    EXPECT_FALSE(f.globals().capsLockOn);
    std::size_t after = 0;
    for (auto* socket : s.sockets.created) after += socket->lookups.size();
    EXPECT_EQ(after, lookups);
}

TEST(KeyboardTest, AHookThatCannotBeInstalledIsReported) {
    AppSession s;
    s.keyboard.hookResult = -1;
    s.start();
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0].caption, "Korvid");
    EXPECT_EQ(s.boxes[0].icon, BoxIcon::Information);
}

TEST(KeyboardTest, HelpContentsOpensTheManual) {
    AppSession s;
    s.languageFolders = {KORVID_APP_SOURCE_DIR, std::string(KORVID_APP_SOURCE_DIR) + "/.."};  // with docs/
    TForm1& f = s.start();
    ASSERT_TRUE(f.helpAvailable());
    f.Contents1Click();
    ASSERT_EQ(s.helpOpened.size(), 1u);
    EXPECT_NE(s.helpOpened[0].find("docs/index.html#contents"), std::string::npos);
    EXPECT_TRUE(s.boxes.empty());
    // No browser could be started: the operator is told where the manual is.
    s.browserStarts = false;
    f.Contents1Click();
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(
        s.boxes[0].text,
        "No web browser could be started to show the manual.\r\nThe manual is the file " + f.helpPath());
    EXPECT_EQ(s.boxes[0].icon, BoxIcon::Information);
}
