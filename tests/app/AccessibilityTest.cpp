// What assistive technology gets from the window: the terminal area as a
// text object (the page, the caret at the host's cursor, the selection),
// one text update per painted frame with only the rows that changed, the
// smart keyin field named after the text to its left, status messages
// announced; and the dialogs operable from the keyboard: every control has
// a name and a key of its own among the controls shown with it.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#ifdef KORVID_HAVE_QTEST
#include <QTest>
#endif

#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppSession.h"
#include "app/Form3.h"
#include "app/KeyinEdit.h"
#include "app/Preform.h"
#include "app/ProtocolConfigForm.h"
#include "app/StatusPanel.h"
#include "app/TerminalAccessible.h"
#include "app/TerminalArea.h"
#include "core/Globals.h"
#include "link/Connection.h"

namespace {

// ---------------------------------------------------------------------------
// The name of a field

TEST(FieldNameTest, IsTheLastGroupOfWordsLeftOfTheField) {
    const struct {
        const char* left;
        const char* name;
    } cases[] = {
        {"    Quantity      :", "Quantity"},
        {"    Item number   : ", "Item number"},
        {"Item: 12    Quantity  :", "Quantity"},
        {"Name......", "Name"},
        {"Code_____", "Code"},
        {"\u2551 Account =>", "Account"},  // after a frame's line
        {"", ""},
        {"      ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fieldNameFrom(QString::fromUtf8(c.left)).toStdString(), c.name) << c.left;
}

// ---------------------------------------------------------------------------
// The terminal area as a text object

struct Recorded {
    QAccessible::Event type = QAccessible::InvalidEvent;
    QObject* object = nullptr;
    int position = -1;
    QString removed, inserted;
    QString name;  // the object's accessible name when the event was sent
    QAccessible::Role role = QAccessible::NoRole;
};
std::vector<Recorded> events;

void record(QAccessibleEvent* event) {
    Recorded r;
    r.type = event->type();
    r.object = event->object();
    if (event->type() == QAccessible::TextUpdated) {
        auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
        r.position = update->changePosition();
        r.removed = update->textRemoved();
        r.inserted = update->textInserted();
    } else if (event->type() == QAccessible::TextCaretMoved) {
        r.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
    }
    if (QAccessibleInterface* iface = event->accessibleInterface()) {
        r.name = iface->text(QAccessible::Name);
        r.role = iface->role();
    }
    events.push_back(r);
}

class TerminalAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        // Offscreen, no assistive technology listens: the events are
        // recorded as they would go to it.
        accessibleEvents::record(record);
        session.fakeFrames = true;
        form = &session.start({"-c127.0.0.1:2300"});
        socket = session.sockets.created.front();
        socket->fireLookupDone(0);
        socket->fireConnected(0);
        ASSERT_TRUE(form->connection().isConnected());
        area = form->terminalArea();
        form->show();
        frame = session.frameTimers.created.front();
        settle();
        events.clear();
    }
    void TearDown() override {
        session.stop();
        accessibleEvents::record(nullptr);
    }

    void settle() {
        QCoreApplication::processEvents();
        for (int i = 0; i < 50 && frame->fire(); ++i) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static std::vector<uint8_t> bytes(std::initializer_list<int> codes, const std::string& text = {}) {
        std::vector<uint8_t> out;
        for (int c : codes) out.push_back(static_cast<uint8_t>(c));
        out.insert(out.end(), text.begin(), text.end());
        return out;
    }
    // Host bytes that write text at a row and column (0-based here).
    static std::vector<uint8_t> textAt(int row, int column, const std::string& text) {
        return bytes({0xFC, 0x21, row + 1, column + 1}, text);
    }
    std::vector<Recorded> ofType(QAccessible::Event type) const {
        std::vector<Recorded> out;
        for (const Recorded& r : events)
            if (r.type == type && r.object == area) out.push_back(r);
        return out;
    }
    QAccessibleTextInterface* text() {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area);
        return iface ? iface->textInterface() : nullptr;
    }

    AppSession session;
    TForm1* form = nullptr;
    FakeAsyncSocket* socket = nullptr;
    FakeTimer* frame = nullptr;
    TTerminalArea* area = nullptr;
};

TEST_F(TerminalAccessibleTest, ThePageIsATerminalTextWithLineGraphicsAndTheCaretAtTheCursor) {
    // A frame's corner and line (graphicstring), then text, then the cursor.
    socket->deliver(textAt(2, 4, "Hello"));
    socket->deliver(bytes({0xFC, 0x21, 4, 3, 0xFC, 0x59, 0xC9, 0xCD, 0xCD, 0xBB, 0x14}));
    socket->deliver(bytes({0xFC, 0x21, 6, 11}));
    settle();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Terminal);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Host screen"));
    QAccessibleTextInterface* t = iface->textInterface();
    ASSERT_NE(t, nullptr);
    const int columns = form->globals().columns, rows = form->globals().rows;
    const QString all = t->text(0, t->characterCount());
    const QStringList lines = all.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), rows);
    EXPECT_EQ(lines[2].size(), columns);
    EXPECT_EQ(lines[2].mid(4, 5), QStringLiteral("Hello"));
    EXPECT_EQ(lines[3].mid(2, 4), QString::fromUtf8("\u2554\u2550\u2550\u2557"));
    // Row 5, column 10: the offset of that cell.
    EXPECT_EQ(t->cursorPosition(), 5 * (columns + 1) + 10);
    // The operator's selection, as a range of the text.
    area->setSelection(QRect(QPoint(4, 2), QPoint(8, 2)));
    ASSERT_EQ(t->selectionCount(), 1);
    int start = 0, end = 0;
    t->selection(0, &start, &end);
    EXPECT_EQ(all.mid(start, end - start), QStringLiteral("Hello"));
}

