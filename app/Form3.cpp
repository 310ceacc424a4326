// TForm3: see Form3.h.
#include "app/Form3.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/IniFile.h"
#include "platform/qt/QtCanvas.h"

namespace {

int clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

TForm3::TForm3(std::string iniPath, const CanvasFont& screenFont, Services services, QWidget* parent)
    : QDialog(parent), iniPath_(std::move(iniPath)), font_(screenFont), services_(std::move(services)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    buildControls();
    loadSettings();
    setTexts();
    PageControl1->setCurrentWidget(LocalSettings);
}

void TForm3::buildControls() {
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    layout->addWidget(PageControl1);

    // Connections: the host list, its buttons and the two connection options.
    ConnectionSettings = new QWidget;
    auto* connections = new QVBoxLayout(ConnectionSettings);
    auto* hostForm = new QFormLayout;
    HostName = new QComboBox;
    HostName->setEditable(true);
    HostName->setInsertPolicy(QComboBox::NoInsert);
    HostName->setMinimumContentsLength(24);
    HostPort = new QComboBox;
    HostPort->setEditable(true);
    HostPort->setInsertPolicy(QComboBox::NoInsert);
    hostLabel_ = new QLabel;
    portLabel_ = new QLabel;
    hostLabel_->setBuddy(HostName);
    portLabel_->setBuddy(HostPort);
    hostForm->addRow(hostLabel_, HostName);
    hostForm->addRow(portLabel_, HostPort);
    connections->addLayout(hostForm);
    auto* hostButtons = new QHBoxLayout;
    AddHostBtn = new QPushButton;
    DelHostBtn = new QPushButton;
    UseHostBtn = new QPushButton;
    for (QPushButton* b : {AddHostBtn, DelHostBtn, UseHostBtn}) {
        b->setAutoDefault(false);
        hostButtons->addWidget(b);
    }
    hostButtons->addStretch();
    connections->addLayout(hostButtons);
    AutoConn = new QCheckBox;
    AutoReconnect = new QCheckBox;
    connections->addWidget(AutoConn);
    connections->addWidget(AutoReconnect);
    connections->addStretch();
    PageControl1->addTab(ConnectionSettings, QString());

    // Local: the font, the instance limit, the trace level, the protocol modes.
    LocalSettings = new QWidget;
    auto* local = new QVBoxLayout(LocalSettings);
    SetFontBtn = new QPushButton;
    SetFontBtn->setAutoDefault(false);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(SetFontBtn);
    fontRow->addStretch();
    local->addLayout(fontRow);
    auto* numbers = new QFormLayout;
    InstanceLimit = new QSpinBox;
    InstanceLimit->setRange(1, 50);
    traceLevel = new QSpinBox;
    traceLevel->setRange(1, 10);
    instanceLabel_ = new QLabel;
    traceLabel_ = new QLabel;
    instanceLabel_->setBuddy(InstanceLimit);
    traceLabel_->setBuddy(traceLevel);
    numbers->addRow(instanceLabel_, InstanceLimit);
    numbers->addRow(traceLabel_, traceLevel);
    local->addLayout(numbers);
    PerformanceAlert = new QLabel;
    QPalette red = PerformanceAlert->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    PerformanceAlert->setPalette(red);
    PerformanceAlert->setVisible(false);
    local->addWidget(PerformanceAlert);
    auto* group = new QGroupBox;
    auto* modes = new QVBoxLayout(group);
    LMRProtocolMode = new QCheckBox;
    LMRisDefaultProtocol = new QCheckBox;
    modes->addWidget(LMRProtocolMode);
    modes->addWidget(LMRisDefaultProtocol);
    protocolGroup_ = group;
    local->addWidget(group);
    local->addStretch();
    PageControl1->addTab(LocalSettings, QString());

    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    BitBtn2 = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    OKBtn->setDefault(true);
    layout->addWidget(buttons);

    connect(HostName, &QComboBox::currentIndexChanged, this, [this](int index) { HostNameChange(index); });
    connect(AddHostBtn, &QPushButton::clicked, this, [this] { AddHostBtnClick(); });
    connect(DelHostBtn, &QPushButton::clicked, this, [this] { DelHostBtnClick(); });
    connect(UseHostBtn, &QPushButton::clicked, this, [this] { UseHostBtnClick(); });
    connect(SetFontBtn, &QPushButton::clicked, this, [this] { SetFontBtnClick(); });
    connect(traceLevel, &QSpinBox::valueChanged, this, [this](int level) { traceLevelChange(level); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(HostName, HostPort);
    setTabOrder(HostPort, AddHostBtn);
    setTabOrder(AddHostBtn, DelHostBtn);
    setTabOrder(DelHostBtn, UseHostBtn);
    setTabOrder(UseHostBtn, AutoConn);
    setTabOrder(AutoConn, AutoReconnect);
    setTabOrder(SetFontBtn, InstanceLimit);
    setTabOrder(InstanceLimit, traceLevel);
    setTabOrder(traceLevel, LMRProtocolMode);
    setTabOrder(LMRProtocolMode, LMRisDefaultProtocol);
}

void TForm3::loadSettings() {
    const IniFile ini(iniPath_);
    AutoConn->setChecked(ini.readBool("default", "autoconnect", true));
    AutoReconnect->setChecked(ini.readBool("default", "reconnect", false));
    hostsInFile_ = std::max(0, ini.readInteger("hosts", "count", 0));
    for (int n = 0; n < hostsInFile_; ++n) {
        const std::string index = std::to_string(n);
        HostName->addItem(QString::fromStdString(ini.readString("hosts", "hostname" + index, "localhost")));
        HostPort->addItem(QString::fromStdString(ini.readString("hosts", "hostport" + index, "23")));
    }
    const int hostnum = ini.readInteger("default", "hostnum", 0);
    HostName->setCurrentIndex(hostnum >= 0 && hostnum < hostsInFile_ ? hostnum : (hostsInFile_ > 0 ? 0 : -1));
    HostPort->setCurrentIndex(HostName->currentIndex());
    LMRisDefaultProtocol->setChecked(ini.readBool("Protocol", "LMRisDefaultProtocol", true));
    LMRProtocolMode->setChecked(ini.readBool("Protocol", "LMRProtocolMode", true));
    rows_ = clamp(ini.readInteger("default", "rows", 25), 24, 200);
    columns_ = clamp(ini.readInteger("default", "columns", 80), 79, 132);
    fontColor_ = ini.readInteger("default", "fontcolor", 65535);
    bkgColor_ = ini.readInteger("default", "bkgcolor", 8388608);
    InstanceLimit->setValue(ini.readInteger("default", "instancelimit", 2));
    traceLevel->setValue(ini.readInteger("default", "tracelevel", 2));
    traceLevelChange(traceLevel->value());
}

void TForm3::setTexts() {
    auto text = [this](int id) { return services_.text ? services_.text(id) : QString::number(id); };
    setWindowTitle(text(13000));
    PageControl1->setTabText(0, text(13001));
    PageControl1->setTabText(1, text(13002));
    HostName->setToolTip(text(13003));
    HostPort->setToolTip(text(13004));
    AddHostBtn->setText(text(13005));
    AddHostBtn->setToolTip(text(13006));
    DelHostBtn->setText(text(13007));
    DelHostBtn->setToolTip(text(13008));
    UseHostBtn->setText(text(13009));
    UseHostBtn->setToolTip(text(13010));
    AutoConn->setText(text(13011));
    AutoConn->setToolTip(text(13012));
    AutoReconnect->setText(text(13013));
    AutoReconnect->setToolTip(text(13014));
    SetFontBtn->setText(text(13015));
    SetFontBtn->setToolTip(text(13016));
    instanceLabel_->setText(text(13017));
    InstanceLimit->setToolTip(text(13018));
    traceLabel_->setText(text(13019));
    traceLevel->setToolTip(text(13020));
    PerformanceAlert->setText(text(13021));
    LMRProtocolMode->setText(text(13022));
    LMRProtocolMode->setToolTip(text(13023));
    LMRisDefaultProtocol->setText(text(13024));
    LMRisDefaultProtocol->setToolTip(text(13025));
    BitBtn2->setText(text(13027));
    hostLabel_->setText(text(13028));
    portLabel_->setText(text(13029));
    static_cast<QGroupBox*>(protocolGroup_)->setTitle(text(13035));
    OKBtn->setText(text(4000));
}

QString TForm3::chosenHost() const { return HostName->currentText().trimmed(); }
QString TForm3::chosenPort() const { return HostPort->currentText().trimmed(); }

void TForm3::HostNameChange(int index) { HostPort->setCurrentIndex(index); }

void TForm3::AddHostBtnClick() {
    const QString host = HostName->currentText().trimmed();
    const QString port = HostPort->currentText().trimmed();
    // A host the program could never reach is not added.
    if (host.isEmpty() || host.contains(QLatin1Char(' '))) {
        warn(QStringLiteral("Type the host's name (or address) before pressing Add; a host name has no blanks."));
        return;
    }
    bool numeric = false;
    const int number = port.toInt(&numeric);
    if (!port.isEmpty() && (!numeric || number < 1 || number > 65535)) {
        warn(QStringLiteral("The port must be a number from 1 to 65535 (23 when left empty)."));
        return;
    }
    HostPort->addItem(port.isEmpty() ? QStringLiteral("23") : port);
    HostName->addItem(host);
    HostName->setCurrentIndex(HostName->count() - 1);
    HostPort->setCurrentIndex(HostName->currentIndex());
}

void TForm3::DelHostBtnClick() {
    const int index = HostName->currentIndex();
    if (index < 0) return;
    HostName->removeItem(index);
    if (index < HostPort->count()) HostPort->removeItem(index);
    // The second entry, as far as the list reaches.
    const int next = std::min(1, HostName->count() - 1);
    HostName->setCurrentIndex(next);
    HostPort->setCurrentIndex(next);
    if (next < 0) {
        HostName->setEditText(QString());
        HostPort->setEditText(QString());
    }
}

void TForm3::UseHostBtnClick() {
    hostChosen_ = true;
    IniFile(iniPath_).writeInteger("default", "hostnum", HostName->currentIndex());
}

void TForm3::SetFontBtnClick() {
    CanvasFont chosen = font_;
    bool ok = false;
    if (services_.chooseFont) {
        ok = services_.chooseFont(chosen);
    } else {
        QFont start = QtCanvas::qfontFor(font_);
        const QFont picked =
            QFontDialog::getFont(&ok, start, this, QString(), QFontDialog::MonospacedFonts);
        if (ok) {
            chosen.face = picked.family().toStdString();
            chosen.pointSize = picked.pointSize() > 0 ? picked.pointSize() : font_.pointSize;
            chosen.bold = picked.bold();
        }
    }
    if (!ok) return;
    font_ = chosen;
    if (services_.applyFont) services_.applyFont(font_);
}

void TForm3::traceLevelChange(int level) { PerformanceAlert->setVisible(level > 4); }

void TForm3::OKBtnClick() {
    // Only the entries of the lists are saved, in the order they stand; a
    // host typed into the box but not added is not.
    IniChanges changes;
    changes.writeInteger("default", "hostnum", HostName->currentIndex());
    const int count = HostName->count();
    for (int n = 0; n < count; ++n) {
        const std::string index = std::to_string(n);
        changes.writeString("hosts", "hostname" + index, HostName->itemText(n).toStdString());
        changes.writeString("hosts", "hostport" + index,
                            (n < HostPort->count() ? HostPort->itemText(n) : QStringLiteral("23")).toStdString());
    }
    // Hosts deleted from the end of the list leave no entries behind.
    for (int n = count; n < hostsInFile_; ++n) {
        changes.deleteKey("hosts", "hostname" + std::to_string(n));
        changes.deleteKey("hosts", "hostport" + std::to_string(n));
    }
    changes.writeInteger("hosts", "count", count);
    changes.writeBool("default", "autoconnect", AutoConn->isChecked());
    changes.writeBool("default", "reconnect", AutoReconnect->isChecked());
    changes.writeBool("default", "fontbold", font_.bold);
    changes.writeInteger("default", "fontcharset", font_.charset);
    changes.writeString("default", "font", font_.face);
    changes.writeInteger("default", "fontsize", font_.pointSize);
    changes.writeInteger("default", "fontcolor", fontColor_);
    changes.writeInteger("default", "bkgcolor", bkgColor_);
    changes.writeInteger("default", "rows", rows_);
    changes.writeInteger("default", "columns", columns_);
    changes.writeInteger("default", "instancelimit", InstanceLimit->value());
    changes.writeBool("Protocol", "LMRisDefaultProtocol", LMRisDefaultProtocol->isChecked());
    changes.writeBool("Protocol", "LMRProtocolMode", LMRProtocolMode->isChecked());
    changes.writeInteger("default", "tracelevel", traceLevel->value());
    if (!IniFile(iniPath_).apply(changes)) {
        // The session takes the settings all the same; the operator is told
        // that they will not be there at the next start.
        warn(QStringLiteral("The settings could not be saved to %1.\nThey apply to this session only.")
                 .arg(QString::fromStdString(iniPath_)));
    }
    accept();
}

void TForm3::warn(const QString& text) {
    if (services_.warn) services_.warn(text);
    else QMessageBox::warning(this, windowTitle(), text);
}
