// TForm1: start-up, shutdown, the texts and the menus; the status bar is
// TStatusArea's.
// The keyboard road and the posted messages are in Form1Keys.cpp.
#include "app/Form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/BaseFolderCheck.h"
#include "app/KeyinEdit.h"
#include "app/OutageBanner.h"
#include "app/Preform.h"
#include "app/ProgramConsentDialog.h"
#include "app/StatusArea.h"
#include "app/TerminalAccessible.h"
#include "app/TerminalArea.h"
#include "app/TerminalFrame.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "core/Logger.h"
#include "core/StringTable.h"
#include "ipc/IPC.h"
#include "keyin/Keyin.h"
#include "link/Connection.h"
#include "platform/CodePage.h"
#include "platform/InstanceLock.h"
#include "platform/Keyboard.h"
#include "platform/SharedFile.h"
#include "platform/qt/FileInstanceLock.h"
#include "platform/qt/IconvCodePage.h"
#include "platform/qt/QtAsyncSocket.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtKeyboard.h"
#include "platform/qt/QtPrintService.h"
#include "platform/qt/QtSerialPort.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/QtTimer.h"
#include "platform/qt/SystemClock.h"
#include "protocol/CustomProtocol.h"
#include "protocol/DIVuze.h"
#include "protocol/VT100.h"
#include "screen/CustomScreen.h"
#include "screen/EScreen.h"
#include "screen/EScreenPainter.h"

#ifndef KORVID_VERSION
#define KORVID_VERSION "0.0.0"
#endif

namespace {

std::string crlfToLf(std::string s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i];
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction: the session is assembled here, in this order.

TForm1::TForm1(const QStringList& arguments, TForm1Services services)
    : QMainWindow(nullptr),
      services_(std::move(services)),
      language_(languageHooks()),
      fit_(*this, services_.availableArea) {
    // The steps are in the order that start-up must keep: what is traced,
    // read from Korvid.ini and connected comes out in this order.
    takeServices();
    buildWindow();         // the form with its controls; host empty, port "23"
    followActivation();    // application activation, and the hint colour aqua
    createGlobals();       // the globals and their logger (switched off)
    Timer1->start(200);    // the caps-lock follow-up timer
    useDoubleByteInput();  // double-byte input on the far-east code pages
    processCommandLine(arguments);
    writeTraceBanner();
    showMessage("", false);  // the status bar and its label (built with the controls)
    findHelp();              // the manual that ships with the program
    createConnection();
    readConfiguration();  // the configuration file, in its order
    if (terminate_) return;
    connectFirst();  // the first connection, or the settings question
    finishStartup();
}

void TForm1::takeServices() {
    // What the caller did not give, the window makes itself.
    keyboard_ = services_.keyboard;
    if (!keyboard_) {
        ownKeyboard_ = std::make_unique<QtKeyboard>(this);
        keyboard_ = ownKeyboard_.get();
    }
    codePage_ = services_.codePage;
    if (!codePage_) {
        ownCodePage_ = std::make_unique<IconvCodePage>();
        codePage_ = ownCodePage_.get();
    }
    clock_ = services_.clock;
    if (!clock_) {
        ownClock_ = std::make_unique<SystemClock>();
        clock_ = ownClock_.get();
    }
    if (!services_.sockets || !services_.ipcSockets) ownSockets_ = std::make_unique<QtAsyncSocketFactory>();
    if (!services_.timers) ownTimers_ = std::make_unique<QtTimerFactory>();
    if (!services_.frameTimers) ownFrameTimers_ = std::make_unique<QtTimerFactory>(true);
    baseFolder_ = services_.baseFolder.empty() ? korvidBaseFolder() : services_.baseFolder;
    instanceLock_ = services_.instanceLock;
    if (!instanceLock_) {
        ownInstanceLock_ = std::make_unique<FileInstanceLock>(baseFolder_ + "/run");
        instanceLock_ = ownInstanceLock_.get();
    }
    clipboard_ = services_.clipboard;
    if (!clipboard_) {
        ownClipboard_ = std::make_unique<QtClipboard>(codePage_);
        clipboard_ = ownClipboard_.get();
    }
    shell_ = std::make_unique<QtShell>();
    painter_ = std::make_unique<TScreenCanvasPainter>();
}

void TForm1::buildWindow() {
    setWindowTitle(QStringLiteral("Korvid VX+"));
    installAccessibleObjects();
    // The operator may resize and maximise the window: the font follows.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    frame_ = new TTerminalFrame(this);
    terminal_ = new TTerminalArea(frame_, codePage_,
                                  services_.frameTimers ? *services_.frameTimers : *ownFrameTimers_);
    frame_->setPage(terminal_);
    frame_->resized = [this](QSize room) { roomChanged(room); };
    connectTerminal();
    fit_.madeSmaller = [this](int pointSize) {
        // Shown after what start-up or the host's command shows itself.
        const std::string text = loadStr(11105) + std::to_string(pointSize) + loadStr(11106);
        fitNotice_ = text;
        fitNoticeSize_ = pointSize;
        QTimer::singleShot(0, this, [this, text] { showStatus(text); });
    };
    setCentralWidget(frame_);
    keyinEdit_ = new TKeyinEdit(terminal_, codePage_);
    keyinEdit_->windowKey = [this](QKeyEvent* event) { return windowKeyPressed(event); };
    keyinEdit_->onHidden = [this] {
        if (status_) status_->fieldEnded();
    };
    keyinEdit_->middleClicked = [this] { pasteSelection(); };
    watchTerminalForAccessibility(terminal_, keyinEdit_);
    terminal_->setFocus();
    buildMenus();
    TStatusAreaHooks hooks;
    hooks.text = [this](int id) { return loadStr(id); };
    hooks.toQt = [this](const std::string& text) { return qs(text); };
    hooks.trace = [this](int level, const std::string& line) {
        if (globals_) globals_->logger().TraceTLn(level, line);
    };
    status_ = std::make_unique<TStatusArea>(*statusBar(), *terminal_, *keyinEdit_, std::move(hooks));
    Timer1 = new QTimer(this);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TForm1::followActivation() {
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            FormActivate();
        else
            FormDeactivate();
    });
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(0, 255, 255));
    QToolTip::setPalette(tips);
}

