// Start-up of the main window: the configuration file's defaults, the
// command line, the engine choice, the instance numbers, the trace banner.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "AppSession.h"
#include "app/Form3.h"
#include "app/RunKorvid.h"
#include "app/TerminalArea.h"
#include "core/Globals.h"
#include "core/Logger.h"
#include "link/Connection.h"
#include "platform/InstanceLock.h"
#include "protocol/CustomProtocol.h"
#include "protocol/DIVuze.h"

namespace fs = std::filesystem;

namespace {

// Returns the first lookup of the first socket that made any, or "" when no lookup happened, which
// means no connection was tried.
std::string firstLookup(AppSession& s) {
    for (auto* socket : s.sockets.created)
        if (!socket->lookups.empty()) return socket->lookups.front();
    return "";
}

}  // namespace

TEST(StartupTest, AnEmptyConfigurationFileGivesTheDefaults) {
    AppSession s;
    s.writeIni("");
    TForm1& f = s.start();
    ASSERT_FALSE(f.terminateRequested());
    // With no keys at all the VX+ engine is chosen, autoconnect is on and the host is localhost on
    // 23.
    EXPECT_EQ(f.protocol()->protocolID(), "VX+");
    EXPECT_TRUE(f.connection().autoconnect);
    EXPECT_FALSE(f.connection().reconnect);
    EXPECT_EQ(f.host(), "localhost");
    EXPECT_EQ(f.port(), "23");
    // No host named anywhere: the settings open instead of a connection.
    EXPECT_TRUE(f.firstStart());
    EXPECT_EQ(s.firstSettingsShown, 1);
    // No lookup took place: the first-start settings took the place of a connection.
    EXPECT_EQ(firstLookup(s), "");
    // The default screen font is Lucida Console 12 in colour 0x00FFFF, not bold, charset 255.
    EXPECT_EQ(f.screenFont().face, "Lucida Console");
    EXPECT_EQ(f.screenFont().pointSize, 12);
    EXPECT_EQ(f.screenFont().color, 0x00FFFFu);
    EXPECT_FALSE(f.screenFont().bold);
    EXPECT_EQ(f.screenFont().charset, 255);
    EXPECT_EQ(f.globals().logger().gettraceLevel(), 2);
    // The default limit is 2; the first session takes instance number 1 and writes instancecount=1
    // to the file.
    EXPECT_EQ(f.instanceLimit(), 2);
    EXPECT_EQ(f.globals().instanceNumber, 1);
    EXPECT_EQ(f.currentLocale(), "EN_US");
    EXPECT_EQ(f.defaultLocale(), "EN_US");
    EXPECT_EQ(f.globals().rows, 25);
    EXPECT_EQ(f.globals().columns, 80);
    EXPECT_EQ(f.globals().replyLeadIn, 0xFC);  // the engine starts in LMR mode
    EXPECT_TRUE(f.globals().lmrIsDefaultProtocol);
    EXPECT_TRUE(f.isActive());
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_NE(s.readIni().find("instancecount=1"), std::string::npos);
    // The base folder's print/ and run/ folders are made at start.
    EXPECT_TRUE(fs::is_directory(s.base / "print"));
    EXPECT_TRUE(fs::is_directory(s.base / "run"));
    // The menus carry the texts of the language file; the window is sized
    // from the cell.
    EXPECT_EQ(f.menuBar()->actions().at(0)->text().toStdString(), "&File");
    EXPECT_EQ(f.connectAction()->text().toStdString(), "&Connect");
    // The terminal area is exactly 80 cells wide and 25 cells high.
    EXPECT_EQ(f.globals().cellWidth * 80, f.terminalArea()->width());
    EXPECT_EQ(f.globals().cellHeight * 25, f.terminalArea()->height());
    // Panel 6 of the status bar carries the SQL version text.
    EXPECT_EQ(f.panelText(6).toStdString(), "SQLver 2.0");
}