TEST_F(TerminalAccessibleTest, AWholeScreenIsOneUpdateAndLaterOnlyTheChangedRows) {
    const int rows = form->globals().rows, columns = form->globals().columns;
    // A whole screen in one block: one update with every row.
    std::vector<uint8_t> screen;
    for (int r = 0; r < rows; ++r) {
        const auto line = textAt(r, 0, "row " + std::to_string(r));
        screen.insert(screen.end(), line.begin(), line.end());
    }
    socket->deliver(screen);
    settle();
    auto updates = ofType(QAccessible::TextUpdated);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].position, 0);
    EXPECT_EQ(updates[0].inserted.count(QLatin1Char('\n')), rows - 1);
    EXPECT_TRUE(updates[0].inserted.startsWith(QStringLiteral("row 0")));
    // One row changed: the update holds that row only, where it starts.
    events.clear();
    socket->deliver(textAt(7, 0, "seven"));
    settle();
    updates = ofType(QAccessible::TextUpdated);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].position, 7 * (columns + 1));
    EXPECT_EQ(updates[0].removed.trimmed(), QStringLiteral("row 7"));
    EXPECT_EQ(updates[0].inserted.trimmed(), QStringLiteral("seven"));
    // The caret moved to the end of what was written.
    const auto moves = ofType(QAccessible::TextCaretMoved);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().position, 7 * (columns + 1) + 5);
    // A repaint that changes nothing tells nothing.
    events.clear();
    area->update();
    settle();
    EXPECT_TRUE(ofType(QAccessible::TextUpdated).empty());
    EXPECT_TRUE(ofType(QAccessible::TextCaretMoved).empty());
}

TEST_F(TerminalAccessibleTest, ManyBlocksInOneFrameAreOneUpdate) {
    // The first block after a quiet frame is painted at once; the blocks
    // that follow within the frame make one more update between them.
    for (int r = 0; r < 10; ++r) socket->deliver(textAt(r, 0, "block " + std::to_string(r)));
    settle();
    const auto updates = ofType(QAccessible::TextUpdated);
    ASSERT_GE(updates.size(), 1u);
    EXPECT_LE(updates.size(), 2u);
    QString told;
    for (const Recorded& u : updates) told += u.inserted;
    for (int r = 0; r < 10; ++r) EXPECT_TRUE(told.contains(QStringLiteral("block %1").arg(r))) << r;
}

TEST_F(TerminalAccessibleTest, TheOpenFieldIsNamedAfterItsLabelAndARefusalIsAnnounced) {
    // "Quantity:" at row 10, then a whole-number field of 4 after it.
    socket->deliver(textAt(9, 4, "Quantity  :"));
    socket->deliver(bytes({0xFC, 0x41, 10, 17, 4, 0x00, 0x08, 0x00, 0}, std::string("9999") + '\0'));
    settle();
    TKeyinEdit* field = form->keyinEdit();
    ASSERT_FALSE(field->isHidden());
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Quantity"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Quantity"));
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    // A letter in a number field: refused, and the refusal is said.
    events.clear();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(field, &key);
    const QString refusal = QStringLiteral("Only numbers are allowed in this field");
    bool announced = false;
    for (const Recorded& r : events)
        if (r.type == QAccessible::ObjectShow && r.role == QAccessible::Notification && r.name == refusal)
            announced = true;
    EXPECT_TRUE(announced);
}