void TForm1::createGlobals() {
    globals_ = std::make_unique<TGlobals>(this, this);
    globals_->logger().setClock(clock_);
    globals_->codePage = codePage_;
    globals_->iniPath = baseFolder_ + "/Korvid.ini";
    // Every reader of Korvid.ini in this program reads the machine-wide
    // defaults under it.
    IniFile::setDefaults(globals_->iniPath,
                         inikey::withLists(services_.defaultsFiles.value_or(korvidDefaultsFiles())));
    globals_->loggingRequested = false;
    globals_->capsLockOn = keyboard_->capsLockOn();
    globals_->keyboardCapsLock = globals_->capsLockOn;
}

void TForm1::useDoubleByteInput() {
    int oem = codePage_->oemCodePage();
    globals_->oemCodePage = oem;
    if (isDoubleByteCodePage(oem)) globals_->doubleByteInput = true;
}

void TForm1::writeTraceBanner() {
    TLogger& log = globals_->logger();
    const int oem = globals_->oemCodePage;
    if (globals_->loggingRequested) {
        log.Open("VX32.log");
        log.settraceLevel(2);
        bool ok = log.wants(0);
        log.AddLn("Tarragon Plus 32 bit ");
        log.AddLn(clock_->localTimeText(true));
        log.AddLn(getVersion());
        log.AddLn("keyboard codepage = " + std::to_string(oem));
        if (!ok) box(loadStr(3002), loadStr(3001), BoxIcon::Error);
    }
}

void TForm1::findHelp() {
    TLogger& log = globals_->logger();
    for (const auto& folder : language_.folders()) {
        QString path = QString::fromStdString(folder) + "/docs/index.html";
        if (QFileInfo::exists(path)) {
            helpPath_ = QFileInfo(path).absoluteFilePath().toStdString();
            break;
        }
    }
    if (helpPath_.empty()) log.AddLn("Unable to load htmlhelp ocx - help not available");
}

void TForm1::createConnection() {
    TLogger& log = globals_->logger();
    connection_ = std::make_unique<TConnection>(TConnectionPorts{*this, *this, *this, *this, this}, &log,
                                                services_.sockets ? *services_.sockets : *ownSockets_,
                                                services_.timers ? *services_.timers : *ownTimers_);
    // Every connect, the automatic reconnect's included, starts the engine
    // clean: no field, aux write or command of the last host carries over.
    connection_->onNewSession = [this] {
        if (protocol_) protocol_->newSession();
    };
    createBanner();
}

void TForm1::createBanner() {
    banner_ = new TOutageBanner(terminal_, services_.timers ? *services_.timers : *ownTimers_, *clock_,
                                [this](int id) { return qs(loadStr(id)); });
    connection_->onSessionLost = [this](const std::string& why, int retryMs) {
        banner_->lost(qs(connection_->host()), qs(why), retryMs);
        terminal_->setCaretHeld(true);
        showCaption();
    };
    connection_->onSessionOpened = [this] {
        banner_->opened();
        showCaption();
    };
}

void TForm1::connectFirst() {
    if (firstStart_) {
        openSettings(true);
    } else if (connection_->autoconnect) {
        connection_->connect(host_, port_);
        protocol_->resetKeyin();
    } else {
        showSettings();
    }
}

