/*
 * Sets up the test harness for one window start. The constructor makes a base folder unless it is
 * given one, and installs default first-settings and close-question handlers that record and
 * answer without showing anything. services() hands the session's fakes and recorders to the
 * window, and start() builds the window from them. The destructor destroys the window before
 * removing a folder the session made.
 */
#include "AppSession.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <unistd.h>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

AppSession::AppSession(fs::path shared) : base(std::move(shared)) {
    if (base.empty()) {
        // The process id and a counter keep parallel test processes and successive sessions apart;
        // remove_all clears a leftover folder of the same name.
        static int counter = 0;
        base = fs::temp_directory_path() /
               ("korvid_app_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        fs::remove_all(base);
        fs::create_directories(base);
        ownsBase = true;
    }
    languageFolders = {KORVID_APP_SOURCE_DIR};
    firstSettings = [this](QDialog&) {
        ++firstSettingsShown;
        return int(QDialog::Rejected);
    };
    closeQuestion = [this](const std::string& text, bool& doNotAskAgain) {
        closeQuestions.push_back(text);
        // duringClose runs before the answer is returned, as it would while a real question is
        // open.
        if (duringClose) duringClose();
        doNotAskAgain = closeDoNotAsk;
        return closeAnswer;
    };
}

AppSession::~AppSession() {
    // The window goes first, while its folder still exists; the error_code keeps a failed removal
    // from throwing in the destructor.
    form.reset();
    if (ownsBase) {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
}

void AppSession::writeIni(const std::string& text) {
    fs::create_directories(base);
    std::ofstream(base / "Korvid.ini", std::ios::binary) << text;
}

std::string AppSession::readIni() const {
    std::ifstream in(base / "Korvid.ini", std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TForm1Services AppSession::services() {
    TForm1Services s;
    s.keyboard = &keyboard;
    s.clock = &clock;
    s.ipcSockets = &ipcSockets;
    // With realSockets, sockets and timers stay unset in the services.
    if (!realSockets) {
        s.sockets = &sockets;
        s.timers = &timers;
    }
    if (fakeFrames) s.frameTimers = &frameTimers;
    if (fakeClipboard) s.clipboard = &clipboard;
    s.messageBox = [this](const std::string& text, const std::string& caption, BoxIcon icon, bool yesNo) {
        boxes.push_back({text, caption, icon, yesNo});
        if (duringBox) duringBox();
        return yesNo ? answer : BoxResult::Ok;
    };
    s.openHelp = [this](const std::string& url) {
        helpOpened.push_back(url);
        return browserStarts;
    };
    s.languageFolders = languageFolders;
    s.availableArea = [this] { return area; };
    s.baseFolder = base.string();
    s.defaultsFiles = defaultsFiles;
    s.runFirstSettings = firstSettings;
    s.closeQuestion = closeQuestion;
    return s;
}

TForm1& AppSession::start(const QStringList& arguments) {
    // An earlier window is destroyed only after the new one is built.
    form = std::make_unique<TForm1>(arguments, services());
    return *form;
}

void AppSession::pump(int rounds) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void AppSession::whenModal(std::function<void(QWidget* dialog)> action) {
    // Polls every 10 ms, rescheduling itself until a modal widget is active, so the action runs
    // inside that dialog's own event loop.
    QTimer::singleShot(10, [action = std::move(action)]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            whenModal(std::move(action));
            return;
        }
        action(modal);
    });
}

void pressKey(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &press);
}
