// TForm1: the road of a keystroke, the Caps Lock follow-up, the connect
// item, the settings question, help and About, and the messages posted to
// the window.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "app/Form1.h"
#include "app/Form3.h"
#include "app/KeyMap.h"
#include "app/OutageBanner.h"
#include "app/PrintScreen.h"
#include "app/ProtocolConfigRunner.h"
#include "app/TerminalArea.h"
#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "core/Logger.h"
#include "link/Connection.h"
#include "macros/Macros.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "platform/PrintService.h"
#include "platform/qt/QtPrintService.h"
#include "protocol/CustomProtocol.h"
#include "screen/CustomScreen.h"
#include "screen/EScreen.h"

// ---------------------------------------------------------------------------
// Keys

bool TForm1::windowKeyPressed(QKeyEvent* event) {
    // The window's own shortcuts (copying the screen, pasting) are no
    // host's keys. The desktop's shortcut handling usually takes them
    // before they get here; events sent straight to the terminal area, and
    // the keys of an open field's edit box, come this way.
    const QKeySequence pressed(event->keyCombination());
    if (pressed == CopyScreentoClipboard1->shortcut()) {
        CopyScreentoClipboard1->trigger();
        return true;
    }
    if (Paste1->shortcuts().contains(pressed)) {
        Paste1->trigger();
        return true;
    }
    // The View menu's keys: Ctrl+Shift with plus, minus or 0 zooms the
    // screen font for the session, with F it is full screen; no host
    // receives these keys. Plus, minus and 0 count with or without the
    // shift they need on the operator's keyboard, and on the keypad.
    if ((event->modifiers() & Qt::ControlModifier) && (event->modifiers() & Qt::ShiftModifier) &&
        !(event->modifiers() & Qt::AltModifier)) {
        QAction* view = nullptr;
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: view = ZoomIn1; break;
        case Qt::Key_Minus:
        case Qt::Key_Underscore: view = ZoomOut1; break;
        case Qt::Key_0:
        case Qt::Key_ParenRight: view = ActualSize1; break;
        case Qt::Key_F: view = FullScreen1; break;
        default: break;
        }
        if (view) {
            view->trigger();
            return true;
        }
    }
    return false;
}

void TForm1::keyPressed(QKeyEvent* event) {
    if (windowKeyPressed(event)) return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    TShiftState shift;
    shift.shift = mods & Qt::ShiftModifier;
    shift.ctrl = mods & Qt::ControlModifier;
    shift.alt = mods & Qt::AltModifier;
    uint32_t vk = virtualKeyOf(event->key(), shift.ctrl, mods & Qt::KeypadModifier,
                               event->nativeVirtualKey());
    if (vk != 0) FormKeyUp(vk, shift);
    const QString text = event->text();
    if (text.isEmpty()) return;
    // Only what types a character on the operator's keyboard goes to the
    // host as one: Delete is a key (X11 gives it the character 0x7F), and
    // Alt with a letter is a menu key (Ctrl+Alt is AltGr and types).
    if (vk == 0x2E) return;
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) return;
    typed(text);
}

void TForm1::typed(const QString& text) {
    // Typed characters go to the host one byte at a time, in the ANSI code page.
    std::string bytes = codePage_->fromUtf8(codePage_->ansiCodePage(), text.toUtf8().toStdString());
    for (char c : bytes) ScreenKeyPress(static_cast<uint8_t>(c));
}

// X11 locks Caps Lock and Num Lock when their key goes down but unlocks
// them only when it comes up: the state read at the press that turns a lock
// off is still "on". The panels and the globals' copies are set again from
// the state the key leaves behind.
void TForm1::keyReleased(QKeyEvent* event) {
    if (event->isAutoRepeat()) return;
    if (event->key() == Qt::Key_CapsLock) {
        globals_->keyboardCapsLock = keyboard_->capsLockOn();
        globals_->setCapsIndicator(globals_->keyboardCapsLock);
    } else if (event->key() == Qt::Key_NumLock) {
        globals_->numLockOn = keyboard_->numLockOn();
        globals_->setNumIndicator(globals_->numLockOn);
    }
}