// The host is whatever follows the switch character, and after a colon the port; without a colon
// the port is 23. Without a host, both host and port come from the file.
TEST(StartupTest, TheCSwitchForms) {
    struct Case {
        QStringList args;
        std::string host, port;
    } cases[] = {
        {{"-cvxhost:4000"}, "vxhost", "4000"},
        {{"/cvxhost"}, "vxhost", "23"},
        {{"-Cvxhost:4001"}, "vxhost", "4001"},  // upper-case switch letter
        {{"xcother:5"}, "other", "5"},          // the first character plays no part
        {{"-c:4000"}, "inihost", "2323"},       // no host: both from the file
        {{"-c"}, "inihost", "2323"},
        {{"-q", "plain", "-", "-zvalue"}, "inihost", "2323"},  // other arguments are ignored
        {{"-ca:1", "-cb:2"}, "b", "2"},                        // the last one wins
    };
    for (const auto& c : cases) {
        AppSession s;
        // hostnum=2 picks hostname2 even though the file has no count key, and hostname0 is
        // present to show that the first entry is not used instead.
        s.writeIni("[default]\nhostnum=2\n[hosts]\nhostname2=inihost\nhostport2=2323\nhostname0=zero\n");
        TForm1& f = s.start(c.args);
        EXPECT_EQ(f.host(), c.host) << c.args.join(' ').toStdString();
        EXPECT_EQ(f.port(), c.port) << c.args.join(' ').toStdString();
        // With autoconnect on by default, start-up looks up exactly the host the switch or the
        // file named.
        EXPECT_EQ(firstLookup(s), c.host);
    }
}

TEST(StartupTest, TheLSwitchWritesTheBannerAndTheXSwitchTheScript) {
    AppSession s;
    // 0x0A is read as hex and gives trace level 10.
    s.writeIni("[default]\ntracelevel=0x0A\n");
    fs::path old = fs::current_path();
    // VX32.log is written in the current folder, so the base folder is made current while the
    // program runs.
    fs::current_path(s.base);
    // -X keeps its value verbatim, leading and trailing spaces included.
    TForm1& f = s.start({"-L", "-Xlogin:|operator|Password:| secret "});
    EXPECT_TRUE(f.globals().loggingRequested);
    EXPECT_EQ(f.protocol()->autoLoginScript(), "login:|operator|Password:| secret ");
    EXPECT_EQ(f.globals().logger().gettraceLevel(), 10);
    // The session is stopped, and the old folder restored, before the log is read.
    s.stop();
    fs::current_path(old);
    std::ifstream in(s.base / "VX32.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Log lines end in CRLF; the CR left by getline is removed before comparing.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Tarragon Plus 32 bit ");
    // The expected date and time are fixed, so the session's clock must report that moment; trace
    // lines below carry the same time.
    EXPECT_EQ(lines[1], "12/13/26 3:04:05 PM");  // the locale's short date and long time
    EXPECT_EQ(lines[2], "Version: 0.1.0");
    // rfind at position 0 returning 0 means the line starts with that prefix.
    EXPECT_EQ(lines[3].rfind("keyboard codepage = ", 0), 0u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TraceLevel = 10"), lines.end());
    // Traces carry the same clock's time.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "3:04:05 PM -        TEScreen::setSize 25 80"),
              lines.end());
    EXPECT_TRUE(s.boxes.empty());
}

TEST(StartupTest, ALogThatCannotBeOpenedIsReportedAndStartUpGoesOn) {
    AppSession s;
    fs::create_directories(s.base / "VX32.log");  // a folder where the log should be
    fs::path old = fs::current_path();
    fs::current_path(s.base);
    // The lowercase -l also asks for the log.
    TForm1& f = s.start({"-l"});
    fs::current_path(old);
    // The failure gives one error box and start-up goes on with the VX+ engine.
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0].text,
              "Unable to write the start-up lines to the trace log VX32.log.\r\nTracing may be incomplete.");
    EXPECT_EQ(s.boxes[0].caption, "Korvid");
    EXPECT_EQ(s.boxes[0].icon, BoxIcon::Error);
    EXPECT_FALSE(f.terminateRequested());
    EXPECT_EQ(f.protocol()->protocolID(), "VX+");
}

TEST(StartupTest, WithoutTheLSwitchNoLogIsWritten) {
    AppSession s;
    fs::path old = fs::current_path();
    fs::current_path(s.base);
    TForm1& f = s.start({"-x"});
    EXPECT_FALSE(f.globals().loggingRequested);
    EXPECT_EQ(f.protocol()->autoLoginScript(), "");  // an empty script starts nothing
    s.stop();
    fs::current_path(old);
    // No log file appears without the switch.
    EXPECT_FALSE(fs::exists(s.base / "VX32.log"));
}

