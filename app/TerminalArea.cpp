/*
 * Implements the painted terminal widget. The screen model invalidates rectangles and moves a
 * caret through the WindowSurface calls; paint events ask the TTerminalScreen callbacks to draw
 * each covered rectangle, then invert the selection and the caret on top. Invalidations pass
 * through a frame timer: the first paints at once and opens a frame, later ones gather in pending_
 * until frameEnded paints them together and opens the next. Keys, committed input-method text,
 * paste requests and finished selections leave as signals, while drags and double-clicks set a
 * rectangle of selected cells.
 */
#include "app/TerminalArea.h"

#include <QFontMetrics>

#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "platform/qt/QtCanvas.h"
#include "screen/CustomScreen.h"

TTerminalArea::TTerminalArea(QWidget* parent, const CodePage* codePage, TimerFactory& frameTimers)
    : QWidget(parent), codePage_(codePage), frame_(frameTimers.createTimer()) {
    // Derives qfont_ and the cell size from the default font_; no caret exists yet, so none is
    // moved.
    setScreenFont(font_);
    setAttribute(Qt::WA_OpaquePaintEvent);          // repaints never erase first
    setAttribute(Qt::WA_InputMethodEnabled, true);  // dead keys and input methods compose
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // The end of each frame paints what gathered during it.
    frame_->onTimer = [this] { frameEnded(); };
}

void TTerminalArea::setScreenFont(const CanvasFont& font) {
    const TCellSize old = cell_;
    font_ = font;
    qfont_ = QtCanvas::qfontFor(font);
    const QFontMetrics m(qfont_);
    // A cell is the advance of "W" by the font's line height.
    cell_ = {m.horizontalAdvance(QLatin1Char('W')), m.height()};
    glyphs_.clear();  // the old font's glyphs are not drawn again
    // The caret stands on a cell: it moves to the same cell in the new
    // size at once, not when the host next moves the cursor.
    if (caretExists_ && old.width > 0 && old.height > 0 &&
        (old.width != cell_.width || old.height != cell_.height)) {
        // The old bar is repainted before it moves and the new one after, so it is erased where it
        // was and drawn where it goes.
        if (caretVisible_) invalidate(caretRect());
        // Integer division finds the caret's cell and the multiplication places it in the new
        // size: x 85 with 8-wide cells is column 10, which is x 100 with 10-wide cells.
        caretX_ = caretX_ / old.width * cell_.width;
        caretY_ = caretY_ / old.height * cell_.height;
        // A caret one cell wide stays one cell wide; other widths scale: 4 of 8 becomes 5 of 10.
        caretW_ = caretW_ == old.width ? cell_.width : caretW_ * cell_.width / old.width;
        if (caretVisible_) invalidate(caretRect());
    }
}

void TTerminalArea::invalidateRect(int left, int top, int right, int bottom) {
    // Right and bottom are exclusive; an empty or inverted rectangle is dropped.
    if (right <= left || bottom <= top) return;
    invalidate(QRect(left, top, right - left, bottom - top));
}

void TTerminalArea::invalidate(const QRect& rect) {
    if (rect.isEmpty()) return;
    // While a frame is open the rectangle joins the pending region instead of being painted now.
    if (frame_->isActive()) {
        pending_ += rect;
        return;
    }
    update(rect);
    // The timer is single-shot: frameEnded starts it again only when something waited.
    frame_->start(FrameMs, true);
}

void TTerminalArea::frameEnded() {
    if (pending_.isEmpty()) return;  // a quiet frame: the next invalidation paints at once
    update(pending_);
    pending_ = QRegion();
    frame_->start(FrameMs, true);
}

TClientSize TTerminalArea::clientSize() const { return {width(), height()}; }

TCellSize TTerminalArea::textExtentW() const { return cell_; }

// The caret starts hidden until showCaret; its position is kept from before.
void TTerminalArea::createCaret(int width, int height) {
    caretExists_ = true;
    caretVisible_ = false;
    caretW_ = width;
    caretH_ = height;
}

void TTerminalArea::destroyCaret() {
    if (caretVisible_) invalidate(caretRect());
    caretExists_ = caretVisible_ = false;
}

void TTerminalArea::showCaret() {
    if (!caretExists_) return;
    caretVisible_ = true;
    invalidate(caretRect());
}

void TTerminalArea::hideCaret() {
    // Repainting the old rectangle before clearing the flag erases the bar that was drawn.
    if (caretVisible_) invalidate(caretRect());
    caretVisible_ = false;
}

void TTerminalArea::setCaretHeld(bool held) {
    if (held == caretHeld_) return;
    caretHeld_ = held;
    // Repainted only when it exists and is visible, as otherwise its look does not change.
    if (caretExists_ && caretVisible_) invalidate(caretRect());
}

void TTerminalArea::setCaretPos(int x, int y) {
    if (caretVisible_) invalidate(caretRect());
    caretX_ = x;
    caretY_ = y;
    if (caretVisible_) invalidate(caretRect());
}