void TForm1::FormKeyUp(uint32_t virtualKey, const TShiftState& shift) {
    if (virtualKey == 0x14) {
        // The hook is asked about every Caps Lock event, also the ones the
        // program knows to be its own, so that it stays in step with the
        // presses it has seen.
        const int userState = keyboard_->capsLockUserState();
        if (ownCapsLockPress_) {
            ownCapsLockPress_ = false;  // the program's own press
        } else if (userState != 0) {
            globals_->capsLockOn = !globals_->capsLockOn;
            globals_->logger().TraceTLn(5, "setting caps lock from user keystroke");
        }
        globals_->keyboardCapsLock = keyboard_->capsLockOn();
        globals_->setCapsIndicator(globals_->keyboardCapsLock);
    } else if (virtualKey == 0x90) {
        globals_->numLockOn = keyboard_->numLockOn();
        globals_->setNumIndicator(globals_->numLockOn);
    }
    if (protocol_) {
        uint32_t key = virtualKey;
        protocol_->handleDumbKeyin(key, shift);
    }
}

void TForm1::ScreenKeyPress(uint8_t ch) {
    // While a smart keyin field is open its characters are the field's,
    // also those posted to the window (IPC) or typed with the focus here.
    if (protocol_ && protocol_->handleKeyPress(ch)) return;
    if (connection_ && connection_->isConnected()) {
        if (globals_->logger().wants(8)) {
            char line[64];
            std::snprintf(line, sizeof line, "sending key to host [ %c = 0x%2.2x ]", ch, ch);
            globals_->logger().TraceTLn(8, line);
        }
        connection_->sendByte(globals_->translate(ch, 0));
    } else {
        keyboard_->beep();
        showStatus(loadStr(11008));
    }
}

void TForm1::postCharacter(uint8_t ch) {
    QTimer::singleShot(0, this, [this, ch] { ScreenKeyPress(ch); });
}

void TForm1::postKeyDown(uint32_t virtualKey, bool shift, bool ctrl) {
    QTimer::singleShot(0, this, [this, virtualKey, shift, ctrl] {
        TShiftState s;
        s.shift = shift;
        s.ctrl = ctrl;
        FormKeyUp(virtualKey, s);
    });
}

// ---------------------------------------------------------------------------
// Caps Lock follow-up, every 200 ms

void TForm1::Timer1Timer() {
    if (!globals_) return;
    const bool lit = keyboard_->capsLockOn();
    globals_->keyboardCapsLock = lit;
    if (keyboard_->isForeground()) {
        if (!globals_->capsLockOn && lit) {
            ownCapsLockPress_ = true;
            restoreOnLeave_ = false;
            keyboard_->toggleCapsLock();
        } else if (globals_->capsLockOn && !lit) {
            ownCapsLockPress_ = true;
            restoreOnLeave_ = true;
            keyboard_->toggleCapsLock();
        }
    } else if (lit && restoreOnLeave_) {
        // Caps lock goes off for the program in front.
        ownCapsLockPress_ = true;
        restoreOnLeave_ = false;
        keyboard_->toggleCapsLock();
    }
}

void TForm1::toggleCapsLockOff() {
    if (keyboard_->capsLockOn()) keyboard_->toggleCapsLock();
    globals_->capsLockOn = false;
}

// A box shown while the window is being built runs an event loop of its
// own, and the application's activation reaches these handlers then: what
// start-up has not built yet is left alone.
void TForm1::FormActivate() {
    if (!globals_) return;
    globals_->logger().TraceTLn(5, "in TForm1::FormActivate - Gaining focus..");
    active_ = true;
    globals_->numLockOn = keyboard_->numLockOn();
    globals_->setNumIndicator(globals_->numLockOn);
    if (protocol_) protocol_->showCaret();
}

void TForm1::FormDeactivate() {
    if (!globals_) return;
    globals_->logger().TraceTLn(5, "Losing focus..");
    if (protocol_) protocol_->hideCaret();
    active_ = false;
}

// ---------------------------------------------------------------------------
// Menu items