// Any protocol value other than 2, including one that is not a number, gives VX+; the status line
// names the engine loaded.
TEST(StartupTest, OnlyProtocolTwoSelectsVT100) {
    struct Case {
        const char* value;
        const char* id;
        const char* status;
    } cases[] = {
        {"0", "VX+", "VX+ Protocol loaded"},     {"1", "VX+", "VX+ Protocol loaded"},
        {"2", "VT100", "VT100 Protocol loaded"}, {"3", "VX+", "VX+ Protocol loaded"},
        {"abc", "VX+", "VX+ Protocol loaded"},
    };
    for (const auto& c : cases) {
        AppSession s;
        // A host in the list: not a first start, whose hint would follow.
        s.writeIni(std::string("[Protocol]\nprotocol=") + c.value +
                   "\n[default]\nautoconnect=0\n[hosts]\ncount=1\nhostname0=orders\n");
        // autoconnect=0 asks whether to open the settings; No keeps the dialog closed so the
        // status text can be checked.
        s.answer = BoxResult::No;
        TForm1& f = s.start();
        EXPECT_EQ(f.protocol()->protocolID(), c.id) << c.value;
        EXPECT_EQ(f.statusText().toStdString(), c.status) << c.value;
    }
}

// The window reaches the VX+ engine's screen, macros and aux ports through
// the engine base; the VT100 engine has none of them.
TEST(StartupTest, OnlyTheVxEngineHasAScreenModelMacrosAndAuxPorts) {
    // Protocol 0 gives VX+ and 2 gives VT100; dynamic_cast tells the two apart.
    for (const char* protocol : {"0", "2"}) {
        AppSession s;
        s.writeIni(std::string("[Protocol]\nprotocol=") + protocol + "\n[default]\nautoconnect=0\n");
        TForm1& f = s.start();
        TCustomProtocol* engine = f.protocol();
        // The engine base's accessors return the VX+ engine's own screen, macro table and aux
        // ports, and the window's eScreen is that same screen.
        if (auto* vx = dynamic_cast<TDIVuze*>(engine)) {
            EXPECT_EQ(engine->vxScreen(), &vx->escreen());
            EXPECT_EQ(engine->macroTable(), &vx->macros());
            EXPECT_EQ(engine->auxPorts(), &vx->aux());
            EXPECT_EQ(f.eScreen(), &vx->escreen());
        } else {
            EXPECT_EQ(engine->protocolID(), "VT100");
            EXPECT_EQ(engine->vxScreen(), nullptr);
            EXPECT_EQ(engine->macroTable(), nullptr);
            EXPECT_EQ(engine->auxPorts(), nullptr);
            EXPECT_EQ(f.eScreen(), nullptr);
            f.runProtocolConfig();  // no dialog to run: returns at once
        }
    }
}

TEST(StartupTest, TheCaptionIsTheProgramsOwn) {
    const QString before = QCoreApplication::applicationName();
    nameApplication();
    // nameApplication sets the application name to VX32.
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "VX32");
    // No display name of its own: the desktop would add it to the caption
    // (" - VX32"). Without one the display name follows the name.
    QCoreApplication::setApplicationName(QStringLiteral("renamed"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "renamed");
    QCoreApplication::setApplicationName(before);
    AppSession s;
    TForm1& f = s.start();
    // The window's caption is "Korvid VX+" with no " - VX32" added.
    EXPECT_EQ(f.windowTitle().toStdString(), "Korvid VX+");
}

TEST(StartupTest, TheConfiguredDefaultModeIsTheOneDefprotocolRestores) {
    for (bool lmr : {false, true}) {
        AppSession s;
        s.writeIni(std::string("[Protocol]\nLMRisDefaultProtocol=") + (lmr ? "1" : "0") + "\n");
        TForm1& f = s.start();
        auto* engine = dynamic_cast<TDIVuze*>(f.protocol());
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->mode(), TDIVuze::LMR);  // a session starts in LMR
        // The test names these two byte pairs newprotocol and defprotocol; after both, the engine
        // is back in the configured default mode.
        const uint8_t newprotocolThenDefprotocol[] = {0x1E, 1, 0x1E, 2};
        engine->dataAvailable(newprotocolThenDefprotocol, 4);
        // With LMRisDefaultProtocol=0 the default mode is ITC, even though the session began in
        // LMR.
        EXPECT_EQ(engine->mode(), lmr ? TDIVuze::LMR : TDIVuze::ITC) << lmr;
    }
}

