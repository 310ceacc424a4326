/*
 * Presents the painted terminal area to assistive technology as read-only, multi-line text built
 * from the screen's rows, and names the keyin field from the row text to its left. TTerminalText
 * takes a fresh snapshot of the page each time a query or a frame needs one, so offsets match the
 * page shown at that moment. TTerminalAccessibility filters the area's paint events, compares
 * rows, caret and selection with what it last told, and sends the differences through
 * accessibleEvents, where a recorder can take them instead of the toolkit.
 * installAccessibleObjects registers the factory that makes the objects for the terminal area and
 * the status panels, and must run before the toolkit first asks for those widgets.
 */
#include "app/TerminalAccessible.h"

#include <QAccessible>
#include <QEvent>
#include <QLineEdit>

#include <algorithm>

#include "app/StatusPanel.h"
#include "app/TerminalArea.h"

// ---------------------------------------------------------------------------
// Where the events go

namespace accessibleEvents {
namespace {
// A function-local static, so the recorder exists on first use whatever the order of static
// initialisation; it stays empty until record sets it.
std::function<void(QAccessibleEvent*)>& recorder() {
    static std::function<void(QAccessibleEvent*)> r;
    return r;
}
}  // namespace

// A set recorder counts as a listener, so frames are compared and events sent even when no screen
// reader is active.
bool listening() { return recorder() || QAccessible::isActive(); }

void send(QAccessibleEvent* event) {
    if (recorder())
        recorder()(event);
    else
        QAccessible::updateAccessibility(event);
}

void record(std::function<void(QAccessibleEvent*)> r) { recorder() = std::move(r); }
}  // namespace accessibleEvents

// ---------------------------------------------------------------------------
// The name of a field

namespace {

// U+2500 to U+259F covers the box-drawing and block-element characters; such a character ends a
// group of words.
bool isLineGraphic(QChar c) { return c.unicode() >= 0x2500 && c.unicode() <= 0x259F; }

bool leadsToField(QChar c) {
    return c.isSpace() || c == QLatin1Char(':') || c == QLatin1Char('.') || c == QLatin1Char('_') ||
           c == QLatin1Char('=') || c == QLatin1Char('>');
}

}  // namespace

QString fieldNameFrom(const QString& textLeftOfField) {
    QString name = textLeftOfField;
    // Only the text right of the last line graphic counts; without one, the whole text is kept.
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (isLineGraphic(name[i])) {
            name = name.mid(i + 1);
            break;
        }
    }
    while (!name.isEmpty() && leadsToField(name.back())) name.chop(1);
    // Searched only after the trailing leaders are chopped; otherwise the blanks before a final
    // colon would be the last gap and leave nothing. "│ Name ...:" loses the graphic, then ":",
    // the dots and the blank, and gives "Name".
    const qsizetype gap = name.lastIndexOf(QStringLiteral("  "));
    if (gap >= 0) name = name.mid(gap + 2);
    return name.trimmed();
}

// ---------------------------------------------------------------------------
// The page as text

TTerminalText::TTerminalText(const TTerminalArea* area) {
    const TTerminalScreen& screen = area->screen();
    const TTerminalPage page = area->page();
    for (int row = 0; row < page.rows; ++row) {
        // Without a rowText function every row is blank, padded to the page width.
        QString line = screen.rowText ? QString::fromStdString(screen.rowText(row)) : QString();
        // Blanks kept: a column of the page is an offset in its line.
        if (line.size() < page.columns) line = line.leftJustified(page.columns, QLatin1Char(' '));
        rows_ << line;
    }
    int row = 0, column = 0;
    // cursor_ stays 0 when the screen has no cursor function or reports none; offsetOf clamps the
    // reported cell onto the page.
    if (screen.cursor && screen.cursor(row, column)) cursor_ = offsetOf(row, column);
}

int TTerminalText::characterCount() const {
    if (rows_.isEmpty()) return 0;
    // Rows are joined by one line feed each, so n rows add n - 1: a page of two 80-column rows
    // counts 161.
    int count = static_cast<int>(rows_.size()) - 1;  // the line feeds
    for (const QString& row : rows_) count += static_cast<int>(row.size());
    return count;
}

int TTerminalText::rowStart(int row) const {
    int offset = 0;
    // Each earlier row adds its length plus its line feed: on 80-column rows, row 2 starts at 162.
    for (int r = 0; r < row && r < rows_.size(); ++r) offset += static_cast<int>(rows_[r].size()) + 1;
    return offset;
}

int TTerminalText::offsetOf(int row, int column) const {
    if (rows_.isEmpty()) return 0;
    row = std::clamp(row, 0, static_cast<int>(rows_.size()) - 1);
    // The column may equal the row's length, the position of its line feed, so one past the last
    // column is a valid end: row 1, column 80 gives 161.
    return rowStart(row) + std::clamp(column, 0, static_cast<int>(rows_[row].size()));
}