void TForm1::Connect1Click() {
    // While the connection keeps trying to reconnect, the item reads
    // Disconnect and stops it.
    if (!connection_->isConnected() && !connection_->isReconnecting()) {
        protocol_->resetKeyin();
        showStatus(loadStr(11003));
        banner_->connecting(false);
        connection_->connect(host_, port_);
        Connect1->setText(qs(loadStr(11013)));
    } else {
        // The operator's Disconnect ends the session for good: no reconnect
        // follows it, whatever the reconnect setting.
        connection_->close();
        connection_->stopReconnecting();
        protocol_->resetKeyin();
        protocol_->resetScreenSize();
        terminal_->clearSelection();
        showStatus(loadStr(11005));
        Connect1->setText(qs(loadStr(11012)));
        toggleCapsLockOff();
        banner_->stopped();
    }
    showCaption();
    protocol_->setConnection(connection_.get());
}

void TForm1::showSettings() {
    if (box(loadStr(11001) + settingsFileText(), loadStr(11002), BoxIcon::Information, true) !=
        BoxResult::Yes)
        return;
    openSettings(false);
}

void TForm1::openSettings(bool firstStart) {
    // The dialog stays on top: what it opens belongs to it, or it would
    // stand behind it.
    QWidget* owner = nullptr;
    TForm3::Services services;
    services.text = [this](int id) { return qs(loadStr(id)); };
    // A font the operator chose is shown at its own size: the session's
    // zoom ends with it.
    services.applyFont = [this](const CanvasFont& font) {
        fit_.zoom(0, font.pointSize);
        setScreenFont(font);
    };
    services.chooseFont = services_.chooseFont;
    services.warn = [this, &owner](const QString& text) {
        box(ansi(text), loadStr(13000), BoxIcon::Warning, false, owner);
    };
    services.fromAnsi = [this](const std::string& text) { return qs(text); };
    services.toAnsi = [this](const QString& text) { return ansi(text); };
    TForm3 dialog(globals_->iniPath, screenFont_, std::move(services), this);
    owner = &dialog;
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.PageControl1->setCurrentWidget(dialog.ConnectionSettings);
    dialog.setWindowTitle(qs(loadStr(13000)));
    if (!isVisible()) {
        // At start-up the window is not shown yet: the dialog stands in the
        // middle of the screen instead of over it.
        dialog.adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    }
    int result = QDialog::Rejected;
    if (firstStart) {
        // Nothing to connect to yet: the operator starts with the host box.
        dialog.setFirstStart();
        QTimer::singleShot(0, dialog.HostName,
                           [&dialog] { dialog.HostName->setFocus(Qt::OtherFocusReason); });
        result = services_.runFirstSettings ? services_.runFirstSettings(dialog) : dialog.exec();
    } else {
        result = dialog.exec();
    }
    if (result == QDialog::Accepted) {
        protocol_->setConnection(connection_.get());
        if (dialog.hostChosen()) {
            host_ = dialog.chosenHost();
            port_ = dialog.chosenPort();
            const bool secureChanged = dialog.chosenSecure() != secure_;
            secure_ = dialog.chosenSecure();
            connection_->secure = secure_;
            if (!connection_->isConnected() || host_ != connection_->host() || port_ != connection_->port() ||
                secureChanged) {
                connection_->reconnect = false;
                connection_->connect(host_, port_);
                protocol_->resetKeyin();
            }
        }
        connection_->autoconnect = dialog.AutoConn->isChecked();
        connection_->reconnect = dialog.AutoReconnect->isChecked();
        globals_->logger().settraceLevel(dialog.traceLevel->value());
    }
    // A first start left without a host would show an empty window and
    // nothing else: say where a host is entered.
    if (firstStart && (result != QDialog::Accepted || !dialog.hostChosen())) showStatus(loadStr(11390));
    protocol_->hideCaret();
    protocol_->showCaret();
    resizeClient();
}

void TForm1::ProtocolConfig1Click() {
    protocol_->configure();
    protocol_->hideCaret();
    protocol_->showCaret();
}