void TForm1::finishStartup() {
    setMenuCaptions();
    protocol_->setConnection(connection_.get());
    globals_->connection = connection_.get();
    globals_->numLockOn = keyboard_->numLockOn();
    globals_->setNumIndicator(globals_->numLockOn);
    globals_->setCapsIndicator(keyboard_->capsLockOn());
    active_ = true;
    if (keyboard_->installHooks() == -1) box(loadStr(3006), loadStr(3001), BoxIcon::Information);
}

void TForm1::connectTerminal() {
    TTerminalScreen screen;
    screen.paint = [this](const TPaintMessage& message) { paintTerminal(message); };
    screen.page = [this] {
        if (!globals_) return TTerminalPage{};
        return TTerminalPage{globals_->rows, globals_->columns, globals_->cellWidth, globals_->cellHeight};
    };
    screen.wordAt = [this](int row, int column, int& first, int& last) {
        const TEScreen* vx = eScreen();
        return vx && vx->wordAt(row, column, first, last);
    };
    screen.hostDataArrived = [this] { return hostDataArrived_; };
    screen.trace = [this](int level, const std::string& line) {
        if (globals_) globals_->logger().TraceTLn(level, line);
    };
    screen.rowText = [this](int row) {
        const TEScreen* vx = eScreen();
        if (!vx || !globals_) return std::string();
        std::string line = vx->screenText(row, 0, row, globals_->columns - 1);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    };
    screen.cursor = [this](int& row, int& column) {
        const TEScreen* vx = eScreen();
        if (!vx) return false;
        vx->getCursor(column, row);
        return true;
    };
    terminal_->setScreen(std::move(screen));
    connect(terminal_, &TTerminalArea::keyPressed, this, &TForm1::keyPressed);
    connect(terminal_, &TTerminalArea::keyReleased, this, &TForm1::keyReleased);
    connect(terminal_, &TTerminalArea::textTyped, this, &TForm1::typed);
    connect(terminal_, &TTerminalArea::pasteRequested, this, &TForm1::pasteSelection);
    connect(terminal_, &TTerminalArea::selectionMade, this, &TForm1::publishSelection);
}

TForm1::~TForm1() {
    // Uninstall the hook, then the engine, the connection and the globals.
    keyboard_->uninstallHooks();
    Timer1->stop();
    protocol_.reset();
    connection_.reset();
    globals_.reset();
}