void TTerminalText::cellOf(int offset, int& row, int& column) const {
    row = column = 0;
    if (rows_.isEmpty()) return;
    offset = std::max(offset, 0);
    for (row = 0; row < rows_.size(); ++row) {
        const int length = static_cast<int>(rows_[row].size());
        // An offset equal to a row's length stays at that row's end rather than the next row's
        // start; the last row takes any remainder, clamped to its length. On 80-column rows,
        // offset 80 is row 0, column 80, and offset 81 is row 1, column 0.
        if (offset <= length || row == rows_.size() - 1) {
            column = std::min(offset, length);
            return;
        }
        offset -= length + 1;
    }
}

// ---------------------------------------------------------------------------
// The terminal area's accessible object

TTerminalAccessible::TTerminalAccessible(TTerminalArea* area)
    : QAccessibleWidget(area, QAccessible::Terminal) {}

// widget() is the area given to the constructor, so the cast matches it.
TTerminalArea* TTerminalAccessible::area() const { return static_cast<TTerminalArea*>(widget()); }

QAccessible::State TTerminalAccessible::state() const {
    QAccessible::State st = QAccessibleWidget::state();
    st.readOnly = true;  // what the operator types goes to the host, not into this text
    st.multiLine = true;
    st.selectableText = true;
    return st;
}

void* TTerminalAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Hands out this object as its text interface; every other interface comes from the widget
    // base.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void TTerminalAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const QRect cells = area()->selection();
    // Only one selection exists, at index 0; a null rectangle or another index leaves both offsets
    // at 0.
    if (selectionIndex != 0 || cells.isNull()) return;
    // The end is one past the bottom row's right column: cells from row 2, column 5 to row 3,
    // column 9 on 80-column rows give 167 to 253.
    const TTerminalText page(area());
    *startOffset = page.offsetOf(cells.top(), cells.left());
    *endOffset = page.offsetOf(cells.bottom(), cells.right() + 1);
}

int TTerminalAccessible::selectionCount() const { return area()->selection().isNull() ? 0 : 1; }

void TTerminalAccessible::addSelection(int startOffset, int endOffset) {
    // Only one selection can exist, so adding one replaces it.
    setSelection(0, startOffset, endOffset);
}

void TTerminalAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) area()->clearSelection();
}

void TTerminalAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    // The selection is a rectangle of cells: the one whose corners are the
    // first and the last character.
    if (selectionIndex != 0) return;
    // An empty or reversed range clears the selection.
    if (endOffset <= startOffset) {
        area()->clearSelection();
        return;
    }
    const TTerminalText page(area());
    int top = 0, left = 0, bottom = 0, right = 0;
    page.cellOf(startOffset, top, left);
    // endOffset is exclusive, so the last character sits at endOffset - 1. Offsets 90 to 170 on
    // 80-column rows give row 1, column 9 and row 2, column 7; min and max turn them into columns
    // 7 to 9, rows 1 to 2.
    page.cellOf(endOffset - 1, bottom, right);
    area()->setSelection(QRect(QPoint(std::min(left, right), top), QPoint(std::max(left, right), bottom)));
}

// Built afresh on each call from the host's cursor.
int TTerminalAccessible::cursorPosition() const { return TTerminalText(area()).cursor(); }

void TTerminalAccessible::setCursorPosition(int) {
    // The host places the cursor; the operator's review moves nothing.
}

