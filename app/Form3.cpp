// TForm3: see Form3.h.
#include "app/Form3.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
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
#include <cstdlib>
#include <limits>

#include "app/SecurityPage.h"
#include "app/TabPages.h"
#include "core/IniKeys.h"
#include "platform/qt/QtCanvas.h"

namespace {

// The host list entry's TLS flag, beside its origin.
constexpr int kTlsRole = Qt::UserRole + 1;

bool sameFont(const CanvasFont& a, const CanvasFont& b) {
    return a.face == b.face && a.pointSize == b.pointSize && a.bold == b.bold && a.charset == b.charset;
}

// The font the font dialog opens on: the face the screen really draws with
// and, of that face's styles, the upright one nearest the screen font's
// weight. A font that names no style leaves the dialog to guess, and it
// can take a slanted style of the face.
QFont fontDialogStart(const CanvasFont& font) {
    QFont start = QtCanvas::qfontFor(font);
    const QString family = QFontInfo(start).family();
    const int wanted = font.bold ? QFont::Bold : QFont::Normal;
    QString style;
    int nearest = std::numeric_limits<int>::max();
    for (const QString& s : QFontDatabase::styles(family)) {
        // Oblique styles are no italic ones to the font database: the style
        // of the font they give tells both apart from upright.
        if (QFontDatabase::font(family, s, font.pointSize).style() != QFont::StyleNormal) continue;
        const int distance = std::abs(QFontDatabase::weight(family, s) - wanted);
        if (distance < nearest) {
            nearest = distance;
            style = s;
        }
    }
    start.setFamily(family);
    if (!style.isEmpty()) start.setStyleName(style);
    return start;
}

}  // namespace

TForm3::TForm3(std::string iniPath, const CanvasFont& screenFont, Services services, QWidget* parent)
    : QDialog(parent),
      iniPath_(std::move(iniPath)),
      font_(screenFont),
      services_(std::move(services)),
      openedFont_(screenFont) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (!services_.fromAnsi)
        services_.fromAnsi = [](const std::string& s) {
            return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
        };
    if (!services_.toAnsi) services_.toAnsi = [](const QString& s) { return s.toLatin1().toStdString(); };
    if (!services_.text) services_.text = [](int id) { return QString::number(id); };
    buildControls();
    loadSettings();
    setTexts();
    PageControl1->setCurrentWidget(LocalSettings);
}

void TForm3::buildControls() {
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    layout->addWidget(PageControl1);
    turnPagesByKeyboard(PageControl1);
    PageControl1->addTab(buildConnectionsPage(), QString());
    PageControl1->addTab(buildLocalPage(), QString());
    SecuritySettings = new TSecurityPage(services_.text, services_.fromAnsi, services_.toAnsi);
    PageControl1->addTab(SecuritySettings, QString());
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    BitBtn2 = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    OKBtn->setDefault(true);
    layout->addWidget(buttons);
    connectControls();
}

// Connections: the host list, its buttons and the two connection options.
QWidget* TForm3::buildConnectionsPage() {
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
    SecureHost = new QCheckBox;
    hostForm->addRow(QString(), SecureHost);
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
    return ConnectionSettings;
}

// Local: the font, the instance limit, the trace level, the protocol modes.
QWidget* TForm3::buildLocalPage() {
    LocalSettings = new QWidget;
    auto* local = new QVBoxLayout(LocalSettings);
    SetFontBtn = new QPushButton;
    SetFontBtn->setAutoDefault(false);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(SetFontBtn);
    FontInUse = new QLabel;
    fontRow->addWidget(FontInUse);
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
    return LocalSettings;
}

