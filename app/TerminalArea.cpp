#include "app/TerminalArea.h"

#include <QFontMetrics>

#include <algorithm>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include "app/Form1.h"
#include "core/Globals.h"
#include "screen/EScreen.h"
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
    if (!selection_.isNull()) {
        // The selection shows inverted, as the caret does.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(pixelsOf(selection_).intersected(rect), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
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

// ---------------------------------------------------------------------------
// The operator's selection

QPoint TTerminalArea::cellAt(const QPoint& pixel) const {
    const TGlobals& g = form_->globals();
    const int w = g.cellWidth > 0 ? g.cellWidth : 8;
    const int h = g.cellHeight > 0 ? g.cellHeight : 16;
    return {std::clamp(pixel.x() / w, 0, std::max(g.columns - 1, 0)),
            std::clamp(pixel.y() / h, 0, std::max(g.rows - 1, 0))};
}

QRect TTerminalArea::pixelsOf(const QRect& cells) const {
    const TGlobals& g = form_->globals();
    return {cells.x() * g.cellWidth, cells.y() * g.cellHeight, cells.width() * g.cellWidth,
            cells.height() * g.cellHeight};
}

void TTerminalArea::setSelection(const QRect& cells) {
    if (!selection_.isNull()) update(pixelsOf(selection_));
    selection_ = cells;
    if (!selection_.isNull()) update(pixelsOf(selection_));
}

void TTerminalArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A click clears the selection; a drag from here makes a new one.
        anchor_ = cellAt(event->position().toPoint());
        dragging_ = true;
        clearSelection();
    } else if (event->button() == Qt::MiddleButton) {
        form_->Paste1Click();
    }
    event->accept();
}

void TTerminalArea::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint cell = cellAt(event->position().toPoint());
    if (cell == anchor_ && selection_.isNull()) return;  // not yet a drag
    // The anchor and the cell are opposite corners, in any order.
    setSelection(QRect(QPoint(std::min(anchor_.x(), cell.x()), std::min(anchor_.y(), cell.y())),
                       QPoint(std::max(anchor_.x(), cell.x()), std::max(anchor_.y(), cell.y()))));
    event->accept();
}

void TTerminalArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
    event->accept();
}

void TTerminalArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    const QPoint cell = cellAt(event->position().toPoint());
    const TEScreen* screen = form_->eScreen();
    int first = 0, last = 0;
    if (screen && screen->wordAt(cell.y(), cell.x(), first, last))
        setSelection(QRect(QPoint(first, cell.y()), QPoint(last, cell.y())));
    event->accept();
}
