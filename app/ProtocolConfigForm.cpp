// TprotocolConfigForm: see ProtocolConfigForm.h.
#include "app/ProtocolConfigForm.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "app/TabPages.h"
#include "auxports/Aux.h"
#include "core/IniKeys.h"
#include "core/StringTable.h"
#include "core/Text.h"
#include "macros/Macros.h"

namespace {

// The serial settings of the pop-up menu: the INI key in the port's own
// section and the values offered.
struct SerialSetting {
    // A reference to one of the global key objects, so the menu's actions can capture it and still
    // use it after the menu is gone.
    const IniSectionKey<std::string>& key;
    int caption;  // language file text of the sub-menu
    std::vector<const char*> values;
};

// The order here is the order of the sub-menus, and each value list is the order of its items. A
// stored value is matched against these values ignoring case.
const SerialSetting kSerialSettings[] = {
    {inikey::serialPort, 14032, {"COM1", "COM2", "COM3", "COM4"}},
    {inikey::serialHandshaking, 14033, {"CTS/RTS", "None"}},
    {inikey::serialBaudRate, 14034, {"2400", "4800", "9600", "19200", "38400"}},
};

}  // namespace

// The steps must run in this order. The controls must exist before loadSettings fills them and
// before setTexts captions them. printing_ must be set before enablePortControls reads it.
TprotocolConfigForm::TprotocolConfigForm(std::string iniPath, Services services, QWidget* parent)
    : QDialog(parent), iniPath_(std::move(iniPath)), services_(std::move(services)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Latin-1 fallbacks for both converters, so every later fromAnsi or toAnsi call has a function
    // to run.
    if (!services_.fromAnsi)
        services_.fromAnsi = [](const std::string& s) {
            return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
        };
    if (!services_.toAnsi) services_.toAnsi = [](const QString& s) { return s.toLatin1().toStdString(); };
    buildControls();
    // Without a printer the message says which controls are off and how
    // reports still reach a file.
    printing_ = !services_.hasPrinter || services_.hasPrinter();
    // This runs in the constructor, so the notice appears before the dialog itself is shown.
    if (!printing_ && services_.message) services_.message(text(3007), text(3008));
    loadSettings();
    setTexts();
    enablePortControls();
    // enablePortControls never touches this box, so it is set once here.
    UseDefaultPrinter->setEnabled(printing());
}

bool TprotocolConfigForm::printing() const { return printing_; }

QString TprotocolConfigForm::text(int id) const {
    // With no text service, the id itself is shown: text(14000) gives "14000".
    return services_.text ? services_.text(id) : QString::number(id);
}

void TprotocolConfigForm::message(const QString& line) {
    if (services_.message) services_.message(line, windowTitle());
}

void TprotocolConfigForm::buildControls() {
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl);
    turnPagesByKeyboard(PageControl);
    // The captions are set in this order from the language file.
    PageControl->addTab(buildAuxPage(), QString());
    PageControl->addTab(buildKeysPage(), QString());
    PageControl->addTab(buildMacrosPage(), QString());
    PageControl->addTab(buildLocalePage(), QString());
    PageControl->addTab(buildCustomPage(), QString());
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    OKBtn->setDefault(true);
    // These buttons must not take the default role when focused, so Enter in the dialog always
    // reaches OK.
    for (QPushButton* b :
         {AddAuxBtn, DelAuxBtn, PrintFontBtn, PrintExistingBtn, PrintToFileBrowse, DefaultKeysBtn, ApplyBtn})
        b->setAutoDefault(false);
    layout->addWidget(buttons);
    connectControls();
}

// labels_ keeps the order of the calls, and setTexts captions labels_[i] with captions[i]. Adding
// or moving a call shifts every later caption. There are 17 calls now, matching the 17 captions.
QLabel* TprotocolConfigForm::label(QWidget* buddy) {
    auto* l = new QLabel;
    l->setBuddy(buddy);
    labels_.push_back(l);
    return l;
}