void TForm1::readConfiguration() {
    const std::string& path = globals_->iniPath;
    // A file that is there but cannot be read (a folder, a named pipe, no
    // rights) ends start-up; it is looked at, never opened unless it is a
    // regular file, so nothing here waits.
    std::string probe;
    if (readSharedFile(path, probe) == SharedRead::Failed) {
        box(loadStr(3003) + settingsFileText(), loadStr(3001), BoxIcon::Error);
        terminate_ = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    IniFile ini(path);

    readLocale(ini);
    // After the language, so that the message is in the operator's.
    if (!reportBaseFolder()) return;
    readConnectionOptions(ini);
    readScreenFont(ini);
    // Cell size for the screen size of a new engine, 25 by 80.
    setScreenFont(screenFont_);
    readTraceLevel(ini);
    traceDefaults(ini);
    createEngine(ini);
    takeInstanceNumber(ini);
    if (terminate_) return;
    // Protocol modes.
    globals_->lmrIsDefaultProtocol = ini.read(inikey::lmrIsDefaultProtocol);
}

bool TForm1::reportBaseFolder() {
    // run/ matters only to the instance locks of this window's own.
    const BaseFolderCheck check = checkBaseFolder(baseFolder_, services_.instanceLock == nullptr);
    if (check.allWritable()) return true;
    std::string notWritable;
    for (const auto& [ok, name] : {std::pair{check.run, "run/"}, std::pair{check.print, "print/"},
                                   std::pair{check.settings, "Korvid.ini"}})
        if (!ok) notWritable += (notWritable.empty() ? "" : ", ") + std::string(name);
    std::string text = loadStr(3060) + baseFolder_ + "\r\n" + loadStr(3061) + notWritable + "\r\n";
    if (!check.run) {
        text += loadStr(3062);
    } else {
        text += loadStr(3063);
        if (!check.print) text += "\r\n- " + loadStr(3064);
        if (!check.settings) text += "\r\n- " + loadStr(3065);
    }
    text += "\r\n" + loadStr(3066);
    // Also where no window is seen: the trace and the standard error.
    const std::string lines = crlfToLf(text);
    for (size_t at = 0; at < lines.size();) {
        const size_t end = std::min(lines.find('\n', at), lines.size());
        globals_->logger().AddLn(lines.substr(at, end - at));
        at = end + 1;
    }
    std::fprintf(stderr, "Korvid: %s\n", lines.c_str());
    box(text, loadStr(3001), check.run ? BoxIcon::Warning : BoxIcon::Error);
    if (check.run) return true;
    terminate_ = true;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return false;
}

void TForm1::traceDefaults(const IniFile& ini) {
    TLogger& log = globals_->logger();
    const std::vector<std::string> found = ini.defaultsFound();
    for (const std::string& file : found) log.AddLn("Machine-wide defaults read from " + file);
    if (!found.empty()) return;
    std::string looked;
    for (const std::string& file : ini.defaults().files) looked += (looked.empty() ? "" : ", ") + file;
    log.AddLn("No machine-wide defaults" + (looked.empty() ? std::string() : " in " + looked));
}

void TForm1::readLocale(const IniFile& ini) {
    // The locale and its language file.
    TLogger& log = globals_->logger();
    std::string locale = ini.read(inikey::defaultLocale);
    language_.setDefaultLocale(locale);
    language_.setLocale(locale);
    language_.use(language_.load(locale));
    if (!language_.loaded()) log.AddLn("Opening the resource file failed on startup.");
}

void TForm1::readConnectionOptions(const IniFile& ini) {
    // Connection options, then host and port unless the command line gave them.
    connection_->autoconnect = ini.read(inikey::autoconnect);
    connection_->reconnect = ini.read(inikey::reconnect);
    int hostnum = ini.read(inikey::hostnum);
    // Neither the command line nor the host list names a host: the
    // operator is asked for one instead of trying a default.
    firstStart_ = host_.empty() && ini.read(inikey::hostCount) == 0 &&
                  !ini.contains(inikey::hostname.at(hostnum));
    if (host_.empty()) {
        host_ = ini.read(inikey::hostname.at(hostnum));
        secure_ = ini.read(inikey::hosttls.at(hostnum));
        port_ = ini.read(
            inikey::hostport.at(hostnum).withDefault(secure_ ? TConnection::DefaultSecurePort : "23"));
    }
    connection_->setHost(host_, port_);
    connection_->secure = secure_;
    connection_->caFile = ini.read(inikey::tlsCafile);
}

void TForm1::readScreenFont(const IniFile& ini) {
    screenFont_.color = static_cast<uint32_t>(ini.read(inikey::fontcolor));
    screenFont_.face = ini.read(inikey::font);
    screenFont_.pointSize = ini.read(inikey::fontsize);
    screenFont_.bold = ini.read(inikey::fontbold);
    screenFont_.charset = ini.read(inikey::fontcharset);
}

void TForm1::readTraceLevel(const IniFile& ini) {
    TLogger& log = globals_->logger();
    log.settraceLevel(ini.read(inikey::tracelevel));
    log.AddLn("TraceLevel = " + std::to_string(log.gettraceLevel()));
}

void TForm1::createEngine(const IniFile& ini) {
    const std::string& path = globals_->iniPath;
    if (ini.read(inikey::protocol) == 2) {
        protocol_ = std::make_unique<TVT100>(*globals_);
        showStatus("VT100 Protocol loaded");
    } else {
        // The aux ports read Korvid.ini and spool into print/ of the same
        // base folder as the rest of the program.
        TAuxFiles auxFiles;
        auxFiles.baseFolder = baseFolder_;
        const TDIVuzePorts ports{.texts = this,
                                 .messages = this,
                                 .keys = this,
                                 .window = this,
                                 .protocolConfig = this,
                                 .language = this,
                                 .tasks = this,
                                 .consent = programConsent()};
        auto engine = std::make_unique<TDIVuze>(
            ports, *globals_, auxFiles, services_.ipcSockets ? services_.ipcSockets : ownSockets_.get());
        engine->setShell(services_.shell ? services_.shell : shell_.get());
        // The smart keyin fields are edited in the box over the terminal.
        TKeyin& keyin = engine->keyin();
        keyin.setBox(keyinEdit_);
        keyin.setTimerFactory(services_.timers ? services_.timers : ownTimers_.get());
        // A request cut in two on the way waits briefly for its rest.
        if (TIPC* ipc = engine->ipc())
            ipc->setTimerFactory(services_.timers ? services_.timers : ownTimers_.get());
        keyin.setClock(clock_);
        if (!services_.printService && !printService_) {
            printService_ = std::make_unique<QtPrintService>(this, codePage_);
            const std::string iniPath = path;
            printService_->previewer = [this, iniPath](const std::string& fileName, QWidget* owner) {
                TPreform preview(owner ? owner : this, codePage_);
                preview.load(fileName, iniPath);
                // Cancel (or the close box) prints nothing.
                return preview.exec() == QDialog::Accepted ? PreviewAnswer::Print : PreviewAnswer::Cancel;
            };
        }
        if (!services_.serialPort && !serialPort_) serialPort_ = std::make_unique<QtSerialPort>();
        engine->setAuxServices(services_.printService ? services_.printService : printService_.get(),
                               services_.serialPort ? services_.serialPort : serialPort_.get());
        protocol_ = std::move(engine);
        showStatus("VX+ Protocol loaded");
    }
    protocol_->startAutoLogin(autoLoginScript_);
    protocol_->beep = [this] { keyboard_->beep(); };
    protocol_->setOwnerWindow(terminal_);
    protocol_->displayScreen().setPainter(painter_.get());
    protocol_->displayScreen().setClipboard(clipboard_);
}

ProgramConsent* TForm1::programConsent() {
    if (!consent_)
        consent_ = new TProgramConsentDialog(
            this, [this](int id) { return qs(loadStr(id)); },
            [this](const std::string& text) { return qs(text); });
    return consent_;
}

void TForm1::takeInstanceNumber(IniFile& ini) {
    instanceLimit_ = ini.read(inikey::instancelimit);
    countInstance();
    if (terminate_) return;
    ini.write(inikey::instancecount, globals_->instanceNumber);
    if (globals_->instanceNumber > 1) setCaption("Korvid VX+");
}

void TForm1::countInstance() {
    int n = 1;
    for (;;) {
        int error = 0;
        auto result = instanceLock_->acquire("Korvid32_" + std::to_string(n), &error);
        if (result == InstanceLock::Result::Failed) {
            globals_->logger().AddLn("Unable to create the instance lock Korvid32_" + std::to_string(n) +
                                     ", error " + std::to_string(error));
            box(loadStr(3018), loadStr(3001), BoxIcon::Error);
            terminate_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        if (result == InstanceLock::Result::Acquired) break;
        ++n;
        if (n > instanceLimit_) break;
    }
    if (n > instanceLimit_) postMessage(WM_INSTANCELIMIT);
    globals_->instanceNumber = n;
}

void TForm1::processCommandLine(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        std::string a = argument.toLocal8Bit().toStdString();
        if (a.size() < 2) continue;
        char sw = static_cast<char>(std::tolower(static_cast<unsigned char>(a[1])));
        std::string value = a.substr(2);
        switch (sw) {
        case 'c': {
            // -ctls://host[:port]: telnet inside TLS, port 992 unless given.
            static const std::string kTlsScheme = "tls://";
            const bool secure = value.size() >= kTlsScheme.size() &&
                                std::equal(kTlsScheme.begin(), kTlsScheme.end(), value.begin(),
                                           [](char want, char got) {
                                               return want == std::tolower(static_cast<unsigned char>(got));
                                           });
            if (secure) value = value.substr(kTlsScheme.size());
            std::size_t colon = value.find(':');
            std::string host = value.substr(0, colon);
            if (host.empty()) break;  // the configuration file gives host and port
            host_ = host;
            secure_ = secure;
            port_ = colon == std::string::npos ? (secure ? TConnection::DefaultSecurePort : "23")
                                               : value.substr(colon + 1);
            break;
        }
        case 'l':
            globals_->loggingRequested = true;
            globals_->logger().traceOn(true);
            break;
        case 'x':
            autoLoginScript_ = value;  // the engine runs it once it exists
            break;
        default: break;
        }
    }
}

std::string TForm1::getVersion() const { return std::string("Version: ") + KORVID_VERSION; }

// ---------------------------------------------------------------------------
// Texts

TLanguage::Hooks TForm1::languageHooks() {
    TLanguage::Hooks hooks;
    hooks.folders = services_.languageFolders;
    hooks.globals = [this] { return globals_.get(); };
    hooks.errorBox = [this](const std::string& text, const std::string& caption) {
        box(text, caption, BoxIcon::Error);
    };
    return hooks;
}

std::string TForm1::loadStr(int id) { return language_.text(id); }

bool TForm1::reloadLanguage(const std::string& locale) {
    if (!language_.reload(locale, *globals_)) return false;
    setMenuCaptions();
    if (connection_) connection_->refreshTexts();
    return true;
}

std::string TForm1::currentLocale() const { return language_.locale(); }

void TForm1::useDefaultLocale() { language_.setLocale(language_.defaultLocale()); }

const std::string& TForm1::languageFile() const { return language_.file(); }

std::string TForm1::settingsFileText() {
    return "\r\n" + loadStr(11100) + (globals_ ? globals_->iniPath : baseFolder_ + "/Korvid.ini");
}

QString TForm1::qs(const std::string& text) const {
    return QString::fromStdString(codePage_->toUtf8(codePage_->ansiCodePage(), text));
}

std::string TForm1::ansi(const QString& text) const {
    return codePage_->fromUtf8(codePage_->ansiCodePage(), text.toUtf8().toStdString());
}

BoxResult TForm1::box(const std::string& text, const std::string& caption, BoxIcon icon, bool yesNo,
                      QWidget* owner) {
    if (services_.messageBox) return services_.messageBox(text, caption, icon, yesNo);
    QMessageBox::Icon qicon = icon == BoxIcon::Error      ? QMessageBox::Critical
                              : icon == BoxIcon::Warning  ? QMessageBox::Warning
                              : icon == BoxIcon::Question ? QMessageBox::Question
                                                          : QMessageBox::Information;
    QMessageBox mb(qicon, qs(caption), qs(crlfToLf(text)),
                   yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                   owner ? owner : (isVisible() ? this : nullptr));
    int r = mb.exec();
    if (!yesNo) return BoxResult::Ok;
    return r == QMessageBox::Yes ? BoxResult::Yes : BoxResult::No;
}

// ---------------------------------------------------------------------------
// Menus, status bar, window

void TForm1::buildMenus() {
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    Connect1 = File1->addAction(QStringLiteral("&Connect"), this, [this] { Connect1Click(); });
    PrintScreen1 = File1->addAction(QStringLiteral("Print &Screen..."), this,
                                    [this] { PrintScreen1Click(); });
    PrintBlackOnWhite1 = File1->addAction(QStringLiteral("Print Screen in &Black on White"));
    PrintBlackOnWhite1->setCheckable(true);
    connect(PrintBlackOnWhite1, &QAction::toggled, this, [this](bool on) {
        if (globals_) IniFile(globals_->iniPath).write(inikey::printscreenblackonwhite, on);
    });
    connect(File1, &QMenu::aboutToShow, this, [this] {
        const QSignalBlocker quiet(PrintBlackOnWhite1);
        if (globals_)
            PrintBlackOnWhite1->setChecked(IniFile(globals_->iniPath).read(inikey::printscreenblackonwhite));
    });
    N1 = File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("E&xit"), this, [this] {
        if (closeConfirmed()) Exit1Click();
    });
    Edit1 = menuBar()->addMenu(QStringLiteral("&Edit"));
    Config1 = Edit1->addAction(QStringLiteral("&Config"), this, [this] { showSettings(); });
    ProtocolConfig1 = Edit1->addAction(QStringLiteral("&Protocol Config"), this,
                                       [this] { ProtocolConfig1Click(); });
    N2 = Edit1->addSeparator();
    CopyScreentoClipboard1 = Edit1->addAction(QStringLiteral("Copy &Screen to Clipboard"), this,
                                              [this] { CopyScreentoClipboard1Click(); });
    // Ctrl+C alone is a key the host receives; with Shift it is the copy.
    CopyScreentoClipboard1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // Every item of a menu has a letter of its own: P is Protocol Config's.
    Paste1 = Edit1->addAction(QStringLiteral("P&aste"), this, [this] { Paste1Click(); });
    Paste1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    // View: the font's size and full screen, for this session. The
    // shortcuts are Ctrl+Shift ones, as copy and paste are: the function
    // keys (F11 among them) and Ctrl with a letter are the host's.
    View1 = menuBar()->addMenu(QStringLiteral("&View"));
    ZoomIn1 = View1->addAction(QStringLiteral("Zoom &In"), this, [this] { zoomFont(+1); });
    ZoomIn1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus));
    ZoomOut1 = View1->addAction(QStringLiteral("Zoom &Out"), this, [this] { zoomFont(-1); });
    ZoomOut1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus));
    ActualSize1 = View1->addAction(QStringLiteral("&Actual Size"), this, [this] { zoomFont(0); });
    ActualSize1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0));
    View1->addSeparator();
    FullScreen1 = View1->addAction(QStringLiteral("&Full Screen"), this, [this] { toggleFullScreen(); });
    FullScreen1->setCheckable(true);
    FullScreen1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    About1 = Help1->addAction(QStringLiteral("&About"), this, [this] { About1Click(); });
    Contents1 = Help1->addAction(QStringLiteral("C&ontents"), this, [this] { Contents1Click(); });
}