QString TTerminalAccessible::text(int startOffset, int endOffset) const {
    const QString all = TTerminalText(area()).text();
    // A negative end, or one past the text, becomes the text's length; the start is then clamped
    // between 0 and that end.
    if (endOffset < 0 || endOffset > all.size()) endOffset = static_cast<int>(all.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

int TTerminalAccessible::characterCount() const { return TTerminalText(area()).characterCount(); }

QRect TTerminalAccessible::characterRect(int offset) const {
    const TTerminalPage g = area()->page();
    int row = 0, column = 0;
    TTerminalText(area()).cellOf(offset, row, column);
    // Uses the page's cell size: row 2, column 5 with 8×16 cells is the rectangle at (40, 32), 8
    // by 16, in area pixels, then moved to screen coordinates.
    const QRect cell(column * g.cellWidth, row * g.cellHeight, g.cellWidth, g.cellHeight);
    return QRect(area()->mapToGlobal(cell.topLeft()), cell.size());
}

int TTerminalAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = area()->mapFromGlobal(point);
    // Points outside the area give -1; inside it, cellAt clamps the cell to the page.
    if (!area()->rect().contains(local)) return -1;
    const QPoint cell = area()->cellAt(local);
    return TTerminalText(area()).offsetOf(cell.y(), cell.x());
}

void TTerminalAccessible::scrollToSubstring(int, int) {
    // The whole page is always in view.
}

// One run with no attributes covering the whole text.
QString TTerminalAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    (void)offset;
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

// ---------------------------------------------------------------------------
// The status message panel

TStatusAccessible::TStatusAccessible(TStatusPanel* panel)
    : QAccessibleWidget(panel, QAccessible::StaticText) {}

// The role follows the panel's announced flag each time it is asked.
QAccessible::Role TStatusAccessible::role() const {
    return static_cast<const TStatusPanel*>(widget())->announced() ? QAccessible::Notification
                                                                   : QAccessible::StaticText;
}

QString TStatusAccessible::text(QAccessible::Text t) const {
    const auto* panel = static_cast<const TStatusPanel*>(widget());
    if (t == QAccessible::Name) return panel->fullText();
    if (t == QAccessible::Description) return panel->accessibleDescription();
    return QAccessibleWidget::text(t);
}

// ---------------------------------------------------------------------------
// What changed

TTerminalAccessibility::TTerminalAccessibility(TTerminalArea* area, QLineEdit* field)
    : QObject(area), area_(area), field_(field) {
    area->installEventFilter(this);
    // The field may be null; then only the area's paints are watched.
    if (field) field->installEventFilter(this);
}

bool TTerminalAccessibility::eventFilter(QObject* watched, QEvent* event) {
    // Before the paint: the page is already what the paint will show.
    if (watched == area_ && event->type() == QEvent::Paint) frame();
    // Named again on each show or move, as its position decides which row text names it.
    if (watched == field_ && (event->type() == QEvent::Show || event->type() == QEvent::Move)) nameField();
    return false;
}

void TTerminalAccessibility::frame() {
    if (!accessibleEvents::listening()) {
        // Nobody listens: nothing to keep. Whoever comes later hears the
        // page of their first frame as new.
        told_ = false;
        rows_.clear();
        return;
    }
    const TTerminalText page(area_);
    const QStringList& rows = page.rows();
    // After a pause in listening the old rows were dropped, so every row differs and the whole
    // page is told as changed.
    if (!told_) rows_.clear();
    // The rows that changed since the last frame, told as one update.
    const int count = static_cast<int>(std::max(rows.size(), rows_.size()));
    int first = -1, last = -1;
    // A row counts as changed when its text differs or it exists on only one of the two pages;
    // first and last bound the span, and unchanged rows inside it are told too.
    for (int row = 0; row < count; ++row) {
        if (row < rows.size() && row < rows_.size() && rows[row] == rows_[row]) continue;
        if (first < 0) first = row;
        last = row;
    }
    if (first >= 0) {
        const QString before = rows_.mid(first, last - first + 1).join(QLatin1Char('\n'));
        const QString now = rows.mid(first, last - first + 1).join(QLatin1Char('\n'));
        // The update starts at the first changed row's offset in the new page: rows 3 to 5 changed
        // on an 80-column page give offset 243, with three old and three new rows.
        QAccessibleTextUpdateEvent update(area_, page.rowStart(first), before, now);
        accessibleEvents::send(&update);
    }
    // The caret is told on the first frame after listening starts, and whenever it moved.
    if (!told_ || page.cursor() != cursor_) {
        QAccessibleTextCursorEvent moved(area_, page.cursor());
        accessibleEvents::send(&moved);
    }
    int start = -1, end = -1;
    const QRect cells = area_->selection();
    if (!cells.isNull()) {
        start = page.offsetOf(cells.top(), cells.left());
        end = page.offsetOf(cells.bottom(), cells.right() + 1);
    }
    // A selection change is told only after a first frame; -1 for both ends stands for no
    // selection.
    if (told_ && (start != selectionStart_ || end != selectionEnd_)) {
        QAccessibleTextSelectionEvent selected(area_, start, end);
        accessibleEvents::send(&selected);
    }
    // What was just told becomes the base for the next frame's comparison.
    rows_ = rows;
    cursor_ = page.cursor();
    selectionStart_ = start;
    selectionEnd_ = end;
    told_ = true;
}

void TTerminalAccessibility::nameField() {
    if (!field_) return;
    const TTerminalPage g = area_->page();
    if (g.cellWidth <= 0 || g.cellHeight <= 0 || !area_->screen().rowText) return;
    // The field's pixel position divided by the cell size gives its cell: at (120, 48) with 8×16
    // cells it is row 3, column 15.
    const int row = field_->y() / g.cellHeight;
    const int column = field_->x() / g.cellWidth;
    if (row < 0 || row >= g.rows) return;
    const QString line = QString::fromStdString(area_->screen().rowText(row));
    const QString name = fieldNameFrom(line.left(column));
    // Set only when different, so an unchanged name raises no new name change.
    if (name != field_->accessibleName()) field_->setAccessibleName(name);
}

// ---------------------------------------------------------------------------
// Installation

namespace {

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    // Non-widgets get nothing here; the class name picks the wrapper, and nullptr leaves the
    // widget to the toolkit's other factories.
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String("TTerminalArea"))
        return new TTerminalAccessible(static_cast<TTerminalArea*>(object));
    if (className == QLatin1String("TStatusPanel"))
        return new TStatusAccessible(static_cast<TStatusPanel*>(object));
    return nullptr;
}

}  // namespace

void installAccessibleObjects() {
    // The static's initialiser runs once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)installed;
}

void watchTerminalForAccessibility(TTerminalArea* area, QLineEdit* field) {
    // Nothing is kept here: the watcher is a QObject child of the area and is destroyed with it.
    new TTerminalAccessibility(area, field);
}