TEST_F(TerminalAccessibleTest, EveryStatusMessageIsAnnouncedWhole) {
    const std::string longText(300, 'x');
    for (const std::string& text :
         {std::string("Connection closed"), std::string("Connection closed"), longText}) {
        events.clear();
        form->showStatus(text);
        int shown = 0;
        for (const Recorded& r : events)
            if (r.type == QAccessible::ObjectShow && r.role == QAccessible::Notification &&
                r.name == QString::fromStdString(text))
                ++shown;
        EXPECT_EQ(shown, 1) << text.substr(0, 20);
    }
}

// ---------------------------------------------------------------------------
// The dialogs from the keyboard

// The letter after the single '&' of a caption, upper case; 0 when none.
QChar mnemonicOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) continue;
        if (caption[i + 1] != QLatin1Char('&')) return caption[i + 1].toUpper();
        ++i;
    }
    return QChar();
}

// The control's key: its own caption's, else that of the label tied to it.
QChar keyOf(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return mnemonicOf(button->text());
    QWidget* window = control->window();
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == control && !mnemonicOf(label->text()).isNull())
            return mnemonicOf(label->text());
    return QChar();
}

// The page of a tab widget that holds the control; null outside the pages.
QWidget* pageOf(QWidget* control) {
    for (QWidget* w = control; w && w->parentWidget(); w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()))
            if (tabs->indexOf(w) >= 0) return w;
    return nullptr;
}

// Every control the operator can reach with Tab has a name and a key, the
// keys of the controls shown together (a page and what stands beside the
// pages: the tabs, OK, Cancel) differ, and Tab reaches every control.
void checkKeyboardUse(QDialog& dialog, const std::string& what) {
    SCOPED_TRACE(what);
    dialog.show();
    QCoreApplication::processEvents();
    std::map<QWidget*, std::map<QChar, QString>> keysShownWith;  // by page (null: beside them)
    std::vector<QWidget*> controls;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // Disabled controls too: they are enabled as the operator works.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
        if (w->window() != &dialog) continue;  // a drop-down list's pop-up
        // The tabs are checked below; the tab bar's scroll buttons are its own.
        if (qobject_cast<QTabBar*>(w) || qobject_cast<QTabBar*>(w->parentWidget())) continue;
        // The edit boxes inside spin boxes and combo boxes are theirs.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        controls.push_back(w);
    }
    ASSERT_FALSE(controls.empty());
    auto addKey = [&](QWidget* page, QChar key, const QString& name) {
        auto& keys = keysShownWith[page];
        EXPECT_EQ(keys.count(key), 0u)
            << "Alt+" << QString(key).toStdString() << " for both \"" << keys[key].toStdString()
            << "\" and \"" << name.toStdString() << "\"";
        keys[key] = name;
    };
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            const QChar key = mnemonicOf(tabs->tabText(i));
            EXPECT_FALSE(key.isNull()) << "tab " << tabs->tabText(i).toStdString();
            if (!key.isNull()) addKey(nullptr, key, tabs->tabText(i));
        }
    }
    for (QWidget* control : controls) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(iface, nullptr);
        const QString name = iface->text(QAccessible::Name);
        const std::string id = control->metaObject()->className() +
                               (" " + control->objectName().toStdString()) + " \"" + name.toStdString() +
                               "\"";
        EXPECT_FALSE(name.trimmed().isEmpty()) << id;
        const QChar key = keyOf(control);
        EXPECT_FALSE(key.isNull()) << id << " has no key";
        if (!key.isNull()) addKey(pageOf(control), key, name);
    }
    // The keys of a page must differ from those beside the pages too.
    const auto& beside = keysShownWith[nullptr];
    for (const auto& [page, keys] : keysShownWith) {
        if (!page) continue;
        for (const auto& [key, name] : keys)
            EXPECT_EQ(beside.count(key), 0u)
                << "Alt+" << QString(key).toStdString() << " for both \"" << beside.at(key).toStdString()
                << "\" and \"" << name.toStdString() << "\"";
    }
    // Tab from the first control goes round every control of every page.
    std::set<QWidget*> reached;
    QWidget* w = controls.front();
    for (int i = 0; i < 1000 && reached.insert(w).second; ++i) w = w->nextInFocusChain();
    for (QWidget* control : controls)
        EXPECT_TRUE(reached.count(control)) << control->metaObject()->className() << " not reached by Tab";
    dialog.hide();
}