QString TForm1::panelText(int panel) const { return status_->panelText(panel); }

QString TForm1::panelToolTip(int panel) const { return status_->panelToolTip(panel); }

QString TForm1::statusText() const { return status_->statusText(); }

QString TForm1::statusShownText() const { return status_->statusShownText(); }

QString TForm1::statusToolTip() const { return status_->statusToolTip(); }

bool TForm1::statusIsError() const { return status_->statusIsError(); }

QLabel* TForm1::fieldBalloon() const { return status_->fieldBalloon(); }

void TForm1::setMenuCaptions() {
    File1->setTitle(qs(loadStr(11011)));
    bool connected = connection_ && (connection_->isConnected() || connection_->isReconnecting());
    Connect1->setText(qs(loadStr(connected ? 11004 : 11012)));
    Exit1->setText(qs(loadStr(11014)));
    PrintScreen1->setText(qs(loadStr(11341)));
    PrintBlackOnWhite1->setText(qs(loadStr(11342)));
    Edit1->setTitle(qs(loadStr(11015)));
    Config1->setText(qs(loadStr(11016)));
    ProtocolConfig1->setText(qs(loadStr(11017)));
    CopyScreentoClipboard1->setText(qs(loadStr(11018)));
    Paste1->setText(qs(loadStr(11101)));
    View1->setTitle(qs(loadStr(11150)));
    ZoomIn1->setText(qs(loadStr(11151)));
    ZoomOut1->setText(qs(loadStr(11152)));
    ActualSize1->setText(qs(loadStr(11153)));
    FullScreen1->setText(qs(loadStr(11154)));
    Help1->setTitle(qs(loadStr(11019)));
    About1->setText(qs(loadStr(11020)));
    Contents1->setText(qs(loadStr(11021)));
    status_->setCaptions();
    terminal_->setAccessibleName(qs(loadStr(11320)));
}