TEST(StartupTest, AutoconnectOffAsksTheSettingsQuestionInsteadOfConnecting) {
    for (BoxResult answer : {BoxResult::No, BoxResult::Yes}) {
        AppSession s;
        // hostnum=2 with only hostname2 present: the chosen host is orders on 2323.
        s.writeIni(
            "[default]\nautoconnect=0\nhostnum=2\n[hosts]\ncount=3\nhostname2=orders\nhostport2=2323\n");
        s.answer = answer;
        // Yes opens the settings on the connections page; the operator
        // leaves it with OK, which connects nowhere without Use.
        bool shown = false;
        // The modal hook is set only for Yes, since No opens no dialog.
        if (answer == BoxResult::Yes)
            AppSession::whenModal([&](QWidget* w) {
                auto* dialog = qobject_cast<TForm3*>(w);
                ASSERT_NE(dialog, nullptr);
                shown = true;
                EXPECT_EQ(dialog->windowTitle().toStdString(), "Configuration");
                EXPECT_EQ(dialog->PageControl1->currentWidget(), dialog->ConnectionSettings);
                EXPECT_EQ(dialog->HostName->currentText().toStdString(), "orders");
                dialog->OKBtn->click();
            });
        TForm1& f = s.start();
        EXPECT_EQ(shown, answer == BoxResult::Yes);
        // autoconnect stays off and nothing is looked up, whatever the answer.
        EXPECT_FALSE(f.connection().autoconnect);
        EXPECT_EQ(firstLookup(s), "");
        // Not connected, but the connection knows its host and port.
        EXPECT_EQ(f.connection().host(), "orders");
        EXPECT_EQ(f.connection().port(), "2323");
        ASSERT_EQ(s.boxes.size(), 1u);
        EXPECT_TRUE(s.boxes[0].yesNo);
        // The question's text names the full path of the file the settings are kept in.
        EXPECT_EQ(s.boxes[0].text, "Do you want to open the settings?\r\nThe settings are kept in the file " +
                                       (s.base / "Korvid.ini").string());
        EXPECT_EQ(s.boxes[0].caption, "Settings");
        // Events left queued by this session are handled before the next one starts.
        AppSession::pump();
    }
    AppSession five;
    // autoconnect=5 counts as on, and hostnum=1 picks hostname1 without a count key.
    five.writeIni("[default]\nautoconnect=5\nhostnum=1\n[hosts]\nhostname1=h1\n");
    five.start();
    EXPECT_EQ(firstLookup(five), "h1");  // 5 counts as true
}

TEST(StartupTest, InstanceNumbersUpToTheLimit) {
    // Four sessions share one base folder, so they share the INI file and the instance numbers.
    AppSession a, b(a.base), c(a.base), d(a.base);
    a.writeIni("[default]\ninstancelimit=2\n");
    a.start();
    b.start();
    c.start();
    // With a limit of 2, a third session still receives number 3 before it is told to close.
    EXPECT_EQ(a.form->globals().instanceNumber, 1);
    EXPECT_EQ(b.form->globals().instanceNumber, 2);
    EXPECT_EQ(c.form->globals().instanceNumber, 3);
    EXPECT_NE(a.readIni().find("instancecount=3"), std::string::npos);  // written before the message
    // Handles the posted instance-limit message; only the third session shows the box and asks to
    // exit.
    AppSession::pump();
    EXPECT_FALSE(a.form->exitRequested());
    EXPECT_FALSE(b.form->exitRequested());
    ASSERT_EQ(c.boxes.size(), 1u);
    EXPECT_EQ(c.boxes[0].caption, "Instance Limit");
    EXPECT_EQ(c.boxes[0].icon, BoxIcon::Information);
    // The box starts with the limit text and ends with the line naming the INI file.
    EXPECT_EQ(c.boxes[0].text.rfind("The maximum number of Korvid sessions", 0), 0u);
    const std::string named = "\r\nThe settings are kept in the file " + (a.base / "Korvid.ini").string();
    ASSERT_GE(c.boxes[0].text.size(), named.size());
    EXPECT_EQ(c.boxes[0].text.substr(c.boxes[0].text.size() - named.size()), named)
        << "the box names the INI file";
    EXPECT_TRUE(c.form->exitRequested());
    c.stop();

    // The first ends while the second runs: its number is free again.
    a.stop();
    // a's number 1 is free while b still holds 2, so d takes 1.
    d.start();
    EXPECT_EQ(d.form->globals().instanceNumber, 1);
    d.stop();
    b.stop();
    // With d and b stopped, a restarting takes 1 again.
    a.start();
    EXPECT_EQ(a.form->globals().instanceNumber, 1);
}