void TForm1::runProtocolConfig() {
    TMacros* macros = protocol_ ? protocol_->macroTable() : nullptr;
    TAux* auxPorts = protocol_ ? protocol_->auxPorts() : nullptr;
    TEScreen* screen = protocol_ ? protocol_->vxScreen() : nullptr;
    if (!macros || !auxPorts || !screen) return;
    PrintService* printing = services_.printService;
    if (!printing) printing = printService_.get();
    QtPrintService* own = printing == printService_.get() ? printService_.get() : nullptr;
    TProtocolConfigRunner::Hooks hooks;
    hooks.parent = this;
    hooks.loadStr = [this](int id) { return loadStr(id); };
    hooks.fromAnsi = [this](const std::string& text) { return qs(text); };
    hooks.toAnsi = [this](const QString& text) { return ansi(text); };
    hooks.message = [this](const std::string& text, const std::string& caption, QWidget* owner) {
        box(text, caption, BoxIcon::Information, false, owner);
    };
    hooks.reloadLanguage = [this](const std::string& locale) { return reloadLanguage(locale); };
    hooks.language = &language_;
    TProtocolConfigRunner(*globals_, std::move(hooks)).run(*macros, *auxPorts, *screen, printing, own);
}

TEScreen* TForm1::eScreen() { return protocol_ ? protocol_->vxScreen() : nullptr; }

void TForm1::CopyScreentoClipboard1Click() {
    const QRect selected = terminal_->selection();
    TEScreen* screen = eScreen();
    int lines = globals_->rows;
    if (selected.isNull() || !screen) {
        protocol_->copyScreenToClipboard();
    } else {
        globals_->logger().TraceTLn(7, "copying the selection to the clipboard");
        clipboard_->setUnicodeText(
            screen->screenText(selected.top(), selected.left(), selected.bottom(), selected.right()));
        lines = selected.height();
    }
    // The copy is done: the inverted cells go and the operator is told.
    terminal_->clearSelection();
    showMessage(loadStr(11120) + std::to_string(lines) + loadStr(lines == 1 ? 11122 : 11121), false);
}

void TForm1::PrintScreen1Click() {
    const bool blackOnWhite = IniFile(globals_->iniPath).read(inikey::printscreenblackonwhite);
    const TPrintScreen::Result printed = TPrintScreen(*terminal_, baseFolder_).run(this, blackOnWhite);
    if (!printed.error.isEmpty()) {
        showMessage(ansi(printed.error), true);
    } else if (printed.printed) {
        // "Printed the screen to printer X", "Saved the screen as reports/screen.pdf"
        showMessage(printed.toFile ? loadStr(3032) + loadStr(11340) + loadStr(3033) + printed.target
                                   : loadStr(3030) + loadStr(11340) + loadStr(3031) + printed.target,
                    false);
    }
}

void TForm1::Paste1Click() { pasteText(clipboard_->text()); }

void TForm1::publishSelection() {
    const QRect selected = terminal_->selection();
    TEScreen* screen = eScreen();
    if (selected.isNull() || !screen || !clipboard_->supportsSelection()) return;
    clipboard_->setSelectionText(
        screen->screenText(selected.top(), selected.left(), selected.bottom(), selected.right()));
}

void TForm1::pasteSelection() {
    // Where the system keeps the selection apart from the clipboard, the
    // middle button pastes the selection; elsewhere the clipboard.
    if (clipboard_->supportsSelection())
        pasteText(clipboard_->selectionText());
    else
        Paste1Click();
}

void TForm1::pasteText(const std::string& ansiText) {
    // Line ends become Enter; tabs stay; other control characters are no
    // keys an operator types and are left out.
    std::string keys;
    for (std::size_t i = 0; i < ansiText.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(ansiText[i]);
        if (c == '\r' || c == '\n') {
            keys += '\r';
            if (c == '\r' && i + 1 < ansiText.size() && ansiText[i + 1] == '\n') ++i;
        } else if (c >= 0x20 || c == '\t') {
            keys += static_cast<char>(c);
        }
    }
    if (keys.empty()) return;
    int lines = static_cast<int>(std::count(keys.begin(), keys.end(), '\r'));
    if (keys.back() != '\r') ++lines;
    if (lines > PasteConfirmLines && box(loadStr(11102) + std::to_string(lines) + loadStr(11103),
                                         loadStr(11104), BoxIcon::Question, true) != BoxResult::Yes)
        return;
    globals_->logger().TraceTLn(5, "pasting " + std::to_string(keys.size()) + " keys");
    // The same road as the keyboard: the open field takes them, otherwise
    // each goes to the host translated, a 255 doubled. Not connected: one
    // beep for the whole paste.
    for (char c : keys) {
        if (!connection_->isConnected() && !controlHasFocus()) {
            keyboard_->beep();
            showStatus(loadStr(11008));
            return;
        }
        ScreenKeyPress(static_cast<uint8_t>(c));
    }
}