void TForm1::setScreenFont(const CanvasFont& font) {
    screenFont_ = font;
    // A configured face that is not installed gives way to a fixed-pitch
    // one; the trace says which.
    const ScreenFace face = QtCanvas::faceFor(font);
    if (face.fallback())
        globals_->logger().TraceLnF(
            2, "TForm1::setScreenFont %s",
            describeScreenFace(QString::fromStdString(font.face), face).toUtf8().constData());
    globals_->screenCodePage = codePageOfCharset(screenFont_.charset, codePage_->ansiCodePage());
    resizeClient();
}

void TForm1::zoomFont(int step) {
    // From what the operator sees: a font made smaller to fit the screen
    // zooms out from its drawn size, not from the one it could not have.
    if (step == 0)
        fit_.zoom(0, screenFont_.pointSize);
    else
        fit_.zoomTo(drawnFont_.pointSize + step, screenFont_.pointSize);
    resizeClient();
    if (!fitNotice_.empty() && drawnFont_.pointSize != fitNoticeSize_ && status_ &&
        status_->statusText() == qs(fitNotice_))
        status_->showMessage(std::string(), false);
}

void TForm1::toggleFullScreen() {
    // Keeps the maximised state under it, for when full screen ends.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && FullScreen1) FullScreen1->setChecked(isFullScreen());
}

