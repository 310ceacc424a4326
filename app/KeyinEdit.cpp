#include "app/KeyinEdit.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

#include "app/KeyMap.h"
#include "platform/CodePage.h"
#include "platform/qt/QtCanvas.h"

namespace {
QColor fromBgr(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
}  // namespace

TKeyinEdit::TKeyinEdit(QWidget* parent, const CodePage* codePage) : QLineEdit(parent), codePage_(codePage) {
    setFrame(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
    setFocusPolicy(Qt::ClickFocus);
    QLineEdit::hide();
}

void TKeyinEdit::setCellFont(const CanvasFont& font) {
    // The terminal's own font (with its fallback when the face is missing),
    // spaced to whole cells as the terminal draws them, so that each
    // character stands on its field cell.
    QFont f = QtCanvas::qfontFor(font);
    const int cell = QFontMetrics(f).horizontalAdvance(QLatin1Char('W'));
    f.setLetterSpacing(QFont::AbsoluteSpacing, cell - QFontMetricsF(f).horizontalAdvance(QLatin1Char('W')));
    setFont(f);
}

void TKeyinEdit::followCells(const CanvasFont& font, QSize oldCell, QSize newCell) {
    if (oldCell.width() <= 0 || oldCell.height() <= 0) return;
    setCellFont(font);
    const QRect box = geometry();
    setGeometry(box.left() / oldCell.width() * newCell.width(),
                box.top() / oldCell.height() * newCell.height(),
                box.width() / oldCell.width() * newCell.width(), newCell.height());
}

void TKeyinEdit::setStyle(const CanvasFont& font, uint32_t textColor, uint32_t backColor) {
    setCellFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, fromBgr(backColor));
    pal.setColor(QPalette::Text, fromBgr(textColor));
    setPalette(pal);
    // The line edit keeps a margin of its own around the text (2 pixels
    // across, 1 down); the box is exactly the field, so take it back, and
    // leave a pixel past the last cell for the cursor so that a full field
    // does not scroll.
    setTextMargins(-2, -1, -3, -1);
}

void TKeyinEdit::place(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

void TKeyinEdit::setMaxLength(int length) { QLineEdit::setMaxLength(length > 0 ? length : 1); }

void TKeyinEdit::setQuiet(bool quiet) {
    // Input methods neither show nor learn what goes into a quiet field.
    setInputMethodHints(quiet ? (Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText)
                              : Qt::ImhNone);
}

QString TKeyinEdit::fromBytes(const std::string& bytes) const {
    if (!codePage_) return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
    return QString::fromStdString(codePage_->toUtf8(codePage_->ansiCodePage(), bytes));
}

void TKeyinEdit::setText(const std::string& text, int cursor) {
    QLineEdit::setText(fromBytes(text));
    const size_t at = static_cast<size_t>(std::max(0, cursor));
    setCursorPosition(static_cast<int>(fromBytes(text.substr(0, std::min(at, text.size()))).size()));
}

std::string TKeyinEdit::text() const {
    const QString t = QLineEdit::text();
    if (!codePage_) return t.toLatin1().toStdString();
    return codePage_->fromUtf8(codePage_->ansiCodePage(), t.toUtf8().toStdString());
}

void TKeyinEdit::show() {
    QLineEdit::show();
    raise();
}

void TKeyinEdit::hide() {
    QLineEdit::hide();
    if (onHidden) onHidden();
}

void TKeyinEdit::takeFocus() { setFocus(Qt::OtherFocusReason); }

void TKeyinEdit::releaseFocus() {
    if (parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
}

bool TKeyinEdit::event(QEvent* e) {
    // Tab and Shift+Tab are keys of the field, not focus moves.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    // Keys that would be shortcuts of the line edit (copy, paste, undo)
    // come to keyPressEvent, which offers the window's own keys to the
    // window and gives the rest to the engine; Alt with a key stays with
    // the menus.
    if (e->type() == QEvent::ShortcutOverride) {
        const Qt::KeyboardModifiers mods = static_cast<QKeyEvent*>(e)->modifiers();
        if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier)) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

bool TKeyinEdit::forwardLockKey(QKeyEvent* e) {
    if (e->key() != Qt::Key_CapsLock && e->key() != Qt::Key_NumLock) return false;
    // The window's lock-key handling, then the key reaches the field the
    // way every key the window receives during a field does.
    if (parentWidget()) QCoreApplication::sendEvent(parentWidget(), e);
    e->accept();
    return true;
}

void TKeyinEdit::keyReleaseEvent(QKeyEvent* e) {
    if (!forwardLockKey(e)) e->accept();
}

void TKeyinEdit::keyPressEvent(QKeyEvent* e) {
    if (forwardLockKey(e)) return;
    if (windowKey && windowKey(e)) {
        e->accept();
        return;
    }
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const uint32_t vk = virtualKeyOf(e->key(), ctrl, mods & Qt::KeypadModifier, e->nativeVirtualKey());
    e->accept();
    if (vk != 0 && onKeyDown) onKeyDown(vk, shift, ctrl, alt);
    // Delete is a key, not a character; Alt with a letter is a menu key.
    if (vk == 0x2E) return;
    if (alt && !ctrl) return;
    typeText(e->text());
}

void TKeyinEdit::inputMethodEvent(QInputMethodEvent* e) {
    // Dead keys and input methods: what they compose is typed.
    typeText(e->commitString());
    e->accept();
}

void TKeyinEdit::typeText(const QString& text) {
    if (text.isEmpty() || !onKeyPress) return;
    const std::string utf8 = text.toUtf8().toStdString();
    const std::string bytes = codePage_ ? codePage_->fromUtf8(codePage_->ansiCodePage(), utf8)
                                        : text.toLatin1().toStdString();
    // A copy: a key may end the field, and the handler is not ours to keep.
    const auto handler = onKeyPress;
    for (char c : bytes) handler(static_cast<uint8_t>(c));
}

void TKeyinEdit::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::MiddleButton && middleClicked) middleClicked();
    e->accept();
}
