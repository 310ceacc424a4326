// AppSession: one start of the main window in a base folder of its own,
// with a fake keyboard, fake sockets and timers (unless the test asks for
// real ones), message boxes recorded instead of shown, and the language
// files of the source tree.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "fakes/FakeAsyncSocket.h"
#include "fakes/FakeClipboard.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeKeyboard.h"
#include "fakes/FakeTimer.h"

struct RecordedBox {
    std::string text, caption;
    BoxIcon icon;
    bool yesNo;
};

// Pumps events until the condition holds or ms pass (a bound against a
// hang, never a measure of speed); false when it never held.
template <typename Pred>
bool waitFor(Pred pred, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class AppSession {
public:
    // A fresh base folder; base may be shared by several sessions.
    explicit AppSession(std::filesystem::path base = {});
    ~AppSession();

    void writeIni(const std::string& text);
    std::string readIni() const;
    // Starts the window (arguments without the program name).
    TForm1& start(const QStringList& arguments = {});
    void stop() { form.reset(); }

    TForm1Services services();
    // Runs posted messages and zero-time timers.
    static void pump(int rounds = 5);
    // Runs the action on the next modal dialog once it is shown (from its
    // own event loop); the action must close it.
    static void whenModal(std::function<void(QWidget* dialog)> action);

    std::filesystem::path base;
    bool ownsBase = false;
    FakeKeyboard keyboard;
    FakeClock clock;
    FakeAsyncSocketFactory sockets;
    FakeAsyncSocketFactory ipcSockets;  // the IPC link's: app tests never listen
    FakeTimerFactory timers;
    // The terminal area's display frames, when fakeFrames: the test ends
    // each frame by hand; otherwise they are real.
    FakeTimerFactory frameTimers;
    bool fakeFrames = false;
    bool realSockets = false;
    // The clipboard (and the selection, when it has one), when
    // fakeClipboard; otherwise the toolkit's.
    FakeClipboard clipboard;
    bool fakeClipboard = false;
    std::vector<std::string> languageFolders;
    // The machine-wide defaults files under the session's Korvid.ini: none
    // unless the test gives some (the machine's own never count).
    std::vector<std::string> defaultsFiles;
    std::vector<RecordedBox> boxes;
    BoxResult answer = BoxResult::No;  // to Yes/No questions
    // Runs while a box is open, as a real box's event loop would.
    std::function<void()> duringBox;
    std::vector<std::string> helpOpened;
    bool browserStarts = true;  // what opening the manual answers
    // The screen's area available to the window: large unless a test of
    // the window's fit makes it small.
    QRect area{0, 0, 4000, 3000};
    // The settings a first start opens; the default records them and
    // cancels, so that no test waits on them.
    int firstSettingsShown = 0;
    std::function<int(QDialog& dialog)> firstSettings;
    // The question before closing a live session: recorded, answered with
    // closeAnswer (and "Do not ask again" with closeDoNotAsk); null: the
    // real box.
    std::vector<std::string> closeQuestions;
    BoxResult closeAnswer = BoxResult::No;
    bool closeDoNotAsk = false;
    std::function<void()> duringClose;  // runs while the question is open
    std::function<BoxResult(const std::string& text, bool& doNotAskAgain)> closeQuestion;
    std::unique_ptr<TForm1> form;
};

// Sends one key press to w, as the keyboard would.
void pressKey(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier);

// A session started with a host and connected through a fake socket; the
// test plays the host.
struct ConnectedSession {
    // setup, when given, sets the session's fakes up before the start.
    using Setup = std::function<void(AppSession&)>;
    explicit ConnectedSession(const Setup& setup = {}) {
        if (setup) setup(s);
        form = &s.start({"-cvxhost:4000"});
        socket = s.sockets.created.front();
        socket->fireLookupDone(0);
        socket->fireConnected(0);
        form->show();
        AppSession::pump();
        mark = socket->written().size();
    }
    void host(const std::string& bytes) {
        socket->push(bytes);
        socket->fireDataAvailable();
        AppSession::pump();
    }
    // What the program sent since the last call.
    std::string sent() {
        const std::vector<uint8_t> all = socket->written();
        std::string out(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
        mark = all.size();
        return out;
    }
    AppSession s;
    TForm1* form = nullptr;
    FakeAsyncSocket* socket = nullptr;
    std::size_t mark = 0;
};