bool TForm1::sizedByOperator() const { return isMaximized() || isFullScreen(); }

void TForm1::resizeClient() {
    // A new geometry or cell size leaves the selection's cells meaningless.
    terminal_->clearSelection();
    CanvasFont font = fit_.fit(screenFont_, globals_->rows, globals_->columns);
    if (sizedByOperator()) {
        // The window keeps its size: the page at most fills it.
        const CanvasFont largest = fit_.fill(screenFont_, globals_->rows, globals_->columns, frame_->size());
        font.pointSize = std::min(font.pointSize, largest.pointSize);
        useDrawnFont(font);
        // The window it had before is laid out for another page or font:
        // back to it, it is a room like any other.
        naturalRoom_ = QSize();
        return;
    }
    useDrawnFont(font);
    naturalRoom_ = terminal_->size();
    naturalFont_ = font;
    naturalWanted_ = fit_.wantedSize(screenFont_.pointSize);
    frame_->setNaturalSize(naturalRoom_);
    // The smallest window still shows every cell, in the smallest font.
    CanvasFont smallest = screenFont_;
    smallest.pointSize = MinFontSize;
    const QFontMetrics least(QtCanvas::qfontFor(smallest));
    frame_->setMinimumSize(globals_->columns * least.horizontalAdvance(QLatin1Char('W')),
                           globals_->rows * least.height());
    if (layout()) layout()->activate();
    resize(sizeHint());
    fit_.keepOnScreen();
}

void TForm1::roomChanged(QSize room) {
    // Nothing to fit before the window has first been laid out.
    if (!globals_ || naturalWanted_ == 0 || room.isEmpty()) return;
    CanvasFont font;
    if (room == naturalRoom_ && !sizedByOperator()) {
        // The room the window laid itself out for (its own resize, or the
        // window back from maximised): the font and the zoom of that layout.
        font = naturalFont_;
        fit_.zoomTo(naturalWanted_, screenFont_.pointSize);
    } else {
        // The operator's room: the largest font whose cells fit it becomes
        // the session's size, as a zoom would.
        font = fit_.fill(screenFont_, globals_->rows, globals_->columns, room);
        fit_.zoomTo(font.pointSize, screenFont_.pointSize);
    }
    if (font.pointSize != drawnFont_.pointSize || font.face != drawnFont_.face ||
        font.bold != drawnFont_.bold)
        useDrawnFont(font);
}