void TTerminalArea::paintScreen(QPainter& painter, const QRect& rect) {
    if (!screen_.paint) return;
    QtCanvas canvas(&painter, codePage_, &glyphs_);
    canvas.setFont(font_, qfont_);
    TPaintMessage message;
    message.canvas = &canvas;
    message.left = rect.left();
    message.top = rect.top();
    // QRect's right and bottom are inclusive while the message's are exclusive: a rectangle at x
    // 0, 8 wide, has right() 7 and becomes right 8.
    message.right = rect.right() + 1;
    message.bottom = rect.bottom() + 1;
    screen_.paint(message);
}

void TTerminalArea::paintOverlays(QPainter& painter, const QRegion& clip) {
    // The selection and the system caret invert what lies under them.
    painter.setClipRegion(clip);
    // XOR with white inverts the colour of each pixel beneath; the mode is reset afterwards so
    // later drawing is normal.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (!selection_.isNull()) painter.fillRect(pixelsOf(selection_), Qt::white);
    if (caretShown()) painter.fillRect(caretRect(), Qt::white);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TTerminalArea::paintEvent(QPaintEvent* event) {
    // Each rectangle of the region on its own: rows invalidated apart are
    // painted without the rows between them.
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
        // The clip keeps the screen's paint inside this rectangle.
        painter.setClipRect(rect);
        paintScreen(painter, rect);
    }
    // The overlays are drawn once, after all rectangles, over the whole region, so no cell is
    // inverted twice.
    paintOverlays(painter, event->region());
    // The trace line is written only on the first paint after host data has arrived.
    if (!hostScreenPainted_ && screen_.hostDataArrived && screen_.hostDataArrived()) {
        hostScreenPainted_ = true;
        if (screen_.trace) screen_.trace(10, "TTerminalArea::paintEvent first host screen painted");
    }
}

QImage TTerminalArea::render(const QRect& area) {
    QImage image(size(), QImage::Format_RGB32);
    // The image is the widget's size; pixels outside the rendered area stay magenta.
    image.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter painter(&image);
    paintScreen(painter, area);
    paintOverlays(painter, QRegion(area));
    painter.end();
    return image;
}

void TTerminalArea::keyPressEvent(QKeyEvent* event) { emit keyPressed(event); }

void TTerminalArea::keyReleaseEvent(QKeyEvent* event) { emit keyReleased(event); }

void TTerminalArea::inputMethodEvent(QInputMethodEvent* event) {
    // Only what is committed is typed; nothing is shown while composing,
    // as the screen shows only what the host sends.
    if (!event->commitString().isEmpty()) emit textTyped(event->commitString());
    event->accept();
}

QVariant TTerminalArea::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled: return true;
    // Places the input method's candidate window at the caret.
    case Qt::ImCursorRectangle: return caretRect();
    case Qt::ImFont: return qfont_;
    default: return QWidget::inputMethodQuery(query);
    }
}

// ---------------------------------------------------------------------------
// The operator's selection

TTerminalPage TTerminalArea::page() const { return screen_.page ? screen_.page() : TTerminalPage{}; }

QPoint TTerminalArea::cellAt(const QPoint& pixel) const {
    const TTerminalPage g = page();
    // Falls back to 8×16 cells before the page has a size, so the division never meets zero.
    const int w = g.cellWidth > 0 ? g.cellWidth : 8;
    const int h = g.cellHeight > 0 ? g.cellHeight : 16;
    // A point past the right edge gives the last column; an empty page gives cell (0, 0).
    return {std::clamp(pixel.x() / w, 0, std::max(g.columns - 1, 0)),
            std::clamp(pixel.y() / h, 0, std::max(g.rows - 1, 0))};
}

QRect TTerminalArea::pixelsOf(const QRect& cells) const {
    const TTerminalPage g = page();
    // QRect counts cells inclusively: columns 2 to 4 are 3 cells, 24 pixels from x 16 with 8-wide
    // cells.
    return {cells.x() * g.cellWidth, cells.y() * g.cellHeight, cells.width() * g.cellWidth,
            cells.height() * g.cellHeight};
}

void TTerminalArea::setSelection(const QRect& cells) {
    // The old and new rectangles are repainted at once through update, outside the frame pacing.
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
        emit pasteRequested();
    }
    event->accept();
}

void TTerminalArea::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only during a drag begun with the left button on this area.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint cell = cellAt(event->position().toPoint());
    if (cell == anchor_ && selection_.isNull()) return;  // not yet a drag
    // The anchor and the cell are opposite corners, in any order.
    setSelection(QRect(QPoint(std::min(anchor_.x(), cell.x()), std::min(anchor_.y(), cell.y())),
                       QPoint(std::max(anchor_.x(), cell.x()), std::max(anchor_.y(), cell.y()))));
    event->accept();
}

void TTerminalArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        // Only a release that leaves a selection tells listeners.
        if (!selection_.isNull()) emit selectionMade();
    }
    event->accept();
}

void TTerminalArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Ends the drag so a later move cannot replace the word selection.
    dragging_ = false;
    const QPoint cell = cellAt(event->position().toPoint());
    int first = 0, last = 0;
    // Without wordAt, or where no word is, nothing is selected.
    if (screen_.wordAt && screen_.wordAt(cell.y(), cell.x(), first, last)) {
        setSelection(QRect(QPoint(first, cell.y()), QPoint(last, cell.y())));
        emit selectionMade();
    }
    event->accept();
}