// Aux Ports: the names on the left, the printing options on the right.
QWidget* TprotocolConfigForm::buildAuxPage() {
    auxPage_ = new QWidget;
    auto* aux = new QGridLayout(auxPage_);
    AuxPortList = new QListWidget;
    // Needed, or customContextMenuRequested is never emitted and the serial menu never opens.
    AuxPortList->setContextMenuPolicy(Qt::CustomContextMenu);
    AuxEdit = new QLineEdit;
    AddAuxBtn = new QPushButton;
    DelAuxBtn = new QPushButton;
    aux->addWidget(label(AuxPortList), 0, 0);
    aux->addWidget(AuxPortList, 1, 0, 4, 1);
    aux->addWidget(label(AuxEdit), 5, 0);
    aux->addWidget(AuxEdit, 6, 0);
    auto* portButtons = new QHBoxLayout;
    portButtons->addWidget(AddAuxBtn);
    portButtons->addWidget(DelAuxBtn);
    aux->addLayout(portButtons, 7, 0);
    auto* options = new QVBoxLayout;
    auto* keep = new QHBoxLayout;
    KeepPrnFiles = new QSpinBox;
    // This is the starting range; loadSettings widens it to fit the stored value.
    KeepPrnFiles->setRange(1, 10);
    keep->addWidget(label(KeepPrnFiles));
    keep->addWidget(KeepPrnFiles);
    // A second label with the same buddy, so either caption's mnemonic focuses the spinner.
    keep->addWidget(label(KeepPrnFiles));  // "days"
    options->addLayout(keep);
    PrintPreview = new QCheckBox;
    PrinterConfigDialog = new QCheckBox;
    UseDefaultPrinter = new QCheckBox;
    PreSetConfig = new QCheckBox;
    RawPrint = new QCheckBox;
    for (QCheckBox* c : {PrintPreview, PrinterConfigDialog, UseDefaultPrinter, PreSetConfig, RawPrint})
        options->addWidget(c);
    // A port's file: reports reach it without a printer.
    PrintToFile = new QCheckBox;
    options->addWidget(PrintToFile);
    PrintToFilePath = new QLineEdit;
    // Not made through label(), so it is not in labels_; setTexts captions it by name.
    PrintToFilePathLabel = new QLabel;
    PrintToFilePathLabel->setBuddy(PrintToFilePath);
    PrintToFileBrowse = new QPushButton;
    options->addWidget(PrintToFilePathLabel);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(PrintToFilePath, 1);
    fileRow->addWidget(PrintToFileBrowse);
    options->addLayout(fileRow);
    PrintFontBtn = new QPushButton;
    PrintExistingBtn = new QPushButton;
    auto* printButtons = new QHBoxLayout;
    printButtons->addWidget(PrintFontBtn);
    printButtons->addWidget(PrintExistingBtn);
    options->addLayout(printButtons);
    options->addStretch();
    // The options span all eight rows (0 to 7) of the port column, in column 1.
    aux->addLayout(options, 0, 1, 8, 1);
    return auxPage_;
}

// Keys: one character each.
QWidget* TprotocolConfigForm::buildKeysPage() {
    auto* keysPage = new QWidget;
    auto* keysForm = new QFormLayout(keysPage);
    Downkey = new QLineEdit;
    Dupkey = new QLineEdit;
    Nextkey = new QLineEdit;
    Donekey = new QLineEdit;
    Querykey = new QLineEdit;
    Backupkey = new QLineEdit;
    ByPasskey = new QLineEdit;
    // loadSettings, OKBtnClick and DefaultKeysBtnClick all walk keys_. It must therefore be filled
    // here, before loadSettings runs.
    keys_ = {{Downkey, inikey::downkey},    {Dupkey, inikey::dupkey},     {Nextkey, inikey::nextkey},
             {Donekey, inikey::donekey},    {Querykey, inikey::querykey}, {Backupkey, inikey::backupkey},
             {ByPasskey, inikey::bypasskey}};
    for (const KeyBox& k : keys_) {
        k.box->setMaxLength(1);
        // Room for about three wide characters plus 12 pixels for the frame, since each box holds
        // one character.
        k.box->setMaximumWidth(k.box->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 12);
        keysForm->addRow(label(k.box), k.box);
    }
    DefaultKeysBtn = new QPushButton;
    auto* resetRow = new QHBoxLayout;
    resetRow->addWidget(DefaultKeysBtn);
    resetRow->addStretch();
    // A row with an empty label keeps the reset button aligned with the boxes.
    keysForm->addRow(QString(), resetRow);
    return keysPage;
}