void TForm1::useDrawnFont(const CanvasFont& font) {
    const int oldWidth = cellWidth_, oldHeight = cellHeight_;
    drawnFont_ = font;
    terminal_->setScreenFont(drawnFont_);  // the caret moves with its cell
    globals_->terminalFont = drawnFont_;
    TCellSize cell = terminal_->textExtentW();
    cellWidth_ = cell.width > 0 ? cell.width : 8;
    cellHeight_ = cell.height > 0 ? cell.height : 16;
    globals_->cellWidth = cellWidth_;
    globals_->cellHeight = cellHeight_;
    terminal_->setFixedSize(globals_->columns * cellWidth_, globals_->rows * cellHeight_);
    frame_->placePage();
    // An open field's box stands on its cells in the new size.
    if (keyinEdit_ && !keyinEdit_->isHidden()) {
        keyinEdit_->followCells(drawnFont_, QSize(oldWidth, oldHeight), QSize(cellWidth_, cellHeight_));
        status_->followField();
    }
    terminal_->update();
}

void TForm1::showStatus(const std::string& text) {
    if (globals_) {
        globals_->logger().AddLn(text);
        globals_->showInfoMessage(text);
    } else {
        showMessage(text, false);
    }
}

void TForm1::showError(const std::string& text) {
    windowError_ = true;
    if (globals_) {
        globals_->logger().AddLn(text);
        globals_->showErrorMessage(text);
    } else {
        showMessage(text, true);
    }
    windowError_ = false;
}

void TForm1::showMessage(const std::string& text, bool error) {
    status_->showMessage(text, error, windowError_);
}

void TForm1::setPanelText(int panel, const std::string& text) { status_->setPanelText(panel, text); }

void TForm1::setCaption(const std::string& text) {
    caption_ = text;
    showCaption();
}

void TForm1::showCaption() {
    // With more than one Korvid running, the caption says which this is.
    std::string caption = caption_;
    if (globals_ && globals_->instanceNumber > 1) {
        while (!caption.empty() && caption.back() == ' ') caption.pop_back();
        caption += " (" + loadStr(11107) + std::to_string(globals_->instanceNumber) + ")";
    }
    // While the host is away, the caption ends with what the session does.
    if (banner_ && banner_->active() && connection_ && !connection_->isConnected()) {
        while (!caption.empty() && caption.back() == ' ') caption.pop_back();
        caption += loadStr(connection_->isReconnecting() ? 11306 : 11305);
    }
    setWindowTitle(qs(caption));
}

QPoint TForm1::firstPosition(const QRect& area) const {
    return fit_.firstPosition(area, globals_ ? globals_->instanceNumber : 1);
}

void TForm1::setApplicationTitle(const std::string& text) {
    appTitle_ = text;
    setWindowIconText(qs(text));
}

void TForm1::setConnectCaption(const std::string& text) { Connect1->setText(qs(text)); }

void TForm1::minimizeWindow() { showMinimized(); }
void TForm1::restoreWindow() { showNormal(); }
void TForm1::bringToFront() {
    show();
    raise();
    activateWindow();
}
void TForm1::hideWindow() { hide(); }

bool TForm1::controlHasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus != terminal_ && isAncestorOf(focus);
}

// ---------------------------------------------------------------------------
// Shutdown

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing does what File > Exit does, after the same question.
    if (!exited_) {
        if (!closeConfirmed()) {
            event->ignore();
            return;
        }
        Exit1Click();
    }
    event->accept();
}

bool TForm1::closeConfirmed() {
    // A second request while the question is open waits for its answer.
    if (closeAsking_) return false;
    if (exited_ || !connection_ || !connection_->isConnected()) return true;
    const std::string& iniPath = globals_->iniPath;
    if (!IniFile(iniPath).read(inikey::confirmclose)) return true;
    const std::string text = loadStr(11391) + connection_->host() + loadStr(11392);
    bool doNotAsk = false;
    BoxResult answer = BoxResult::No;
    closeAsking_ = true;
    if (services_.closeQuestion) {
        answer = services_.closeQuestion(text, doNotAsk);
    } else {
        QMessageBox question(QMessageBox::Question, QStringLiteral("Korvid"), qs(text),
                             QMessageBox::Yes | QMessageBox::No, this);
        auto* check = new QCheckBox(qs(loadStr(11393)), &question);
        question.setCheckBox(check);
        answer = question.exec() == QMessageBox::Yes ? BoxResult::Yes : BoxResult::No;
        doNotAsk = check->isChecked();
    }
    closeAsking_ = false;
    // The session may have ended while the question was open; the answer
    // stands all the same. Only a Yes keeps "Do not ask again": the
    // operator who backs out has not settled how closing should go.
    if (answer != BoxResult::Yes) return false;
    if (doNotAsk) IniFile(iniPath).write(inikey::confirmclose, false);
    return true;
}

void TForm1::Exit1Click() {
    if (exited_) return;
    exited_ = true;
    if (keyboard_->capsLockOn()) keyboard_->toggleCapsLock();
    globals_->capsLockOn = false;
    QThread::msleep(20);  // the help windows close
    std::string closing = loadStr(11007);
    helpPath_.clear();
    language_.close();  // no texts are looked for any more
    QThread::msleep(20);
    if (connection_) connection_->close();
    showStatus(closing);
    globals_->logger().Close();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