TEST(StartupTest, TheInstanceLimitMetWhileTheSettingsQuestionIsOpenEndsTheProgram) {
    AppSession s;
    // instancelimit=0 means even the first session is over the limit.
    s.writeIni("[default]\nautoconnect=0\ninstancelimit=0\n[hosts]\ncount=1\nhostname0=orders\n");
    TForm1Services services = s.services();
    // The question runs the event loop, as a modal box does: the posted
    // instance-limit message is handled while it is open.
    services.messageBox = [&s](const std::string& text, const std::string& caption, BoxIcon icon,
                               bool yesNo) {
        s.boxes.push_back({text, caption, icon, yesNo});
        if (yesNo) AppSession::pump();
        // No is returned for the question and Ok for any other box.
        return yesNo ? BoxResult::No : BoxResult::Ok;
    };
    // Should the program run on, this ends its event loop.
    bool ranOn = false;
    // The guard exits the loop with 1 only after 60 seconds; ranOn tells that exit apart from the
    // start-up ending the program.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ranOn = true;
        QCoreApplication::exit(1);
    });
    guard.start(60000);
    EXPECT_EQ(runKorvid({}, services), 1) << "the program did not run: a script can tell";
    EXPECT_FALSE(ranOn);
    // The question is shown first, then the Instance Limit box that ends the program.
    ASSERT_EQ(s.boxes.size(), 2u);
    EXPECT_TRUE(s.boxes[0].yesNo);
    EXPECT_EQ(s.boxes[1].caption, "Instance Limit");
}