// Macros: the names, and the chosen one's size and use.
QWidget* TprotocolConfigForm::buildMacrosPage() {
    auto* macrosPage = new QWidget;
    auto* macrosLayout = new QVBoxLayout(macrosPage);
    macroSelectBox = new QComboBox;
    auto* macroRow = new QFormLayout;
    macroRow->addRow(label(macroSelectBox), macroSelectBox);
    macrosLayout->addLayout(macroRow);
    statistics_ = new QGroupBox;
    auto* stats = new QFormLayout(statistics_);
    macSize = new QLineEdit;
    macUse = new QLineEdit;
    for (QLineEdit* e : {macSize, macUse}) {
        e->setReadOnly(true);
        stats->addRow(label(e), e);
    }
    macrosLayout->addWidget(statistics_);
    macrosLayout->addStretch();
    return macrosPage;
}

QWidget* TprotocolConfigForm::buildLocalePage() {
    auto* localePage = new QWidget;
    auto* localeForm = new QFormLayout(localePage);
    DefaultLocale = new QLineEdit;
    DefaultLocale->setMaxLength(19);
    CurrentLocale = new QLineEdit;
    CurrentLocale->setReadOnly(true);
    CurrentLocale->setEnabled(false);  // grey: the locale in use is the host's to change
    localeForm->addRow(label(DefaultLocale), DefaultLocale);
    localeForm->addRow(label(CurrentLocale), CurrentLocale);
    return localePage;
}

