#include "app/TerminalArea.h"

#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>

#include "app/Form1.h"
#include "platform/qt/QtCanvas.h"
#include "screen/CustomScreen.h"

TTerminalArea::TTerminalArea(TForm1* form) : QWidget(form), form_(form), qfont_(QtCanvas::qfontFor(font_)) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // repaints never erase first
    setAttribute(Qt::WA_InputMethodEnabled, true);  // dead keys and input methods compose
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
}

void TTerminalArea::setScreenFont(const CanvasFont& font) {
    font_ = font;
    qfont_ = QtCanvas::qfontFor(font);
}

void TTerminalArea::invalidateRect(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    update(QRect(left, top, right - left, bottom - top));
}

TClientSize TTerminalArea::clientSize() const { return {width(), height()}; }

TCellSize TTerminalArea::textExtentW() const {
    QFontMetrics m(qfont_);
    return {m.horizontalAdvance(QLatin1Char('W')), m.height()};
}

void TTerminalArea::createCaret(int width, int height) {
    caretExists_ = true;
    caretVisible_ = false;
    caretW_ = width;
    caretH_ = height;
}

void TTerminalArea::destroyCaret() {
    if (caretVisible_) update(caretRect());
    caretExists_ = caretVisible_ = false;
}

void TTerminalArea::showCaret() {
    if (!caretExists_) return;
    caretVisible_ = true;
    update(caretRect());
}

void TTerminalArea::hideCaret() {
    if (caretVisible_) update(caretRect());
    caretVisible_ = false;
}

void TTerminalArea::setCaretPos(int x, int y) {
    if (caretVisible_) update(caretRect());
    caretX_ = x;
    caretY_ = y;
    if (caretVisible_) update(caretRect());
}

void TTerminalArea::paintOn(QPainter& painter, const QRect& rect) {
    QtCanvas canvas(&painter, form_->codePage());
    canvas.setFont(font_);
    TPaintMessage message;
    message.canvas = &canvas;
    message.left = rect.left();
    message.top = rect.top();
    message.right = rect.right() + 1;
    message.bottom = rect.bottom() + 1;
    form_->paintTerminal(message);
    if (caretShown()) {
        // The system caret inverts what lies under it.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(caretRect(), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void TTerminalArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    paintOn(painter, event->rect());
}

QImage TTerminalArea::render(const QRect& area) {
    QImage image(size(), QImage::Format_RGB32);
    image.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter painter(&image);
    paintOn(painter, area);
    painter.end();
    return image;
}

void TTerminalArea::keyPressEvent(QKeyEvent* event) { form_->keyPressed(event); }

void TTerminalArea::keyReleaseEvent(QKeyEvent* event) { form_->keyReleased(event); }

void TTerminalArea::inputMethodEvent(QInputMethodEvent* event) {
    // Only what is committed is typed; nothing is shown while composing,
    // as the screen shows only what the host sends.
    if (!event->commitString().isEmpty()) form_->typed(event->commitString());
    event->accept();
}

QVariant TTerminalArea::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return caretRect();
    case Qt::ImFont: return qfont_;
    default: return QWidget::inputMethodQuery(query);
    }
}
