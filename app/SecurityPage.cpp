// TSecurityPage: see SecurityPage.h.
#include "app/SecurityPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/IniFile.h"
#include "core/IniKeys.h"
#include "protocol/ExeprogPolicy.h"

namespace {

// Linear search, used to drop repeats and to tell entries the operator added from those deleted.
bool contains(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

}  // namespace

// The texts are read once, here. fromAnsi and toAnsi are kept because load, the item texts and
// listed convert entries later.
TSecurityPage::TSecurityPage(const std::function<QString(int)>& text,
                             std::function<QString(const std::string&)> fromAnsi,
                             std::function<std::string(const QString&)> toAnsi, QWidget* parent)
    : QWidget(parent), fromAnsi_(std::move(fromAnsi)), toAnsi_(std::move(toAnsi)) {
    auto* page = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Each item's data is the policy word that load looks up with findData and addChanges writes.
    // Only the shown text comes from the language.
    ExeprogPolicy = new QComboBox;
    ExeprogPolicy->addItem(text(13083), QStringLiteral("ask"));
    ExeprogPolicy->addItem(text(13084), QStringLiteral("allow"));
    ExeprogPolicy->addItem(text(13085), QStringLiteral("deny"));
    ExeprogPolicy->setToolTip(text(13086));
    auto* policyLabel = new QLabel(text(13087));
    policyLabel->setBuddy(ExeprogPolicy);
    form->addRow(policyLabel, ExeprogPolicy);
    page->addLayout(form);
    auto* listLabel = new QLabel(text(13088));
    listLabel->setWordWrap(true);
    page->addWidget(listLabel);
    ExeprogList = new QListWidget;
    ExeprogList->setToolTip(text(13089));
    listLabel->setBuddy(ExeprogList);
    ExeprogList->setAccessibleName(text(13090));  // a list takes no name from its label
    page->addWidget(ExeprogList);
    auto* addRow = new QHBoxLayout;
    ExeprogEntry = new QLineEdit;
    ExeprogEntry->setToolTip(text(13091));
    AddProgramBtn = new QPushButton(text(13092));
    AddProgramBtn->setToolTip(text(13093));
    DelProgramBtn = new QPushButton(text(13094));
    DelProgramBtn->setToolTip(text(13095));
    // Neither button becomes the dialog's default when focused; Return in the entry adds through
    // returnPressed below.
    for (QPushButton* b : {AddProgramBtn, DelProgramBtn}) b->setAutoDefault(false);
    auto* entryLabel = new QLabel(text(13096));
    entryLabel->setBuddy(ExeprogEntry);
    addRow->addWidget(entryLabel);
    addRow->addWidget(ExeprogEntry, 1);
    addRow->addWidget(AddProgramBtn);
    addRow->addWidget(DelProgramBtn);
    page->addLayout(addRow);
    connect(AddProgramBtn, &QPushButton::clicked, this, [this] { AddProgramBtnClick(); });
    connect(DelProgramBtn, &QPushButton::clicked, this, [this] { DelProgramBtnClick(); });
    connect(ExeprogEntry, &QLineEdit::returnPressed, this, [this] { AddProgramBtnClick(); });
}

void TSecurityPage::load(const IniFile& ini) {
    // openedPolicy_ holds the mode as modeName spells it, the same form as the items' data, so an
    // unchanged choice compares equal in addChanges and writes nothing.
    const TExeprogPolicy::Mode mode = TExeprogPolicy::parseMode(ini.read(inikey::exeprogPolicy));
    openedPolicy_ = std::string(TExeprogPolicy::modeName(mode));
    ExeprogPolicy->setCurrentIndex(ExeprogPolicy->findData(QString::fromStdString(openedPolicy_)));
    // openedList_ is the snapshot addChanges compares against to tell what was added or deleted on
    // this page.
    openedList_ = TExeprogPolicy::entriesIn(ini);
    ExeprogList->clear();
    for (const std::string& entry : openedList_) {
        auto* item = new QListWidgetItem(fromAnsi_(entry), ExeprogList);
        // An entry edited in place counts as the old one deleted and the new one added.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

// The text is trimmed and empty text adds nothing. A repeat is listed here but dropped by
// listed().
void TSecurityPage::AddProgramBtnClick() {
    const QString text = ExeprogEntry->text().trimmed();
    if (text.isEmpty()) return;
    auto* item = new QListWidgetItem(text, ExeprogList);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    ExeprogList->setCurrentItem(item);
    ExeprogEntry->clear();
}

// With no current item this deletes a null pointer, which does nothing.
void TSecurityPage::DelProgramBtnClick() { delete ExeprogList->currentItem(); }

// Entries in list order, trimmed and converted to ANSI, with empty ones and repeats dropped. For
// example, "a", " a " and "" give just "a".
std::vector<std::string> TSecurityPage::listed() const {
    std::vector<std::string> out;
    for (int i = 0; i < ExeprogList->count(); ++i) {
        const std::string entry = toAnsi_(ExeprogList->item(i)->text().trimmed());
        if (!entry.empty() && !contains(out, entry)) out.push_back(entry);
    }
    return out;
}

void TSecurityPage::addChanges(const IniFile& ini, IniChanges& changes) const {
    const std::string policy = ExeprogPolicy->currentData().toString().toStdString();
    // A missing policy means ask: it is written only when changed here.
    if (policy != openedPolicy_) changes.write(inikey::exeprogPolicy, policy);

    // The file's list as it stands now, less what the operator deleted
    // here, plus what was added here (an edited entry is both).
    const std::vector<std::string> now = listed();
    const std::vector<std::string> inFile = TExeprogPolicy::entriesIn(ini);
    // Example: opened with {a,b}, the page now shows {b,c}, and the file now holds {a,b,d}. a was
    // deleted here, so it goes. b is kept, and d was added elsewhere, so it stays. c was added
    // here and comes last, giving {b,d,c}.
    std::vector<std::string> result;
    for (const std::string& entry : inFile)
        if ((contains(now, entry) || !contains(openedList_, entry)) && !contains(result, entry))
            result.push_back(entry);
    for (const std::string& entry : now)
        if (!contains(openedList_, entry) && !contains(result, entry)) result.push_back(entry);
    // Entries past the cap are dropped from the end.
    if (result.size() > static_cast<size_t>(TExeprogPolicy::MaxEntries))
        result.resize(static_cast<size_t>(TExeprogPolicy::MaxEntries));

    // Written as allow0, allow1, ... when it differs from the file's.
    bool same = true;
    // Each allowN key is compared with its slot of the result, a missing key reading as empty,
    // until the first difference.
    for (int n = 0; n < TExeprogPolicy::MaxEntries && same; ++n) {
        const std::string stored = ini.read(inikey::exeprogAllow.at(n));
        same = stored ==
               (static_cast<size_t>(n) < result.size() ? result[static_cast<size_t>(n)] : std::string());
    }
    // Nothing is written when the file already holds exactly this list in this order.
    if (same) return;
    // Every slot is rewritten in order. Keys past the new end are deleted, so no old entry lingers
    // after a shorter list.
    for (int n = 0; n < TExeprogPolicy::MaxEntries; ++n) {
        const IniKey<std::string> key = inikey::exeprogAllow.at(n);
        if (static_cast<size_t>(n) < result.size())
            changes.write(key, result[static_cast<size_t>(n)]);
        else if (ini.contains(key))
            changes.deleteKey(key);
    }
}