// Customization: the brightness.
QWidget* TprotocolConfigForm::buildCustomPage() {
    auto* customPage = new QWidget;
    auto* custom = new QHBoxLayout(customPage);
    Briteness = new QSlider(Qt::Vertical);
    // loadSettings' stored value is clamped by QSlider to this range of 50 to 100.
    Briteness->setRange(50, 100);
    Briteness->setTickPosition(QSlider::TicksRight);
    Briteness->setTickInterval(10);
    ApplyBtn = new QPushButton;
    // The slider's value, shown beside it as it moves.
    BritenessValue = new QLabel;
    BritenessValue->setMinimumWidth(BritenessValue->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    connect(Briteness, &QSlider::valueChanged, BritenessValue,
            [this](int value) { BritenessValue->setNum(value); });
    // This shows the clamped starting value, 50, until loadSettings sets the stored value. That
    // change emits valueChanged and updates the label.
    BritenessValue->setNum(Briteness->value());
    custom->addWidget(label(Briteness));
    custom->addWidget(Briteness);
    custom->addWidget(BritenessValue);
    custom->addWidget(ApplyBtn, 0, Qt::AlignBottom);
    custom->addStretch();
    return customPage;
}

void TprotocolConfigForm::connectControls() {
    // The connections go through lambdas to the public handlers, so the tests can call the same
    // handlers directly.
    connect(AuxEdit, &QLineEdit::textChanged, this, [this](const QString& t) { AuxEditChange(t); });
    connect(AddAuxBtn, &QPushButton::clicked, this, [this] { AddAuxBtnClick(); });
    connect(DelAuxBtn, &QPushButton::clicked, this, [this] { DelAuxBtnClick(); });
    connect(AuxPortList, &QListWidget::currentRowChanged, this, [this] { AuxPortListClick(); });
    connect(AuxPortList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A fresh menu is built for each request and is nullptr when no port is selected. exec
        // blocks until the menu closes, then deleteLater frees it.
        if (QMenu* menu = AuxInputPopUp()) {
            menu->exec(AuxPortList->viewport()->mapToGlobal(at));
            menu->deleteLater();
        }
    });
    // clicked is used, not toggled. Code that calls setChecked, as AuxPortListClick does,
    // therefore writes nothing to the file.
    connect(RawPrint, &QCheckBox::clicked, this, [this](bool on) { RawPrintClick(on); });
    connect(PreSetConfig, &QCheckBox::clicked, this, [this](bool on) { PreSetConfigClick(on); });
    connect(PrintFontBtn, &QPushButton::clicked, this, [this] { PrintFontBtnClick(); });
    connect(PrintToFile, &QCheckBox::clicked, this, [this](bool on) { PrintToFileClick(on); });
    // editingFinished fires on Enter or when focus leaves the box, not on each keystroke.
    connect(PrintToFilePath, &QLineEdit::editingFinished, this, [this] { PrintToFilePathChange(); });
    connect(PrintToFileBrowse, &QPushButton::clicked, this, [this] { PrintToFileBrowseClick(); });
    connect(PrintExistingBtn, &QPushButton::clicked, this, [this] {
        // Reprinting is keyed by the port's slot, not its row.
        if (services_.reprint && selectedSlot() >= 0) services_.reprint(selectedSlot());
    });
    connect(DefaultKeysBtn, &QPushButton::clicked, this, [this] { DefaultKeysBtnClick(); });
    connect(macroSelectBox, &QComboBox::currentIndexChanged, this,
            [this](int i) { macroSelectBoxChange(i); });
    // textEdited is not emitted by setText, so upper-casing here cannot recurse. The cursor is
    // restored, so typing "en_us" gives "EN_US" without the cursor jumping to the end.
    connect(DefaultLocale, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int at = DefaultLocale->cursorPosition();
        DefaultLocale->setText(t.toUpper());
        DefaultLocale->setCursorPosition(at);
    });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // Cancel writes nothing more, but per-port settings changed earlier are already in the file.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TprotocolConfigForm::loadSettings() {
    const IniFile ini(iniPath_);
    // The spinner steps through 1 to 10 days; a number of days set in the
    // file beyond them is shown, and kept, as it stands.
    const int days = ini.read(inikey::cleanupdays);
    // For example, days = 30 gives a range of 1 to 30, and days = 0 gives 0 to 10. The stored
    // value is never clamped.
    KeepPrnFiles->setRange(std::min(1, days), std::max(10, days));
    KeepPrnFiles->setValue(days);
    portsInFile_ = ini.read(inikey::auxCount);
    for (int n = 0; n < portsInFile_; ++n) {
        AuxPortList->addItem(services_.fromAnsi(ini.read(inikey::auxName.at(n))));
        // Ports read from the file keep their own index as their slot.
        slots_.push_back(n);
    }
    // New ports get slot numbers beyond every port in the file.
    nextSlot_ = portsInFile_;
    // What the aux engine does without the key, so that OK on a file that
    // lacks one changes nothing.
    PrintPreview->setChecked(ini.read(inikey::preview));
    PrinterConfigDialog->setChecked(ini.read(inikey::configdialog));
    UseDefaultPrinter->setChecked(ini.read(inikey::defaultprinter));
    for (const KeyBox& k : keys_) {
        const int code = ini.read(k.key);
        // Only the low byte of the stored code is shown, as one host character. For example, 0x144
        // shows as 0x44.
        k.box->setText(services_.fromAnsi(std::string(1, static_cast<char>(code & 0xFF))));
    }
    // The locales come from services as std::string and are read as UTF-8, not through fromAnsi.
    CurrentLocale->setText(QString::fromStdString(services_.currentLocale));
    DefaultLocale->setText(QString::fromStdString(services_.defaultLocale));
    if (services_.macros) {
        // The combo index equals the position in getMacroNames, which macroSelectBoxChange passes
        // to macroAt.
        for (const std::string& name : services_.macros->getMacroNames())
            macroSelectBox->addItem(services_.fromAnsi(name));
    }
    Briteness->setValue(ini.read(inikey::brightness));
}

