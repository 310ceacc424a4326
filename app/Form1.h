// TForm1: the emulator's main window. Its construction assembles the whole
// session in a fixed order (globals and logger, command line, trace banner,
// status bar, help, connection, configuration file, engine, instance
// number, first connection); it carries the menus, the status bar (a
// TStatusArea) and the terminal area, takes the operator's keys to the
// engine and the host, keeps the Caps Lock light in step with what the
// host wants, and handles the messages the engines and the connection post
// to it.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Language.h"
#include "app/WindowFit.h"
#include "platform/Canvas.h"
#include "platform/CertificateTrust.h"
#include "platform/DataArrival.h"
#include "platform/KeyPosting.h"
#include "platform/LanguageLoader.h"
#include "platform/ProtocolConfigDialog.h"
#include "platform/StatusDisplay.h"
#include "platform/TaskPoster.h"
#include "platform/Texts.h"
#include "platform/WindowControl.h"
#include "platform/WindowMessages.h"

class AsyncSocketFactory;
class Clipboard;
class Clock;
class CodePage;
class IniFile;
class InstanceLock;
class PrintService;
class ProgramConsent;
class QtPrintService;
class QtSerialPort;
class SerialPort;
class Keyboard;
class QAction;
class QDialog;
class QKeyEvent;
class QLabel;
class QMenu;
class QTimer;
class Shell;
class TConnection;
class TCustomProtocol;
class TEScreen;
class TGlobals;
class TScreenCanvasPainter;
class TKeyinEdit;
class TOutageBanner;
class TProgramConsentDialog;
class TStatusArea;
class TTerminalArea;
class TTerminalFrame;
class TimerFactory;
struct TPaintMessage;
struct TShiftState;

enum class BoxIcon { Error, Information, Warning, Question };
enum class BoxResult { Ok, Yes, No };

// What the window uses of the system. Every member may be left empty; the
// window then makes the real one. Tests put fakes in.
struct TForm1Services {
    Keyboard* keyboard = nullptr;
    CodePage* codePage = nullptr;
    Clipboard* clipboard = nullptr;  // the clipboard and the selection
    AsyncSocketFactory* sockets = nullptr;
    // The IPC link's sockets (listening, and the connected program's).
    AsyncSocketFactory* ipcSockets = nullptr;
    TimerFactory* timers = nullptr;
    // The terminal area's display frames; null: precise system timers.
    TimerFactory* frameTimers = nullptr;
    InstanceLock* instanceLock = nullptr;
    Shell* shell = nullptr;                // starts programs for the host
    Clock* clock = nullptr;                // ticks and the local time (trace log, keyin timers)
    PrintService* printService = nullptr;  // the aux ports' printers; null: the system's
    SerialPort* serialPort = nullptr;      // the aux ports' serial device; null: the system's
    // A message box; yesNo asks Yes or No, otherwise it has an OK button.
    std::function<BoxResult(const std::string& text, const std::string& caption, BoxIcon icon, bool yesNo)>
        messageBox;
    // Opens the help manual (a file URL) and says whether a browser took
    // it; empty: the desktop's browser.
    std::function<bool(const std::string& url)> openHelp;
    // Folders searched for the language files; empty: beside the program,
    // then <prefix>/share/korvid.
    std::vector<std::string> languageFolders;
    // The base folder (Korvid.ini, run/, print/); empty: the standard one.
    std::string baseFolder;
    // The machine-wide defaults files under Korvid.ini, earlier ones
    // winning; none given: the machine's (korvidDefaultsFiles).
    std::optional<std::vector<std::string>> defaultsFiles;
    // The settings dialog's font chooser; empty: the toolkit's font dialog.
    std::function<bool(CanvasFont& font)> chooseFont;
    // The screen's area available to windows; empty: the window's screen's.
    std::function<QRect()> availableArea;
    // Runs the settings dialog the window opens by itself at a first start
    // (no host configured) and returns its result; empty: modal.
    std::function<int(QDialog& dialog)> runFirstSettings;
    // The question before closing a live session: Yes or No, and whether
    // the operator ticked "Do not ask again"; empty: a message box.
    std::function<BoxResult(const std::string& text, bool& doNotAskAgain)> closeQuestion;
};