// A script or a service manager tells from the exit status whether Korvid
// ran: 1 when start-up ended it, 0 when the operator closed it.
TEST(StartupTest, TheExitStatusSaysWhetherStartUpEndedTheProgram) {
    // An instance lock whose acquire always fails, reporting error number 13.
    struct NoLock : InstanceLock {
        Result acquire(const std::string&, int* errorNumber) override {
            if (errorNumber) *errorNumber = 13;
            return Result::Failed;
        }
        void releaseAll() override {}
    };
    NoLock noLock;
    const std::string ini = "[default]\nautoconnect=0\n[hosts]\ncount=1\nhostname0=orders\n";
    struct Case {
        const char* name;
        std::function<void(AppSession&, TForm1Services&)> setUp;
        int status;
    };
    const Case cases[] = {
        {"the operator exits",
         [](AppSession&, TForm1Services&) {
             // Posted to run once the event loop is going: it finds the main window and chooses
             // Exit, which must give status 0.
             QTimer::singleShot(0, [] {
                 for (QWidget* w : QApplication::topLevelWidgets())
                     if (auto* form = qobject_cast<TForm1*>(w)) form->Exit1Click();
             });
         },
         0},
        {"the settings file cannot be read",
         [](AppSession& s, TForm1Services&) {
             // A folder in place of Korvid.ini makes the file unreadable.
             fs::remove(s.base / "Korvid.ini");
             fs::create_directories(s.base / "Korvid.ini");
         },
         1},
        {"run/ cannot be written",
         [](AppSession& s, TForm1Services&) { std::ofstream(s.base / "run") << "not a folder"; }, 1},
        {"no instance lock can be made",
         [&](AppSession&, TForm1Services& services) { services.instanceLock = &noLock; }, 1},
        {"the instance limit is reached",
         [&](AppSession& s, TForm1Services&) {
             s.writeIni("[default]\nautoconnect=0\ninstancelimit=0\n[hosts]\ncount=1\nhostname0=orders\n");
         },
         1},
        {"an exception ends start-up",
         [](AppSession&, TForm1Services& services) {
             // Every box the services would show throws; runKorvid must still end with 1.
             services.messageBox = [](const std::string&, const std::string&, BoxIcon, bool) -> BoxResult {
                 throw std::runtime_error("no box can be shown");
             };
             AppSession::whenModal([](QWidget* box) { box->close(); });  // the error box
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSession s;
        s.writeIni(ini);
        TForm1Services services = s.services();
        c.setUp(s, services);
        // Should the program run on, this ends its event loop.
        QTimer guard;
        guard.setSingleShot(true);
        // 99 differs from both expected statuses, so a guard exit fails the check.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(60000);
        EXPECT_EQ(runKorvid({}, services), c.status);
        AppSession::pump();  // a quit start-up left behind ends no later loop
    }
}

TEST(StartupTest, AnUnreadableConfigurationFileEndsStartUp) {
    AppSession s;
    fs::create_directories(s.base / "Korvid.ini");  // a folder where the file should be
    TForm1& f = s.start();
    // A folder in place of the INI file ends start-up with an error box whose text ends with the
    // file's full path.
    EXPECT_TRUE(f.terminateRequested());
    ASSERT_FALSE(s.boxes.empty());
    EXPECT_EQ(s.boxes.back().text,
              "Unable to read the configuration file Korvid.ini.\r\nKorvid will close.\r\n"
              "The settings are kept in the file " +
                  (s.base / "Korvid.ini").string());
    EXPECT_EQ(s.boxes.back().caption, "Korvid");
    EXPECT_EQ(s.boxes.back().icon, BoxIcon::Error);
}

TEST(StartupTest, FileConnectClosesAndReconnectsToTheSameHost) {
    AppSession s;
    TForm1& f = s.start({"-cvxhost:4000"});
    // The -c switch connects at start, through one socket.
    ASSERT_EQ(s.sockets.created.size(), 1u);
    FakeAsyncSocket* socket = s.sockets.created.front();
    // The fake socket reports the lookup and then the connection as done, with 0 for each.
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    ASSERT_TRUE(f.connection().isConnected());
    s.keyboard.capsLock = true;
    // While connected, Connect closes the connection, sets the action back to "&Connect" and turns
    // caps lock off.
    f.Connect1Click();
    EXPECT_FALSE(f.connection().isConnected());
    EXPECT_EQ(f.statusText().toStdString(), "Disconnected");
    EXPECT_EQ(f.connectAction()->text().toStdString(), "&Connect");
    EXPECT_FALSE(s.keyboard.capsLock);
    EXPECT_EQ(f.globals().rows, 25);
    // Connecting again uses the same socket and looks up vxhost a second time.
    f.Connect1Click();
    EXPECT_EQ(socket->lookups, (std::vector<std::string>{"vxhost", "vxhost"}));
    EXPECT_EQ(f.connectAction()->text().toStdString(), "Dis&connect");
}

TEST(StartupTest, TheScreenSizeMessageResizesTheWindow) {
    AppSession s;
    TForm1& f = s.start();
    f.globals().rows = 30;
    f.globals().columns = 90;
    // The message is posted, so it takes effect only once the events are pumped.
    f.postMessage(WindowMessages::WM_SCREENSIZE);
    AppSession::pump();
    EXPECT_EQ(f.terminalArea()->width(), 90 * f.globals().cellWidth);
    EXPECT_EQ(f.terminalArea()->height(), 30 * f.globals().cellHeight);
}

TEST(StartupTest, ExitClosesTheConnectionAndShowsTheClosingText) {
    AppSession s;
    s.keyboard.capsLock = true;
    TForm1& f = s.start();
    // Exit asks the program to end, turns caps lock off both on the keyboard and in the globals,
    // and shows the closing text.
    f.Exit1Click();
    EXPECT_TRUE(f.exitRequested());
    EXPECT_FALSE(s.keyboard.capsLock);  // caps lock goes off at exit
    EXPECT_FALSE(f.globals().capsLockOn);
    EXPECT_EQ(f.statusText().toStdString(), "Korvid is closing");
    s.stop();
    EXPECT_FALSE(s.keyboard.hooked);  // the hook is removed with the window
}