void TprotocolConfigForm::setTexts() {
    setWindowTitle(text(14000));
    for (int page = 0; page < 5; ++page) PageControl->setTabText(page, text(14001 + page));
    const int captions[] = {14006, 14008, 14014, 14059, 14035, 14036, 14037, 14038, 14039,
                            14040, 14041, 14061, 14046, 14047, 14048, 14050, 14053};
    // Extra labels or extra captions are skipped; the loop stops at the shorter of the two.
    for (std::size_t i = 0; i < labels_.size() && i < std::size(captions); ++i)
        labels_[i]->setText(text(captions[i]));
    AuxPortList->setToolTip(text(14007));
    // A list takes no name from its label: a screen reader says this one.
    AuxPortList->setAccessibleName(QString(text(14006)).remove(QLatin1Char('&')));
    AuxEdit->setToolTip(text(14009));
    AddAuxBtn->setText(text(14010));
    AddAuxBtn->setToolTip(text(14011));
    DelAuxBtn->setText(text(14012));
    DelAuxBtn->setToolTip(text(14013));
    KeepPrnFiles->setToolTip(text(14060));
    PrintPreview->setText(text(14015));
    PrintPreview->setToolTip(text(14016));
    PrinterConfigDialog->setText(text(14017));
    PrinterConfigDialog->setToolTip(text(14018));
    UseDefaultPrinter->setText(text(14019));
    UseDefaultPrinter->setToolTip(text(14020));
    PreSetConfig->setText(text(14021));
    PreSetConfig->setToolTip(text(14022));
    RawPrint->setText(text(14023));
    RawPrint->setToolTip(text(14024));
    PrintFontBtn->setText(text(14025));
    PrintFontBtn->setToolTip(text(14026));
    PrintExistingBtn->setText(text(14027));
    PrintExistingBtn->setToolTip(text(14028));
    PrintToFile->setText(text(14100));
    PrintToFile->setToolTip(text(14101));
    PrintToFilePathLabel->setText(text(14102));
    PrintToFilePath->setToolTip(text(14103));
    PrintToFileBrowse->setText(text(14104));
    PrintToFileBrowse->setToolTip(text(14105));
    DefaultKeysBtn->setText(text(14042));
    DefaultKeysBtn->setToolTip(text(14043));
    macroSelectBox->setToolTip(text(14044));
    statistics_->setTitle(text(14045));
    DefaultLocale->setToolTip(text(14049));
    CurrentLocale->setToolTip(text(14052));
    Briteness->setToolTip(text(14054));
    ApplyBtn->setText(text(14055));
    ApplyBtn->setToolTip(text(14056));
    OKBtn->setText(text(4000));
    CancelBtn->setText(text(14057));
}

int TprotocolConfigForm::selectedPort() const { return AuxPortList->currentRow(); }

int TprotocolConfigForm::selectedSlot() const {
    const int row = selectedPort();
    // -1 both when nothing is selected and when the row has no entry in slots_.
    return row >= 0 && static_cast<size_t>(row) < slots_.size() ? slots_[static_cast<size_t>(row)] : -1;
}

std::string TprotocolConfigForm::selectedPortName() const {
    const int port = selectedPort();
    // The port's name doubles as the section name of its serial settings.
    return port < 0 ? std::string() : services_.toAnsi(AuxPortList->item(port)->text());
}

void TprotocolConfigForm::enablePortControls() {
    const bool selected = selectedPort() >= 0;
    DelAuxBtn->setEnabled(selected);
    // Raw printing needs a printer; the rest reaches a PDF or text file too.
    RawPrint->setEnabled(selected && printing());
    // A std::function tests true only when set, so without the service the button stays off.
    PrintFontBtn->setEnabled(selected && services_.choosePortFont);
    PrintExistingBtn->setEnabled(selected && services_.reprint);
    PreSetConfig->setEnabled(selected);
    for (QWidget* w : std::initializer_list<QWidget*>{PrintToFile, PrintToFilePath, PrintToFileBrowse})
        w->setEnabled(selected);
    // Add needs a trimmed name longer than two characters: "LP1" enables it, "P1" does not.
    AddAuxBtn->setEnabled(AuxEdit->text().trimmed().size() > 2);
}

void TprotocolConfigForm::AuxEditChange(const QString&) { enablePortControls(); }

