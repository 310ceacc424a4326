// TprotocolConfigForm: the VX+ engine's configuration dialog ("Protocol
// Configuration"). Five pages: the aux port names with their printing and
// serial settings, the seven smart keys, the host's macros (size and use),
// the locale, and the screen brightness. Most values are written to
// Korvid.ini in one update on OK; the per-port print options and serial
// settings are written as soon as they are changed, as the aux engine reads
// them per port. Deleting a port renumbers the ones after it: OK moves their
// per-port keys with them. Printing actions (a port's printer font,
// re-printing a spool file, a preset printer) go through the services the
// window gives; without them their controls stay disabled. Without a
// printer only the controls that need one are off (the default printer,
// raw printing): the preview, the print dialog (which offers a PDF file)
// and a port's print to file, with its path, stay usable.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "core/IniFile.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class TMacros;

class TprotocolConfigForm : public QDialog {
    Q_OBJECT
public:
    struct Services {
        std::function<QString(int id)> text;                  // a language file text
        std::function<QString(const std::string&)> fromAnsi;  // host bytes to text
        std::function<std::string(const QString&)> toAnsi;
        const TMacros* macros = nullptr;  // the host's macros, if any
        std::string currentLocale = "EN_US";
        std::string defaultLocale = "EN_US";
        // Loads a locale's language file and makes it the one in use.
        std::function<bool(const std::string& locale)> loadLocale;
        // The default locale was saved (the window takes it as its own).
        std::function<void(const std::string& locale)> defaultLocaleSaved;
        // Applies a brightness to the screen and repaints it.
        std::function<void(int brightness)> applyBrightness;
        // The aux engine reads its port table again.
        std::function<void()> auxNamesChanged;
        // Printing: whether a printer is installed (when none is, the dialog
        // says so as it opens), a port's printer font, re-printing a spool
        // file, a preset printer for a port (true when the operator
        // confirmed); a port is named by the number its keys stand under.
        // Empty: printing controls disabled.
        std::function<bool()> hasPrinter;
        std::function<bool(int port)> choosePortFont;
        std::function<void(int port)> reprint;
        std::function<bool(int port, const std::string& name)> presetPrintConfig;
        // Shows a message to the operator (information or warning).
        std::function<void(const QString& text, const QString& caption)> message;
        // The file a port prints to, chosen from start; empty when the
        // operator cancelled. Empty function: a save dialog.
        std::function<QString(const QString& title, const QString& start)> chooseFile;
    };

    TprotocolConfigForm(std::string iniPath, Services services, QWidget* parent = nullptr);

    // ---- event handlers, also driven by the tests ----------------------------
    void AuxEditChange(const QString& text);
    void AddAuxBtnClick();
    void DelAuxBtnClick();
    void AuxPortListClick();
    // The pop-up menu of the port list, built for the selected port.
    QMenu* AuxInputPopUp();
    void RawPrintClick(bool checked);
    void PreSetConfigClick(bool checked);
    // A port's print to file: ticking it makes the port's jobs go to the
    // file without a dialog (it ticks the preset too); the path is written
    // when edited or browsed to.
    void PrintToFileClick(bool checked);
    void PrintToFilePathChange();
    void PrintToFileBrowseClick();
    void PrintFontBtnClick();
    void DefaultKeysBtnClick();
    void macroSelectBoxChange(int index);
    void ApplyBtnClick();
    void OKBtnClick();

    QTabWidget* PageControl = nullptr;
    // Aux Ports
    QListWidget* AuxPortList = nullptr;
    QLineEdit* AuxEdit = nullptr;
    QPushButton* AddAuxBtn = nullptr;
    QPushButton* DelAuxBtn = nullptr;
    QSpinBox* KeepPrnFiles = nullptr;
    QCheckBox* PrintPreview = nullptr;
    QCheckBox* PrinterConfigDialog = nullptr;
    QCheckBox* UseDefaultPrinter = nullptr;
    QCheckBox* PreSetConfig = nullptr;
    QCheckBox* RawPrint = nullptr;
    QPushButton* PrintFontBtn = nullptr;
    QPushButton* PrintExistingBtn = nullptr;
    QCheckBox* PrintToFile = nullptr;
    QLabel* PrintToFilePathLabel = nullptr;
    QLineEdit* PrintToFilePath = nullptr;
    QPushButton* PrintToFileBrowse = nullptr;
    // Keys
    QLineEdit* Downkey = nullptr;
    QLineEdit* Dupkey = nullptr;
    QLineEdit* Nextkey = nullptr;
    QLineEdit* Donekey = nullptr;
    QLineEdit* Querykey = nullptr;
    QLineEdit* Backupkey = nullptr;
    QLineEdit* ByPasskey = nullptr;
    QPushButton* DefaultKeysBtn = nullptr;
    // Macros
    QComboBox* macroSelectBox = nullptr;
    QLineEdit* macSize = nullptr;
    QLineEdit* macUse = nullptr;
    // Locale
    QLineEdit* DefaultLocale = nullptr;
    QLineEdit* CurrentLocale = nullptr;
    // Customization
    QSlider* Briteness = nullptr;
    QLabel* BritenessValue = nullptr;  // the slider's value
    QPushButton* ApplyBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    struct KeyBox {
        QLineEdit* box;
        IniKey<int> key;  // in [keys]; its default is the standard key
    };

    // The pages, the buttons and their connections; labels are captions
    // set from the language file in the order they are made.
    void buildControls();
    QLabel* label(QWidget* buddy);
    QWidget* buildAuxPage();
    QWidget* buildKeysPage();
    QWidget* buildMacrosPage();
    QWidget* buildLocalePage();
    QWidget* buildCustomPage();
    void connectControls();
    void loadSettings();
    void setTexts();
    void enablePortControls();
    // False only when the window says no printer is installed.
    bool printing() const;
    // A print-to-file path as the file it names (relative: in the base
    // folder), and a file as the path shown (relative when it lies there).
    QString fileOfPath(const QString& path) const;
    QString pathOfFile(const QString& file) const;
    int selectedPort() const;
    // The number under which the selected port's own keys stand in [Aux]
    // until OK renumbers them; -1 when no port is selected.
    int selectedSlot() const;
    std::string selectedPortName() const;
    void writeSerialSetting(const IniSectionKey<std::string>& key, const QString& value);
    void message(const QString& text);
    QString text(int id) const;  // a language file text

    std::string iniPath_;
    Services services_;
    std::vector<KeyBox> keys_;
    int portsInFile_ = 0;
    // Per row of AuxPortList: the number of that port's keys in [Aux] as the
    // file stands (a port added here has a number beyond the file's ports).
    std::vector<int> slots_;
    int nextSlot_ = 0;
    bool printing_ = true;  // no printer is known to be missing
    QWidget* auxPage_ = nullptr;
    std::vector<QLabel*> labels_;  // captions set from the language file
    QGroupBox* statistics_ = nullptr;
};