void TForm1::About1Click() {
    QDialog about(this);
    about.setWindowTitle(qs(loadStr(14065)));
    auto* layout = new QVBoxLayout(&about);
    auto* name = new QLabel(QStringLiteral("Tarragon Plus 32 bit"), &about);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    name->setFont(bold);
    layout->addWidget(name);
    std::string version = getVersion();
    std::string number = version.size() > 9 ? version.substr(9) : std::string();
    layout->addWidget(new QLabel(qs(loadStr(14063)) + QString::fromStdString(number), &about));
    layout->addWidget(new QLabel(qs(loadStr(14064)) + QStringLiteral(__DATE__), &about));
    layout->addWidget(new QLabel(QStringLiteral("Korvid terminal emulator for VX+ hosts"), &about));
    auto* buttons = new QDialogButtonBox(&about);
    QPushButton* ok = buttons->addButton(qs(loadStr(4001)), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    about.exec();
}

void TForm1::Contents1Click() {
    if (helpPath_.empty()) return;  // no manual: help does nothing
    std::string url = QUrl::fromLocalFile(QString::fromStdString(helpPath_)).toString().toStdString() +
                      "#contents";
    const bool opened = services_.openHelp ? services_.openHelp(url)
                                           : QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    if (!opened)
        box("No web browser could be started to show the manual.\r\nThe manual is the file " + helpPath_,
            "Korvid Help", BoxIcon::Information);
}

// ---------------------------------------------------------------------------
// Host data, painting and posted messages

void TForm1::dataArrived() {
    if (!protocol_ || !connection_) return;
    hostDataArrived_ = true;
    // The host paints again: the outage is over.
    if (banner_->active()) {
        banner_->hostPainted();
        terminal_->setCaretHeld(false);
        showCaption();
    }
    protocol_->dataAvailable(connection_->received().release());
}

void TForm1::paintTerminal(const TPaintMessage& message) {
    if (protocol_) protocol_->paint(message);
}

void TForm1::postMessage(Message message) {
    QTimer::singleShot(0, this, [this, message] { handleMessage(message); });
}

bool TForm1::postTask(std::function<void()> task) {
    QTimer::singleShot(0, this, std::move(task));
    return true;
}

void TForm1::handleMessage(int message) {
    if (!globals_) return;
    TLogger& log = globals_->logger();
    switch (message) {
    case WM_CAPSON:
        log.TraceTLn(6, "Caps ON msg recvd");
        globals_->capsLockOn = true;
        log.TraceTLn(6, "Caps ON msg processed");
        break;
    case WM_CAPSOFF:
        log.TraceTLn(6, "Caps OFF msg recvd");
        globals_->capsLockOn = false;
        log.TraceTLn(6, "Caps OFF msg processed");
        break;
    case WM_INSTANCELIMIT:
        instanceLimitReached_ = true;
        box(loadStr(3005) + settingsFileText(), loadStr(3004), BoxIcon::Information);
        Exit1Click();
        break;
    case WM_SCREENSIZE: resizeClient(); break;
    case WM_RECONNECT:
        // The operator may have stopped reconnecting since the message was
        // posted; it then connects nothing.
        if (!host_.empty() && !port_.empty() && connection_->reconnectDue()) {
            protocol_->resetScreenSize();
            terminal_->clearSelection();
            banner_->connecting(true);
            connection_->connect(host_, port_);
            showCaption();
        }
        toggleCapsLockOff();
        break;
    default: break;
    }
}