void TprotocolConfigForm::AddAuxBtnClick() {
    const QString name = AuxEdit->text().trimmed();
    // The same length rule as the button's enabling, so a direct call is held to it too.
    if (name.size() <= 2) return;
    if (name.contains(QLatin1Char(']'))) {
        // The port's serial settings live in the section of its name.
        message(
            QStringLiteral("An aux port name cannot contain \"]\": Korvid.ini keeps the port's serial "
                           "settings in a section of that name."));
        return;
    }
    // The new port's keys stand under a number no port of the file has
    // until OK; whatever an earlier port left there is not taken over.
    const int slot = nextSlot_++;
    IniChanges stale;
    TAux::deletePortKeys(slot, stale);
    // The stale keys are removed from the file now, not on OK, so Cancel does not bring them back.
    IniFile(iniPath_).apply(stale);
    slots_.push_back(slot);
    // The item and its slot are appended together, keeping row n of the list paired with
    // slots_[n].
    AuxPortList->addItem(name);
    AuxEdit->clear();
    enablePortControls();
}

void TprotocolConfigForm::DelAuxBtnClick() {
    const int port = selectedPort();
    if (port < 0) return;
    // Erasing the same index keeps slots_ aligned with the rows that follow.
    if (static_cast<size_t>(port) < slots_.size()) slots_.erase(slots_.begin() + port);
    // takeItem hands the item back to the caller, who must delete it.
    delete AuxPortList->takeItem(port);
    // Clearing the selection disables the port controls instead of leaving them on a neighbouring
    // port.
    AuxPortList->setCurrentRow(-1);
    enablePortControls();
}

void TprotocolConfigForm::AuxPortListClick() {
    // This runs before the slot check, so the controls follow the selection even when there is no
    // slot.
    enablePortControls();
    const int port = selectedSlot();
    if (port < 0) return;
    const IniFile ini(iniPath_);
    // These reads use the slot, because until OK a port's keys stand under the slot, not its row.
    PreSetConfig->setChecked(ini.read(inikey::auxUsePrePrintSetup.at(port)));
    RawPrint->setChecked(ini.read(inikey::auxRawPrint.at(port)));
    PrintToFile->setChecked(ini.read(inikey::auxPrinttofile.at(port)));
    PrintToFilePath->setText(services_.fromAnsi(ini.read(inikey::auxPrinttofilepath.at(port))));
}

QMenu* TprotocolConfigForm::AuxInputPopUp() {
    const std::string section = selectedPortName();
    if (section.empty()) return nullptr;
    auto* menu = new QMenu(this);
    // The section is captured by value, so the reset applies to the port selected when the menu
    // was built.
    menu->addAction(text(14031), this, [this, section] {
        // The aux engine then takes its defaults: COM1, 9600, no flow control.
        IniChanges clear;
        // Parity is cleared too, even though the menu offers no choice for it.
        for (const IniSectionKey<std::string>* key : {&inikey::serialPort, &inikey::serialHandshaking,
                                                      &inikey::serialBaudRate, &inikey::serialParity})
            clear.deleteKey(key->in(section));
        IniFile(iniPath_).apply(clear);
    });
    const IniFile ini(iniPath_);
    for (const SerialSetting& setting : kSerialSettings) {
        QMenu* sub = menu->addMenu(text(setting.caption));
        auto* group = new QActionGroup(sub);
        // With an empty default, an absent key matches no value, so no item is checked.
        const std::string current = ini.read(setting.key.in(section).withDefault(""));
        for (const char* value : setting.values) {
            QAction* item = sub->addAction(QString::fromLatin1(value));
            item->setCheckable(true);
            // For example, a stored "none" checks "None".
            item->setChecked(sameTextIgnoringCase(current, value));
            group->addAction(item);
            // The key refers to a global and value to a string literal, so both outlive the menu.
            connect(item, &QAction::triggered, this, [this, &key = setting.key, value] {
                // writeSerialSetting reads the selected port's name again when the action
                // triggers.
                writeSerialSetting(key, QString::fromLatin1(value));
            });
        }
    }
    return menu;
}

void TprotocolConfigForm::writeSerialSetting(const IniSectionKey<std::string>& key, const QString& value) {
    const std::string section = selectedPortName();
    if (!section.empty()) IniFile(iniPath_).write(key.in(section), value.toStdString());
}

void TprotocolConfigForm::RawPrintClick(bool checked) {
    const int port = selectedSlot();
    // Written at once, like every per-port print option.
    if (port >= 0) IniFile(iniPath_).write(inikey::auxRawPrint.at(port), checked);
}

