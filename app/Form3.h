// TForm3: the settings dialog ("Configuration"). Edits the host list and
// the host to use, auto-connect and auto-reconnect, the screen font, the
// instance limit, the trace level and the two protocol mode options, and
// writes them to Korvid.ini in one update when the operator presses OK.
// Another Korvid may change the file while the dialog is open: OK reads it
// again under the file's lock and changes only what the operator changed
// here (hosts added or deleted, options set), so hosts and settings saved
// meanwhile stay. Some settings have no control the operator sees (screen
// rows and columns, the font and background colours, the caps-lock reset);
// the dialog writes them only where the file lacks them. Host names and
// ports are bytes in the ANSI code page, as everywhere in the file. The main
// window shows the dialog and applies what it returns.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "core/IniKeys.h"
#include "platform/Canvas.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TSecurityPage;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    struct Services {
        // The text of a language file identifier, for the captions.
        std::function<QString(int id)> text;
        // Asks the operator for a font, starting from the given one; false
        // when cancelled. Empty: the toolkit's font dialog.
        std::function<bool(CanvasFont& font)> chooseFont;
        // The main window takes a font the operator chose (Set Font).
        std::function<void(const CanvasFont& font)> applyFont;
        // Tells the operator that the settings could not be saved. Empty:
        // a warning box.
        std::function<void(const QString& text)> warn;
        // Host names and ports between the file's bytes (ANSI code page)
        // and the controls' text. Empty: Latin-1.
        std::function<QString(const std::string&)> fromAnsi;
        std::function<std::string(const QString&)> toAnsi;
    };

    TForm3(std::string iniPath, const CanvasFont& screenFont, Services services, QWidget* parent = nullptr);

    // Opened by the main window at a first start: OK with a host typed in
    // the host box adds it to the list and uses it, as Add and Use would.
    void setFirstStart() { firstStart_ = true; }
    // The operator pressed Use: connect to the host in the host and port
    // boxes (bytes in the ANSI code page).
    bool hostChosen() const { return hostChosen_; }
    std::string chosenHost() const;
    std::string chosenPort() const;
    // The chosen host speaks telnet inside TLS.
    bool chosenSecure() const;
    const CanvasFont& screenFont() const { return font_; }

    // ---- event handlers, also driven by the tests ----------------------------
    void HostNameChange(int index);
    void SecureHostClick(bool checked);
    void AddHostBtnClick();
    void DelHostBtnClick();
    void UseHostBtnClick();
    void SetFontBtnClick();
    // The face the screen font draws with, and the configured one when it
    // is missing.
    QString fontInUseText() const;
    void traceLevelChange(int level);
    void OKBtnClick();

    // Controls, named as the operator's documentation names them.
    QTabWidget* PageControl1 = nullptr;
    QWidget* ConnectionSettings = nullptr;
    QWidget* LocalSettings = nullptr;
    TSecurityPage* SecuritySettings = nullptr;  // the programs the host may start
    QComboBox* HostName = nullptr;
    QComboBox* HostPort = nullptr;
    // The host selected (or the one to add) speaks telnet inside TLS.
    QCheckBox* SecureHost = nullptr;
    QPushButton* AddHostBtn = nullptr;
    QPushButton* DelHostBtn = nullptr;
    QPushButton* UseHostBtn = nullptr;
    QCheckBox* AutoConn = nullptr;
    QCheckBox* AutoReconnect = nullptr;
    QPushButton* SetFontBtn = nullptr;
    QLabel* FontInUse = nullptr;  // the face the screen draws with
    QSpinBox* InstanceLimit = nullptr;
    QSpinBox* traceLevel = nullptr;
    QLabel* PerformanceAlert = nullptr;
    QCheckBox* LMRProtocolMode = nullptr;
    QCheckBox* LMRisDefaultProtocol = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    // A host is known by its name and port; tls is a setting of it.
    struct Host {
        std::string name, port;
        bool tls = false;
        bool operator==(const Host& other) const { return name == other.name && port == other.port; }
    };
    // The values the controls showed when the dialog opened: what differs
    // from them at OK is what the operator changed.
    struct Opened {
        bool autoconnect = true, reconnect = false, lmrDefault = true, lmrMode = true;
        int instanceLimit = 2, traceLevel = 2;
        int selected = -1;  // the host selected, a position in hosts
        std::vector<Host> hosts;
    };

    void buildControls();
    QWidget* buildConnectionsPage();
    QWidget* buildLocalPage();
    void connectControls();
    void loadSettings();
    void setTexts();
    void warn(const QString& text);
    static std::vector<Host> readHosts(const IniFile& ini);
    // The host list OK writes, and where the file's hosts (fileToList) and
    // the dialog's entries (entryToList) stand in it, -1 for none.
    struct HostMerge {
        std::vector<Host> hosts;
        std::vector<int> fileToList, entryToList;
    };
    HostMerge mergeHosts(const std::vector<Host>& inFile) const;
    // What OK writes, worked out from the file as it stands now.
    IniChanges changesAgainst(const IniFile& ini) const;
    // The host list entry n: its position when the dialog opened (its
    // origin), -1 for a host added here.
    int originOf(int n) const;
    Host hostAt(int n) const;

    std::string iniPath_;
    CanvasFont font_;
    Services services_;
    bool hostChosen_ = false;
    bool firstStart_ = false;
    Opened opened_;
    CanvasFont openedFont_;

    // Settings without a control of their own, carried back to the file.
    int rows_ = inikey::rows.def;
    int columns_ = inikey::columns.def;
    int fontColor_ = inikey::fontcolor.def;  // BGR
    int bkgColor_ = inikey::bkgcolor.def;    // BGR
    QLabel* hostLabel_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QLabel* instanceLabel_ = nullptr;
    QLabel* traceLabel_ = nullptr;
    QWidget* protocolGroup_ = nullptr;
};