TEST(DialogKeyboardTest, TheSettingsDialog) {
    AppSession s;
    TForm1& f = s.start();
    TForm3::Services services;
    services.text = [&f](int id) { return QString::fromStdString(f.loadStr(id)); };
    TForm3 dialog((s.base / "Korvid.ini").string(), f.screenFont(), std::move(services));
    checkKeyboardUse(dialog, "settings");
}

TprotocolConfigForm::Services protocolServices(TForm1& f) {
    TprotocolConfigForm::Services services;
    services.text = [&f](int id) { return QString::fromStdString(f.loadStr(id)); };
    services.fromAnsi = [](const std::string& s) { return QString::fromStdString(s); };
    services.toAnsi = [](const QString& s) { return s.toStdString(); };
    // With a printer, so that the printing controls take part.
    services.hasPrinter = [] { return true; };
    services.choosePortFont = [](int) { return false; };
    services.reprint = [](int) {};
    services.presetPrintConfig = [](int, const std::string&) { return false; };
    return services;
}

TEST(DialogKeyboardTest, TheProtocolConfigurationDialog) {
    AppSession s;
    TForm1& f = s.start();
    TprotocolConfigForm dialog((s.base / "Korvid.ini").string(), protocolServices(f));
    checkKeyboardUse(dialog, "protocol configuration");
}

TEST(DialogKeyboardTest, ShiftF10OpensAnAuxPortsSerialSettings) {
    AppSession s;
    s.writeIni("[Aux]\ncount=1\nName0=LABEL\n");
    TForm1& f = s.start();
    TprotocolConfigForm dialog((s.base / "Korvid.ini").string(), protocolServices(f));
    dialog.show();
    dialog.AuxPortList->setCurrentRow(0);
    // What Shift+F10 or the Menu key sends to the list that has the focus.
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) shown += a->text() + QLatin1Char(' ');
            menu->close();
        }
    });
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(dialog.AuxPortList, &menuKey);
    EXPECT_EQ(shown.toStdString(), "&Clear Settings &Port &Handshaking &Baud Rate ");
}

#ifdef KORVID_HAVE_QTEST
// Ctrl+Tab turns to the next page and Ctrl+Shift+Tab to the one before,
// from every control of every page (a drop-down list too).
void checkPageTurns(QDialog& dialog, const std::string& what) {
    SCOPED_TRACE(what);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* tabs = dialog.findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    const int count = tabs->count();
    ASSERT_GT(count, 1);
    int checked = 0;
    for (int page = 0; page < count; ++page) {
        for (QWidget* control : tabs->widget(page)->findChildren<QWidget*>()) {
            if (!(control->focusPolicy() & Qt::TabFocus) || control->focusProxy() || !control->isEnabled())
                continue;
            if (control->window() != &dialog) continue;  // a drop-down list's pop-up
            if (qobject_cast<QAbstractSpinBox*>(control->parentWidget()) ||
                qobject_cast<QComboBox*>(control->parentWidget()))
                continue;
            const std::string id = control->metaObject()->className() + (" on page " + std::to_string(page));
            for (const auto& [modifiers, turned] :
                 {std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), (page + 1) % count},
                  std::pair{Qt::ControlModifier | Qt::ShiftModifier, (page + count - 1) % count}}) {
                tabs->setCurrentIndex(page);
                control->setFocus();
                ASSERT_EQ(QApplication::focusWidget(), control) << id;
                QTest::keyClick(control, Qt::Key_Tab, modifiers);
                EXPECT_EQ(tabs->currentIndex(), turned) << id;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, count);
    dialog.hide();
}

TEST(DialogKeyboardTest, CtrlTabTurnsThePagesFromEveryControl) {
    AppSession s;
    TForm1& f = s.start();
    TForm3::Services services;
    services.text = [&f](int id) { return QString::fromStdString(f.loadStr(id)); };
    TForm3 settings((s.base / "Korvid.ini").string(), f.screenFont(), std::move(services));
    checkPageTurns(settings, "settings");
    TprotocolConfigForm protocol((s.base / "Korvid.ini").string(), protocolServices(f));
    checkPageTurns(protocol, "protocol configuration");
}
#endif

TEST(DialogKeyboardTest, ThePrintPreview) {
    TPreform dialog(nullptr);
    checkKeyboardUse(dialog, "preview");
}

}  // namespace