void TprotocolConfigForm::PreSetConfigClick(bool checked) {
    const int port = selectedSlot();
    if (port < 0) return;
    // If the service is empty, ticking is saved without any dialog.
    if (checked && services_.presetPrintConfig && !services_.presetPrintConfig(port, selectedPortName())) {
        // setChecked does not emit clicked, so this does not re-enter the handler.
        PreSetConfig->setChecked(false);  // the operator cancelled the printer choice
        return;
    }
    // Unticking only writes false; the service is not called.
    IniFile(iniPath_).write(inikey::auxUsePrePrintSetup.at(port), checked);
    // The print dialog may have chosen a file or a printer instead.
    const IniFile ini(iniPath_);
    PrintToFile->setChecked(ini.read(inikey::auxPrinttofile.at(port)));
    PrintToFilePath->setText(services_.fromAnsi(ini.read(inikey::auxPrinttofilepath.at(port))));
}

void TprotocolConfigForm::PrintToFileClick(bool checked) {
    const int port = selectedSlot();
    if (port < 0) return;
    // The path in the box is saved first, since it may have been typed without editingFinished
    // firing yet.
    PrintToFilePathChange();
    IniChanges changes;
    changes.write(inikey::auxPrinttofile.at(port), checked);
    // A file needs no printer and no dialog: the port's preset is the file.
    if (checked) {
        // Unticking print to file leaves the preset as it is.
        changes.write(inikey::auxUsePrePrintSetup.at(port), true);
        PreSetConfig->setChecked(true);
    }
    IniFile(iniPath_).apply(changes);
}

void TprotocolConfigForm::PrintToFilePathChange() {
    const int port = selectedSlot();
    if (port < 0) return;
    const QString path = PrintToFilePath->text().trimmed();
    IniChanges changes;
    // An emptied path gives the port its default file back.
    if (path.isEmpty())
        changes.deleteKey(inikey::auxPrinttofilepath.at(port));
    else
        changes.write(inikey::auxPrinttofilepath.at(port), services_.toAnsi(path));
    IniFile ini(iniPath_);
    ini.apply(changes);
    // After the key is deleted, reading it gives the key's default path, which is shown in the
    // box.
    if (path.isEmpty())
        PrintToFilePath->setText(services_.fromAnsi(ini.read(inikey::auxPrinttofilepath.at(port))));
}

void TprotocolConfigForm::PrintToFileBrowseClick() {
    if (selectedSlot() < 0) return;
    const QString title = text(14106) + services_.fromAnsi(selectedPortName());
    // The box's text is resolved against the INI file's folder, giving the dialog an absolute
    // starting file.
    const QString start = fileOfPath(PrintToFilePath->text().trimmed());
    QString chosen;
    if (services_.chooseFile) {
        chosen = services_.chooseFile(title, start);
    } else {
        // The name is a pattern for the port's reports: an existing file is
        // not replaced but numbered, so no question about replacing here.
        if (!QDir::isAbsolutePath(pathOfFile(start))) QDir().mkpath(QFileInfo(start).absolutePath());
        chosen = QFileDialog::getSaveFileName(this, title, start, text(14107), nullptr,
                                              QFileDialog::DontConfirmOverwrite);
    }
    if (chosen.isEmpty()) return;
    // The chosen file is shown relative to the INI file's folder when it lies there, then written
    // at once.
    PrintToFilePath->setText(pathOfFile(chosen));
    PrintToFilePathChange();
}

QString TprotocolConfigForm::fileOfPath(const QString& path) const {
    const QDir base = QFileInfo(QString::fromStdString(iniPath_)).absoluteDir();
    // With the INI file at /data/k.ini, "prn/out.txt" gives /data/prn/out.txt. An absolute path
    // stays as it is, with only cleanPath applied.
    return QDir::cleanPath(base.absoluteFilePath(path));
}

QString TprotocolConfigForm::pathOfFile(const QString& file) const {
    const QDir base = QFileInfo(QString::fromStdString(iniPath_)).absoluteDir();
    const QString relative = base.relativeFilePath(QFileInfo(file).absoluteFilePath());
    // /data/prn/out.txt becomes "prn/out.txt". /other/x.txt would be "../other/x.txt", so the
    // cleaned full path is returned instead. An absolute result, such as another drive, is
    // returned the same way.
    return relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative) ? QDir::cleanPath(file)
                                                                                      : relative;
}