// The buttons' actions and the keyboard's tab order through both pages.
void TForm3::connectControls() {
    connect(HostName, &QComboBox::currentIndexChanged, this, [this](int index) { HostNameChange(index); });
    connect(SecureHost, &QCheckBox::clicked, this, [this](bool checked) { SecureHostClick(checked); });
    connect(AddHostBtn, &QPushButton::clicked, this, [this] { AddHostBtnClick(); });
    connect(DelHostBtn, &QPushButton::clicked, this, [this] { DelHostBtnClick(); });
    connect(UseHostBtn, &QPushButton::clicked, this, [this] { UseHostBtnClick(); });
    connect(SetFontBtn, &QPushButton::clicked, this, [this] { SetFontBtnClick(); });
    connect(traceLevel, &QSpinBox::valueChanged, this, [this](int level) { traceLevelChange(level); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(HostName, HostPort);
    setTabOrder(HostPort, SecureHost);
    setTabOrder(SecureHost, AddHostBtn);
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
    AutoConn->setChecked(ini.read(inikey::autoconnect));
    AutoReconnect->setChecked(ini.read(inikey::reconnect));
    opened_.hosts = readHosts(ini);
    const int hosts = static_cast<int>(opened_.hosts.size());
    for (int n = 0; n < hosts; ++n) {
        // Each entry remembers its position in the file, so that OK knows
        // which of the file's hosts the operator deleted.
        HostName->addItem(services_.fromAnsi(opened_.hosts[n].name), n);
        HostName->setItemData(n, opened_.hosts[n].tls, kTlsRole);
        HostPort->addItem(services_.fromAnsi(opened_.hosts[n].port));
    }
    const int hostnum = ini.read(inikey::hostnum);
    HostName->setCurrentIndex(hostnum >= 0 && hostnum < hosts ? hostnum : (hosts > 0 ? 0 : -1));
    HostPort->setCurrentIndex(HostName->currentIndex());
    HostNameChange(HostName->currentIndex());
    opened_.selected = HostName->currentIndex();
    LMRisDefaultProtocol->setChecked(ini.read(inikey::lmrIsDefaultProtocol));
    LMRProtocolMode->setChecked(ini.read(inikey::lmrProtocolMode));
    rows_ = ini.read(inikey::rows);
    columns_ = ini.read(inikey::columns);
    fontColor_ = ini.read(inikey::fontcolor);
    bkgColor_ = ini.read(inikey::bkgcolor);
    InstanceLimit->setValue(ini.read(inikey::instancelimit));
    traceLevel->setValue(ini.read(inikey::tracelevel));
    traceLevelChange(traceLevel->value());
    opened_.autoconnect = AutoConn->isChecked();
    opened_.reconnect = AutoReconnect->isChecked();
    opened_.lmrDefault = LMRisDefaultProtocol->isChecked();
    opened_.lmrMode = LMRProtocolMode->isChecked();
    opened_.instanceLimit = InstanceLimit->value();
    opened_.traceLevel = traceLevel->value();
    SecuritySettings->load(ini);
}

void TForm3::setTexts() {
    const auto& text = services_.text;
    setWindowTitle(text(13000));
    PageControl1->setTabText(0, text(13001));
    PageControl1->setTabText(1, text(13002));
    PageControl1->setTabText(2, text(13082));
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
    FontInUse->setText(fontInUseText());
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
    SecureHost->setText(text(13080));
    SecureHost->setToolTip(text(13081));
    static_cast<QGroupBox*>(protocolGroup_)->setTitle(text(13035));
    OKBtn->setText(text(4000));
}

std::string TForm3::chosenHost() const { return services_.toAnsi(HostName->currentText().trimmed()); }
std::string TForm3::chosenPort() const { return services_.toAnsi(HostPort->currentText().trimmed()); }
bool TForm3::chosenSecure() const { return SecureHost->isChecked(); }

int TForm3::originOf(int n) const {
    const QVariant origin = HostName->itemData(n);
    return origin.isValid() ? origin.toInt() : -1;
}

TForm3::Host TForm3::hostAt(int n) const {
    return {services_.toAnsi(HostName->itemText(n)),
            services_.toAnsi(n < HostPort->count() ? HostPort->itemText(n) : QStringLiteral("23")),
            HostName->itemData(n, kTlsRole).toBool()};
}

void TForm3::HostNameChange(int index) {
    HostPort->setCurrentIndex(index);
    if (index >= 0) SecureHost->setChecked(HostName->itemData(index, kTlsRole).toBool());
}

// The box sets the selected host's flag while the host box shows that
// host; for a name typed anew it only says how Add will add it.
void TForm3::SecureHostClick(bool checked) {
    const int index = HostName->currentIndex();
    if (index >= 0 && HostName->currentText() == HostName->itemText(index))
        HostName->setItemData(index, checked, kTlsRole);
}

void TForm3::AddHostBtnClick() {
    const QString host = HostName->currentText().trimmed();
    const QString port = HostPort->currentText().trimmed();
    // A host the program could never reach is not added.
    if (host.isEmpty() || host.contains(QLatin1Char(' '))) {
        warn(QStringLiteral(
            "Type the host's name (or address) before pressing Add; a host name has no blanks."));
        return;
    }
    bool numeric = false;
    const int number = port.toInt(&numeric);
    if (!port.isEmpty() && (!numeric || number < 1 || number > 65535)) {
        warn(
            QStringLiteral("The port must be a number from 1 to 65535 (23 when left empty, 992 for a "
                           "secure host)."));
        return;
    }
    const bool secure = SecureHost->isChecked();
    HostPort->addItem(port.isEmpty() ? (secure ? QStringLiteral("992") : QStringLiteral("23")) : port);
    HostName->addItem(host);
    HostName->setItemData(HostName->count() - 1, secure, kTlsRole);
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
    IniFile(iniPath_).write(inikey::hostnum, HostName->currentIndex());
}

void TForm3::SetFontBtnClick() {
    CanvasFont chosen = font_;
    bool ok = false;
    if (services_.chooseFont) {
        ok = services_.chooseFont(chosen);
    } else {
        const QFont start = fontDialogStart(font_);
        const QFont picked = QFontDialog::getFont(&ok, start, this, QString(), QFontDialog::MonospacedFonts);
        if (ok) {
            chosen.face = picked.family().toStdString();
            chosen.pointSize = picked.pointSize() > 0 ? picked.pointSize() : font_.pointSize;
            chosen.bold = picked.bold();
        }
    }
    if (!ok) return;
    font_ = chosen;
    if (services_.applyFont) services_.applyFont(font_);
    FontInUse->setText(fontInUseText());
}

QString TForm3::fontInUseText() const {
    auto text = [this](int id) { return services_.text ? services_.text(id) : QString::number(id); };
    const ScreenFace face = QtCanvas::faceFor(font_);
    QString line = text(13097) + face.family;
    if (face.fallback()) line += text(13098) + QString::fromStdString(font_.face) + text(13099);
    return line;
}

void TForm3::traceLevelChange(int level) { PerformanceAlert->setVisible(level > 4); }

std::vector<TForm3::Host> TForm3::readHosts(const IniFile& ini) {
    std::vector<Host> hosts(static_cast<std::size_t>(ini.read(inikey::hostCount)));
    for (int n = 0; n < static_cast<int>(hosts.size()); ++n)
        hosts[static_cast<std::size_t>(n)] = {ini.read(inikey::hostname.at(n)),
                                              ini.read(inikey::hostport.at(n)),
                                              ini.read(inikey::hosttls.at(n))};
    return hosts;
}

void TForm3::OKBtnClick() {
    if (firstStart_ && !HostName->currentText().trimmed().isEmpty()) {
        // The typed host joins the list unless it is there already; a host
        // Add refuses keeps the dialog open with its warning.
        const int at = HostName->findText(HostName->currentText().trimmed());
        const QString port = HostPort->currentText().trimmed();
        if (at < 0 || (!port.isEmpty() && HostPort->itemText(at) != port)) {
            const int before = HostName->count();
            AddHostBtnClick();
            if (HostName->count() == before) return;
        } else {
            HostName->setCurrentIndex(at);
        }
        UseHostBtnClick();
    }
    IniFile ini(iniPath_);
    if (!ini.merge([this, &ini] { return changesAgainst(ini); })) {
        // The session takes the settings all the same; the operator is told
        // that they will not be there at the next start.
        warn(QStringLiteral("The settings could not be saved to %1.\nThey apply to this session only.")
                 .arg(QString::fromStdString(iniPath_)));
    }
    accept();
}

// The host list: the file's list as it stands now, less the hosts the
// operator deleted here, plus the hosts added here at its end. A host is
// known by its name and port, at the position it had when the dialog
// opened if it is still there. Only list entries count: a host typed into
// the box but not added is not saved.
TForm3::HostMerge TForm3::mergeHosts(const std::vector<Host>& inFile) const {
    const std::size_t openedCount = opened_.hosts.size();
    std::vector<int> nowAt(openedCount, -1);  // opened position -> position in inFile
    std::vector<bool> matched(inFile.size(), false);
    for (std::size_t i = 0; i < openedCount; ++i) {
        if (i < inFile.size() && inFile[i] == opened_.hosts[i]) {
            nowAt[i] = static_cast<int>(i);
            matched[i] = true;
        }
    }
    for (std::size_t i = 0; i < openedCount; ++i) {
        for (std::size_t j = 0; nowAt[i] < 0 && j < inFile.size(); ++j) {
            if (!matched[j] && inFile[j] == opened_.hosts[i]) {
                nowAt[i] = static_cast<int>(j);
                matched[j] = true;
            }
        }
    }
    std::vector<bool> kept(openedCount, false);
    for (int n = 0; n < HostName->count(); ++n)
        if (originOf(n) >= 0) kept[static_cast<std::size_t>(originOf(n))] = true;
    std::vector<bool> deleted(inFile.size(), false);
    for (std::size_t i = 0; i < openedCount; ++i)
        if (!kept[i] && nowAt[i] >= 0) deleted[static_cast<std::size_t>(nowAt[i])] = true;

    HostMerge m;
    std::vector<Host>& hosts = m.hosts;
    std::vector<int>& fileToList = m.fileToList;
    fileToList.assign(inFile.size(), -1);
    for (std::size_t j = 0; j < inFile.size(); ++j) {
        if (deleted[j]) continue;
        fileToList[j] = static_cast<int>(hosts.size());
        hosts.push_back(inFile[j]);
    }
    // Where each entry of the dialog's list stands in the new list (-1: a
    // host of the dialog that another program has deleted meanwhile).
    std::vector<int>& entryToList = m.entryToList;
    entryToList.assign(static_cast<std::size_t>(HostName->count()), -1);
    for (int n = 0; n < HostName->count(); ++n) {
        const int origin = originOf(n);
        if (origin < 0) {
            entryToList[static_cast<std::size_t>(n)] = static_cast<int>(hosts.size());
            hosts.push_back(hostAt(n));
        } else if (nowAt[static_cast<std::size_t>(origin)] >= 0) {
            entryToList[static_cast<std::size_t>(n)] =
                fileToList[static_cast<std::size_t>(nowAt[static_cast<std::size_t>(origin)])];
        }
    }
    return m;
}

IniChanges TForm3::changesAgainst(const IniFile& ini) const {
    const std::vector<Host> inFile = readHosts(ini);
    HostMerge merged = mergeHosts(inFile);
    // Each host of the dialog's list is secure as the operator left it.
    for (int n = 0; n < HostName->count(); ++n) {
        const int at = merged.entryToList[static_cast<std::size_t>(n)];
        if (at >= 0)
            merged.hosts[static_cast<std::size_t>(at)].tls = HostName->itemData(n, kTlsRole).toBool();
    }
    const std::vector<Host>& hosts = merged.hosts;
    const std::vector<int>& fileToList = merged.fileToList;
    const std::vector<int>& entryToList = merged.entryToList;

    // The host to use: the one the operator selected here, or, when the
    // selection was left as it opened, the one the file names now; each
    // at its position in the new list.
    const int current = HostName->currentIndex();
    const int ours = current >= 0 ? entryToList[static_cast<std::size_t>(current)] : -1;
    const int fileHostnum = ini.read(inikey::hostnum);
    const int theirs = fileHostnum >= 0 && static_cast<std::size_t>(fileHostnum) < inFile.size()
                           ? fileToList[static_cast<std::size_t>(fileHostnum)]
                           : -1;
    const bool selectionChanged = hostChosen_ || (current >= 0 ? originOf(current) : -1) != opened_.selected;
    int hostnum = selectionChanged ? (ours >= 0 ? ours : theirs) : (theirs >= 0 ? theirs : ours);
    if (hostnum < 0 && !hosts.empty()) hostnum = 0;

    // The keys in the order they always had. A setting the operator left
    // as it was keeps what the file holds now (another program may have
    // set it meanwhile); it is written only where the file lacks it.
    IniChanges changes;
    const auto setting = [&](const auto& key, const auto& value, bool changed) {
        if (changed || !ini.contains(key)) changes.write(key, value);
    };
    changes.write(inikey::hostnum, hostnum);
    for (int n = 0; n < static_cast<int>(hosts.size()); ++n) {
        changes.write(inikey::hostname.at(n), hosts[static_cast<std::size_t>(n)].name);
        changes.write(inikey::hostport.at(n), hosts[static_cast<std::size_t>(n)].port);
        // Written for secure hosts only: a plain host list stays as it was.
        if (hosts[static_cast<std::size_t>(n)].tls)
            changes.write(inikey::hosttls.at(n), true);
        else if (ini.contains(inikey::hosttls.at(n)))
            changes.deleteKey(inikey::hosttls.at(n));
    }
    // A shorter list leaves no entries behind, nor do earlier leftovers
    // past the end of the list.
    for (int n = static_cast<int>(hosts.size());; ++n) {
        const IniKey<std::string> name = inikey::hostname.at(n), port = inikey::hostport.at(n);
        const IniKey<bool> tls = inikey::hosttls.at(n);
        const bool hasName = ini.contains(name), hasPort = ini.contains(port), hasTls = ini.contains(tls);
        if (static_cast<std::size_t>(n) >= inFile.size() && !hasName && !hasPort && !hasTls) break;
        if (hasName) changes.deleteKey(name);
        if (hasPort) changes.deleteKey(port);
        if (hasTls) changes.deleteKey(tls);
    }
    changes.write(inikey::hostCount, static_cast<int>(hosts.size()));
    setting(inikey::autoconnect, AutoConn->isChecked(), AutoConn->isChecked() != opened_.autoconnect);
    setting(inikey::reconnect, AutoReconnect->isChecked(), AutoReconnect->isChecked() != opened_.reconnect);
    const bool fontChanged = !sameFont(font_, openedFont_);
    setting(inikey::fontbold, font_.bold, fontChanged);
    setting(inikey::fontcharset, font_.charset, fontChanged);
    setting(inikey::font, font_.face, fontChanged);
    setting(inikey::fontsize, font_.pointSize, fontChanged);
    setting(inikey::fontcolor, fontColor_, false);
    setting(inikey::bkgcolor, bkgColor_, false);
    setting(inikey::rows, rows_, false);
    setting(inikey::columns, columns_, false);
    setting(inikey::instancelimit, InstanceLimit->value(), InstanceLimit->value() != opened_.instanceLimit);
    setting(inikey::lmrIsDefaultProtocol, LMRisDefaultProtocol->isChecked(),
            LMRisDefaultProtocol->isChecked() != opened_.lmrDefault);
    setting(inikey::lmrProtocolMode, LMRProtocolMode->isChecked(),
            LMRProtocolMode->isChecked() != opened_.lmrMode);
    setting(inikey::tracelevel, traceLevel->value(), traceLevel->value() != opened_.traceLevel);
    SecuritySettings->addChanges(ini, changes);
    return changes;
}

void TForm3::warn(const QString& text) {
    if (services_.warn)
        services_.warn(text);
    else
        QMessageBox::warning(this, windowTitle(), text);
}