class TForm1 : public QMainWindow,
               public Texts,
               public StatusDisplay,
               public WindowMessages,
               public DataArrival,
               public KeyPosting,
               public WindowControl,
               public ProtocolConfigDialog,
               public LanguageLoader,
               public TaskPoster,
               public CertificateTrust {
    Q_OBJECT
public:
    explicit TForm1(const QStringList& arguments, TForm1Services services = {});
    ~TForm1() override;

    // True when start-up failed and the program must end without running.
    bool terminateRequested() const { return terminate_; }
    bool exitRequested() const { return exited_; }
    // The program's exit status: 1 when start-up ended it before it ran (a
    // settings file that cannot be read, no run/ to write in, no instance
    // lock, the instance limit reached), so that a script or a service
    // manager can tell; 0 otherwise.
    int exitStatus() const { return terminate_ || instanceLimitReached_ ? 1 : 0; }

    // ---- the ports the engines, the connection and the globals use ------------
    std::string loadStr(int id) override;               // Texts
    void showStatus(const std::string& text) override;  // StatusDisplay
    void showError(const std::string& text) override;
    void showMessage(const std::string& text, bool error) override;
    void setPanelText(int panel, const std::string& text) override;
    void setCaption(const std::string& text) override;
    void setApplicationTitle(const std::string& text) override;
    void setConnectCaption(const std::string& text) override;
    void postMessage(Message message) override;  // WindowMessages
    void dataArrived() override;                 // DataArrival
    void postCharacter(uint8_t ch) override;     // KeyPosting
    void postKeyDown(uint32_t virtualKey, bool shift, bool ctrl) override;
    bool controlHasFocus() const override;
    void minimizeWindow() override;  // WindowControl
    void restoreWindow() override;
    void bringToFront() override;
    void hideWindow() override;
    void runProtocolConfig() override;                        // ProtocolConfigDialog
    bool reloadLanguage(const std::string& locale) override;  // LanguageLoader
    std::string currentLocale() const override;
    void useDefaultLocale() override;
    bool postTask(std::function<void()> task) override;  // TaskPoster
    // CertificateTrust: pins in Korvid.ini's [tlspins], the question dialog.
    std::string pinnedFingerprint(const std::string& host, const std::string& port) override;
    bool pinFingerprint(const std::string& host, const std::string& port, const std::string& sha256) override;
    Answer askAboutCertificate(const std::string& host, const std::string& port,
                               const PeerCertificate& certificate) override;

    // Relabels every menu item in the language in use.
    void setMenuCaptions();

    // Where the window first shows in an area of the screen: centred, a
    // later instance offset from the ones before it, never off the area.
    QPoint firstPosition(const QRect& area) const;

    // ---- start-up ------------------------------------------------------------
    void processCommandLine(const QStringList& arguments);
    std::string getVersion() const;

    // ---- the keyboard road -----------------------------------------------------
    void keyPressed(QKeyEvent* event);
    // Copy, paste, zoom and full screen: true when the key was one of them
    // (and done).
    bool windowKeyPressed(QKeyEvent* event);
    void keyReleased(QKeyEvent* event);
    // Characters typed (or composed by an input method), sent one by one.
    void typed(const QString& text);
    void FormKeyUp(uint32_t virtualKey, const TShiftState& shift);
    void ScreenKeyPress(uint8_t ch);
    void Timer1Timer();
    void FormActivate();
    void FormDeactivate();

    // ---- menus -----------------------------------------------------------------
    void Connect1Click();
    void Exit1Click();
    // The operator asked to close (the window's close button, File > Exit):
    // with a live session, asks first unless told not to. True when the
    // window may close.
    bool closeConfirmed();
    // No host was configured at start: the settings opened by themselves.
    bool firstStart() const { return firstStart_; }
    void showSettings();
    // The settings dialog on its Connections page; firstStart: opened by
    // the window itself, the host box focused, OK connects to a typed host.
    void openSettings(bool firstStart);
    void ProtocolConfig1Click();
    // Copies the operator's selection, or the whole page when nothing is
    // selected.
    void CopyScreentoClipboard1Click();
    // File > Print Screen: the displayed page to a printer or a PDF file,
    // in colours or black on white as File > Print Screen in Black on White
    // is ticked ([default] printscreenblackonwhite).
    void PrintScreen1Click();
    QAction* printScreenAction() const { return PrintScreen1; }
    QAction* blackOnWhiteAction() const { return PrintBlackOnWhite1; }
    // Sends the clipboard's text to the host as typed keys (asking first
    // when it has more than PasteConfirmLines lines).
    void Paste1Click();
    void pasteText(const std::string& ansiText);
    // The operator selected cells: they become the system's selection,
    // where it keeps one apart from the clipboard (X11's primary).
    void publishSelection();
    // The middle button: pastes the system's selection where there is one,
    // else the clipboard, through the same filter as Paste.
    void pasteSelection();
    static constexpr int PasteConfirmLines = 3;
    void About1Click();
    void Contents1Click();

    // Handles a posted message now.
    void handleMessage(int message);

    // Paints the terminal area through the engine.
    void paintTerminal(const TPaintMessage& message);
    // True once the host has sent a block in this session.
    bool hostDataArrived() const { return hostDataArrived_; }
    const CodePage* codePage() const { return codePage_; }

    // ---- state, for the program and its tests ----------------------------------
    TGlobals& globals() { return *globals_; }
    TConnection& connection() { return *connection_; }
    TCustomProtocol* protocol() { return protocol_.get(); }
    TTerminalArea* terminalArea() { return terminal_; }
    // The VX+ screen model, null under another engine.
    TEScreen* eScreen();
    QAction* pasteAction() const { return Paste1; }
    // The smart keyin edit box (hidden while no field is open).
    TKeyinEdit* keyinEdit() { return keyinEdit_; }
    const std::string& host() const { return host_; }
    const std::string& port() const { return port_; }
    bool secureHost() const { return secure_; }
    const CanvasFont& screenFont() const { return screenFont_; }
    // The font the terminal is drawn in: the configured font, zoomed for
    // the session and made smaller where the window would not fit the
    // screen otherwise; in a window the operator sized, the largest font
    // whose cells fit it.
    const CanvasFont& drawnFont() const { return drawnFont_; }
    // Zooms the screen font for this session: +1 or -1 point from the
    // drawn size, 0 back to the configured size (View > Zoom In, Zoom Out,
    // Actual Size). The zoom stays until the operator sizes the window or
    // chooses another font in the settings.
    void zoomFont(int step);
    // View > Full Screen: on, or back to the window as it was.
    void toggleFullScreen();
    // The room the terminal area stands in (the window's central widget).
    TTerminalFrame* terminalFrame() { return frame_; }
    QAction* zoomInAction() const { return ZoomIn1; }
    QAction* zoomOutAction() const { return ZoomOut1; }
    QAction* actualSizeAction() const { return ActualSize1; }
    QAction* fullScreenAction() const { return FullScreen1; }
    static constexpr int MinFontSize = TWindowFit::MinFontSize;
    static constexpr int MaxFontSize = TWindowFit::MaxFontSize;
    int instanceLimit() const { return instanceLimit_; }
    bool isActive() const { return active_; }
    bool restoreOnLeave() const { return restoreOnLeave_; }
    bool ownCapsLockPressPending() const { return ownCapsLockPress_; }
    bool helpAvailable() const { return !helpPath_.empty(); }
    const std::string& helpPath() const { return helpPath_; }
    QAction* connectAction() const { return Connect1; }
    QAction* exitAction() const { return Exit1; }
    QString panelText(int panel) const;
    QString statusText() const;
    QString statusToolTip() const;
    // The status message as the panel shows it (fitted to its width).
    QString statusShownText() const;
    QString panelToolTip(int panel) const;
    // The small balloon under the keyin box that repeats a field's error.
    QLabel* fieldBalloon() const;
    // The band over the terminal area while the host is away.
    TOutageBanner* outageBanner() const { return banner_; }
    bool statusIsError() const;
    const std::string& applicationTitle() const { return appTitle_; }
    const std::string& languageFile() const;
    const std::string& defaultLocale() const { return language_.defaultLocale(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Hands the terminal area the screen it shows and takes its keys, typed
    // text and pastes.
    void connectTerminal();
    TLanguage::Hooks languageHooks();
    void buildMenus();
    // Start-up, in this order.
    void takeServices();
    void buildWindow();
    void followActivation();
    void createGlobals();
    void useDoubleByteInput();
    void writeTraceBanner();
    void findHelp();
    void createConnection();
    void readConfiguration();
    // One message when the base folder lacks what Korvid needs; false
    // when start-up cannot go on.
    bool reportBaseFolder();
    void traceDefaults(const IniFile& ini);
    void connectFirst();
    void finishStartup();
    // The configuration file, in this order.
    void readLocale(const IniFile& ini);
    void readConnectionOptions(const IniFile& ini);
    void readScreenFont(const IniFile& ini);
    void readTraceLevel(const IniFile& ini);
    void createEngine(const IniFile& ini);
    // The question before a program the host asked for starts.
    ProgramConsent* programConsent();
    void takeInstanceNumber(IniFile& ini);
    void countInstance();
    // Lays the window out for the page and the wanted font: a window of its
    // own size takes the page's size (as large as the screen lets it); a
    // maximised or full-screen one keeps its size and the font is made
    // smaller where the page would not fit it.
    void resizeClient();
    // The operator sized the window (dragged, maximised, full screen, back):
    // the largest font whose cells fit the room, kept as the session's size.
    void roomChanged(QSize room);
    // The window keeps the size the operator or the desktop gave it.
    bool sizedByOperator() const;
    // Draws the terminal in a font: cell sizes, the page's size, the caret
    // and an open field's box follow at once.
    void useDrawnFont(const CanvasFont& font);
    // The screen font the terminal is drawn in; the window takes its size.
    void setScreenFont(const CanvasFont& font);
    void toggleCapsLockOff();
    // The caption as last set, with the instance and the outage after it.
    void showCaption();
    void createBanner();
    // owner: the window the box stands over (a dialog that asked for it);
    // null: the main window.
    BoxResult box(const std::string& text, const std::string& caption, BoxIcon icon, bool yesNo = false,
                  QWidget* owner = nullptr);
    // A line that names the configuration file, for the boxes about it.
    std::string settingsFileText();
    QString qs(const std::string& text) const;    // ANSI bytes to a Qt string
    std::string ansi(const QString& text) const;  // and back

    TForm1Services services_;
    std::unique_ptr<Keyboard> ownKeyboard_;
    std::unique_ptr<CodePage> ownCodePage_;
    std::unique_ptr<AsyncSocketFactory> ownSockets_;
    std::unique_ptr<TimerFactory> ownTimers_;
    std::unique_ptr<TimerFactory> ownFrameTimers_;
    std::unique_ptr<InstanceLock> ownInstanceLock_;
    std::unique_ptr<Clock> ownClock_;
    std::unique_ptr<Clipboard> ownClipboard_;
    Clipboard* clipboard_ = nullptr;
    std::unique_ptr<Shell> shell_;
    TProgramConsentDialog* consent_ = nullptr;  // exeprog's question; a child of the window
    std::unique_ptr<TScreenCanvasPainter> painter_;
    Keyboard* keyboard_ = nullptr;
    CodePage* codePage_ = nullptr;
    Clock* clock_ = nullptr;
    InstanceLock* instanceLock_ = nullptr;

    // Session fields, in the order the window holds them.
    std::string host_;
    std::string port_ = "23";
    std::string autoLoginScript_;  // the -x switch, handed to the engine
    bool secure_ = false;          // the host speaks telnet inside TLS
    std::unique_ptr<TConnection> connection_;
    std::string helpPath_;
    std::unique_ptr<TStatusArea> status_;  // the status bar and the field's balloon
    int cellHeight_ = 16, cellWidth_ = 8;
    bool active_ = false;
    std::unique_ptr<TGlobals> globals_;
    // The aux ports' printers and serial device outlive the engine that uses them.
    std::unique_ptr<QtPrintService> printService_;
    std::unique_ptr<QtSerialPort> serialPort_;
    std::unique_ptr<TCustomProtocol> protocol_;

    TLanguage language_;
    TWindowFit fit_;
    // The status text that told the font was made smaller to fit, and to
    // what size: a zoom to another size takes it away.
    std::string fitNotice_;
    int fitNoticeSize_ = 0;
    CanvasFont screenFont_;
    CanvasFont drawnFont_;
    int instanceLimit_ = 2;
    bool restoreOnLeave_ = true;
    // The window has toggled caps lock itself; that press, when it comes
    // back as a key, is not the operator's.
    bool ownCapsLockPress_ = false;
    bool terminate_ = false;
    bool exited_ = false;
    bool instanceLimitReached_ = false;
    bool firstStart_ = false;
    bool closeAsking_ = false;  // the question before closing is open
    // showError is running: the window's or the connection's error, never a field's.
    bool windowError_ = false;
    std::string appTitle_;
    std::string baseFolder_;

    // Controls, in declaration order.
    QMenu* File1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* Config1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Connect1 = nullptr;
    QAction* About1 = nullptr;
    QAction* Contents1 = nullptr;
    QAction* ProtocolConfig1 = nullptr;
    QAction* N2 = nullptr;
    QAction* CopyScreentoClipboard1 = nullptr;
    QAction* Paste1 = nullptr;
    QMenu* View1 = nullptr;
    QAction* ZoomIn1 = nullptr;
    QAction* ZoomOut1 = nullptr;
    QAction* ActualSize1 = nullptr;
    QAction* FullScreen1 = nullptr;
    QAction* PrintScreen1 = nullptr;
    QAction* PrintBlackOnWhite1 = nullptr;
    QTimer* Timer1 = nullptr;
    std::string caption_ = "Korvid VX+";  // as the connection last set it
    TOutageBanner* banner_ = nullptr;
    TTerminalFrame* frame_ = nullptr;
    TTerminalArea* terminal_ = nullptr;
    // The room the window last laid itself out for, and the font it chose
    // for it: a resize to that room is the window's own, not the operator's.
    QSize naturalRoom_;
    CanvasFont naturalFont_;
    int naturalWanted_ = 0;  // the session's size the window was laid out for
    bool hostDataArrived_ = false;
    TKeyinEdit* keyinEdit_ = nullptr;
};