void TprotocolConfigForm::PrintFontBtnClick() {
    const int port = selectedSlot();
    if (port >= 0 && services_.choosePortFont) services_.choosePortFont(port);
}

void TprotocolConfigForm::DefaultKeysBtnClick() {
    // Only the boxes change; nothing reaches the file until OK.
    for (const KeyBox& k : keys_) k.box->setText(QString(QChar(k.key.def)));
}

void TprotocolConfigForm::macroSelectBoxChange(int index) {
    // The list stands in the table's order, and the table does not change
    // while the dialog is open (no host data is read then).
    const TMacros* macros = services_.macros;
    if (index < 0 || !macros) return;
    // A null macro leaves the size and use fields showing their previous values.
    if (const TMacro* macro = macros->macroAt(index)) {
        macSize->setText(QString::number(macro->length()));
        macUse->setText(QString::number(macro->executions()));
    }
}

void TprotocolConfigForm::ApplyBtnClick() {
    // The brightness is applied but not saved; OK writes the slider's value.
    if (services_.applyBrightness) services_.applyBrightness(Briteness->value());
}

void TprotocolConfigForm::OKBtnClick() {
    // A changed default locale is loaded first: it is saved only when its
    // language file loads. The one in use needs no loading.
    const std::string locale = DefaultLocale->text().trimmed().toStdString();
    bool saveLocale = false;
    // An empty or unchanged locale is neither loaded nor saved.
    if (!locale.empty() && locale != services_.defaultLocale) {
        // The locale in use is saved without loading. Any other locale must pass isPlainLocaleName
        // and then load successfully.
        if (locale == services_.currentLocale ||
            (services_.loadLocale && isPlainLocaleName(locale) && services_.loadLocale(locale)))
            saveLocale = true;
        else
            message(text(14058) + QString::fromStdString(locale));
    }

    // Then everything in one update.
    IniFile ini(iniPath_);
    IniChanges changes;
    changes.write(inikey::cleanupdays, KeepPrnFiles->value());
    const int count = AuxPortList->count();
    // The new count is the list's row count. For example, 4 ports in the file and 3 rows now means
    // auxName 3 is deleted below.
    changes.write(inikey::auxCount, count);
    for (int n = 0; n < count; ++n)
        changes.write(inikey::auxName.at(n), services_.toAnsi(AuxPortList->item(n)->text()));
    for (int n = count; n < portsInFile_; ++n) changes.deleteKey(inikey::auxName.at(n));
    // Each port's own keys go with it to its new number.
    TAux::movePortKeys(ini, slots_, std::max(portsInFile_, nextSlot_), changes);
    changes.write(inikey::preview, PrintPreview->isChecked());
    changes.write(inikey::configdialog, PrinterConfigDialog->isChecked());
    changes.write(inikey::defaultprinter, UseDefaultPrinter->isChecked());
    for (const KeyBox& k : keys_) {
        // An emptied box keeps the key it had: a smart key of NUL would be
        // a key no operator can type.
        const std::string typed = services_.toAnsi(k.box->text());
        // The byte is cast through uint8_t so that values of 0x80 and above are stored as 128 to
        // 255, not as negative numbers.
        if (!typed.empty()) changes.write(k.key, static_cast<int>(static_cast<uint8_t>(typed[0])));
    }
    if (saveLocale) changes.write(inikey::defaultLocale, locale);
    changes.write(inikey::brightness, Briteness->value());
    // All changes collected above go to the file in this single apply, whose result decides the
    // messages below.
    const bool saved = ini.apply(changes);
    // The window is told of the new default locale only when the file was actually written.
    if (saved && saveLocale && services_.defaultLocaleSaved) services_.defaultLocaleSaved(locale);
    if (!saved)
        message(
            QStringLiteral("The settings could not be saved to %1.").arg(QString::fromStdString(iniPath_)));
    // The aux engine is asked to re-read its table even when saving failed, and the dialog then
    // closes either way.
    if (services_.auxNamesChanged) services_.auxNamesChanged();
    accept();
}
