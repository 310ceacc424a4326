/*
 * Implements the cell grid, cursor and deferred repainting of the screen base. Each access goes
 * through validCell or clamping before cellIndex, so bad positions only trace at level 3.
 * Operations that change cells call invalidateRow, invalidateArea or invalidateAll. While
 * holdUpdates is in force, those only record per-row spans or the whole-window flag.
 * releaseUpdates turns them into invalidateRect calls on the owner window when the last hold ends,
 * then places the caret if a move was deferred.
 */
#include "screen/CustomScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/Logger.h"
#include "platform/WindowSurface.h"

namespace {
// Every fresh or blanked cell holds a space and tag 255, the same values charAt and tagAt return
// outside the page.
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kNoAttribute = 255;
}  // namespace

namespace {
// No file is ever opened on it: it wants no level.
const TLogger& silentLogger() {
    // Built once, on the first call, and shared by every screen constructed without a logger.
    static const TLogger silent;
    return silent;
}
}  // namespace

// logger_ stays null without a logger while levels_ points at the silent one, so trace reaches
// logger_ only when a level is wanted.
TCustomScreen::TCustomScreen(TLogger* logger) : logger_(logger), levels_(logger ? logger : &silentLogger()) {
    // A virtual call in a constructor runs this class's allocateCells, not a derived one's, which
    // is why TEScreen calls allocateCells again in its own constructor.
    allocateCells();
}

TCustomScreen::~TCustomScreen() = default;

void TCustomScreen::allocateCells() {
    // With the defaults, 4 pages x 25 rows x 80 columns gives 8000 cells in each array.
    const std::size_t count = static_cast<std::size_t>(pages) * rows * columns;
    characters.assign(count, kBlank);
    attributes.assign(count, kNoAttribute);
}

int TCustomScreen::cellWidth() const { return ownerWindow_ ? ownerWindow_->textExtentW().width : 0; }

int TCustomScreen::cellHeight() const { return ownerWindow_ ? ownerWindow_->textExtentW().height : 0; }

// ---- virtual operations -----------------------------------------------------

void TCustomScreen::setPageNumber(int pg) {
    // -1 keeps the current page without a trace, unlike any other out-of-range value.
    if (pg == -1) return;
    if (pg < 0 || pg >= pages) {
        trace(3, "TCustomScreen::setPageNumber Error - page out of range %d", pg);
        return;
    }
    page = pg;
}

int TCustomScreen::getPageNumber() { return page; }

void TCustomScreen::paint(const TPaintMessage& message) {
    if (painter_ != nullptr) painter_->paint(*this, message);
}

void TCustomScreen::clearallpages() {
    for (int pg = 0; pg < pages; ++pg) clearpage(pg);
}

void TCustomScreen::clearpage(int pg) {
    if (pg < 0 || pg >= pages) {
        trace(3, "TCustomScreen::clearpage Error - page out of range %d", pg);
        return;
    }
    // Blanks every row of the page, leaves the cursor where it is and marks nothing for
    // repainting.
    for (int row = 0; row < rows; ++row) blankCells(pg, row, 0, columns);
}

void TCustomScreen::clearscreen() { clearpage(page); }

void TCustomScreen::clearforwardline() {
    // A cursor off the page leaves the line alone; otherwise the cursor's cell and every one after
    // it on the row are blanked.
    if (!validCell(page, cursorRow, cursorColumn)) return;
    blankCells(page, cursorRow, cursorColumn, columns);
}

void TCustomScreen::clearforwardpage() {
    clearforwardline();
    // Only a negative row stops here; a row at or past the last one makes the loop run zero times.
    if (cursorRow < 0) return;
    for (int row = cursorRow + 1; row < rows; ++row) blankCells(page, row, 0, columns);
}

void TCustomScreen::scrollup(int left, int right) {
    left = std::max(left, 0);
    right = std::min(right, columns);
    // Empty after clamping (for example left 80 on an 80-column page), nothing moves.
    if (left >= right) return;
    // Top to bottom, so each source row is copied up before it is itself overwritten; the freed
    // last row is then blanked.
    for (int row = 1; row < rows; ++row) moveRowCells(page, row, row - 1, left, right);
    blankCells(page, rows - 1, left, right);
    invalidateAll();
}

void TCustomScreen::scrolldown(int left, int right) {
    left = std::max(left, 0);
    right = std::min(right, columns);
    if (left >= right) return;
    // From the second-to-last row upward, so each row is copied down before it is overwritten.
    for (int row = rows - 2; row >= 0; --row) moveRowCells(page, row, row + 1, left, right);
    blankCells(page, 0, left, right);
    invalidateAll();
}

// The base area scrolls are not used by the engines; they keep to the page,
// move the rows of the area by count and blank the rows left behind.
void TCustomScreen::scrollAreaUp(int top, int left, int bottom, int right, int count) {
    top = std::max(top, 0);
    bottom = std::min(bottom, rows - 1);
    left = std::max(left, 0);
    right = std::min(right, columns);
    if (top > bottom || left >= right || count < 0) return;
    // A count of rows or more blanks the whole area. For example, top 2, bottom 5, count 2: rows 2
    // and 3 take rows 4 and 5, and rows 4 and 5 are blanked.
    count = std::min(count, rows);
    for (int row = top; row <= bottom; ++row) {
        if (row + count <= bottom) {
            moveRowCells(page, row + count, row, left, right);
        } else {
            blankCells(page, row, left, right);
        }
    }
    invalidateAll();
}

void TCustomScreen::scrollAreaDown(int top, int left, int bottom, int right, int count) {
    top = std::max(top, 0);
    bottom = std::min(bottom, rows - 1);
    left = std::max(left, 0);
    right = std::min(right, columns);
    if (top > bottom || left >= right || count < 0) return;
    count = std::min(count, rows);
    // Bottom-up, so rows move down before being overwritten. For example, top 2, bottom 5, count
    // 1: row 5 takes row 4, row 4 takes 3, row 3 takes 2, and row 2 is blanked.
    for (int row = bottom; row >= top; --row) {
        if (row - count >= top) {
            moveRowCells(page, row - count, row, left, right);
        } else {
            blankCells(page, row, left, right);
        }
    }
    invalidateAll();
}

void TCustomScreen::blankCells(int pg, int row, int left, int right) {
    left = std::max(left, 0);
    right = std::min(right, columns);
    if (pg < 0 || pg >= pages || row < 0 || row >= rows || left >= right) return;
    const std::size_t first = cellIndex(pg, row, left);
    const std::size_t count = static_cast<std::size_t>(right - left);
    // One memset covers the span because the cells of a row are adjacent in the array.
    std::memset(&characters[first], kBlank, count);
    std::memset(&attributes[first], kNoAttribute, count);
}

// Rows and columns checked by the caller.
void TCustomScreen::moveRowCells(int pg, int fromRow, int toRow, int left, int right) {
    const std::size_t count = static_cast<std::size_t>(right - left);
    // Characters and tags move together, so a cell's tag stays with its character.
    std::memmove(&characters[cellIndex(pg, toRow, left)], &characters[cellIndex(pg, fromRow, left)], count);
    std::memmove(&attributes[cellIndex(pg, toRow, left)], &attributes[cellIndex(pg, fromRow, left)], count);
}

void TCustomScreen::showCaret(bool show) {
    if (ownerWindow_ == nullptr) return;
    if (show) {
        // A caret as wide as a cell and 2 pixels high. The base creates it anew on each show and
        // destroys it on each hide.
        ownerWindow_->createCaret(cellWidth(), 2);
        placeCaret();
        ownerWindow_->showCaret();
    } else {
        ownerWindow_->hideCaret();
        ownerWindow_->destroyCaret();
    }
}

void TCustomScreen::copyToClipboard() {}

// ---- non-virtual operations -------------------------------------------------

void TCustomScreen::setOwnerWindow(WindowSurface* window) { ownerWindow_ = window; }

void TCustomScreen::putChar(uint8_t ch) {
    if (validCell(page, cursorRow, cursorColumn)) {
        const std::size_t i = cellIndex(page, cursorRow, cursorColumn);
        characters[i] = ch;
        attributes[i] = kNoAttribute;
    } else {
        trace(3, "TCustomScreen::putChar Error - cursor out of range %d %d", cursorRow, cursorColumn);
    }
    // The cursor advances even when nothing was stored. The row repainted is the cursor's row
    // after the move; when the move wrapped, wrapCursor has already marked the whole window.
    cursorRight();
    invalidateRow(cursorRow);
}

void TCustomScreen::cursorLeft() {
    if (cursorColumn > 0) --cursorColumn;
    placeCaret();
}

void TCustomScreen::wrapCursor() {
    newLine();
    invalidateAll();
    placeCaret();
}

void TCustomScreen::newLine() {
    carriageReturn();
    lineFeed();
}

void TCustomScreen::lineFeed() {
    // From the second-to-last row on, the page scrolls instead of the cursor moving. With 25 rows,
    // a feed on row 22 moves to 23, and one on row 23 scrolls.
    if (cursorRow >= rows - 2)
        scrollup(0, columns - 1);
    else
        ++cursorRow;
    placeCaret();
}

void TCustomScreen::carriageReturn() {
    cursorColumn = 0;
    placeCaret();
}

void TCustomScreen::backSpace() {
    // Back one column, a space written (putChar advances one), then back again. From column 5 the
    // space lands on 4 and the cursor ends on 4; at column 0 column 0 is blanked and the cursor
    // stays there.
    cursorLeft();
    putChar(' ');
    cursorLeft();
    placeCaret();
}

void TCustomScreen::moveCursor(int column, int row) {
    // Each coordinate is checked on its own: a bad column with a good row still moves the row.
    if (column >= 0 && column < columns)
        cursorColumn = column;
    else
        trace(3, "TCustomScreen::moveCursor Error - column out of range %d", column);
    if (row >= 0 && row < rows)
        cursorRow = row;
    else
        trace(3, "TCustomScreen::moveCursor Error - row out of range %d", row);
    placeCaret();
}

void TCustomScreen::placeCaretNow() {
    if (ownerWindow_ == nullptr) return;
    const TCellSize cell = ownerWindow_->textExtentW();
    // The caret sits at the top of the row below the cursor's, so it is drawn under the cell.
    ownerWindow_->setCaretPos(cursorColumn * cell.width, (cursorRow + 1) * cell.height);
}

std::string TCustomScreen::rowText(int row) const {
    const uint8_t* chars = rowChars(page, row);
    if (chars == nullptr) return std::string();
    // Always exactly columns bytes, trailing blanks included.
    return std::string(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(columns));
}

void TCustomScreen::addPending(int top, int left, int bottom, int right) {
    // Grows the table to one entry per row; each new entry is {1, 0}, first above last, meaning
    // nothing pending.
    if (pendingRows_.size() < static_cast<std::size_t>(rows))
        pendingRows_.resize(static_cast<std::size_t>(rows), {1, 0});
    for (int row = top; row <= bottom; ++row) {
        auto& span = pendingRows_[static_cast<std::size_t>(row)];
        // An empty span takes the new columns, and a non-empty one widens to cover both. For
        // example, {10, 20} plus {5, 12} gives {5, 20}.
        if (span.first > span.second) {
            span = {left, right};
        } else {
            span.first = std::min(span.first, left);
            span.second = std::max(span.second, right);
        }
    }
    rowsPending_ = true;
}

void TCustomScreen::releaseUpdates() {
    // A release with no hold does nothing, and only the release that brings holds_ to 0 goes on.
    if (holds_ <= 0 || --holds_ > 0) return;
    if (ownerWindow_ != nullptr && (wholePending_ || rowsPending_)) {
        if (wholePending_) {
            const TClientSize size = ownerWindow_->clientSize();
            ownerWindow_->invalidateRect(0, 0, size.width, size.height);
        } else {
            // One rectangle for each stretch of consecutive changed rows.
            const TCellSize cell = ownerWindow_->textExtentW();
            // Bounded by rows in case the table is longer than the current geometry.
            const int count = std::min(rows, static_cast<int>(pendingRows_.size()));
            for (int row = 0; row < count;) {
                const auto& span = pendingRows_[static_cast<std::size_t>(row)];
                if (span.first > span.second) {
                    ++row;
                    continue;
                }
                // Consecutive rows with spans merge into one rectangle as wide as the widest of
                // them. For example, row 3 {0, 4} and row 4 {10, 12} give columns 0 to 12 over
                // rows 3 to 4.
                int left = span.first, right = span.second, last = row;
                while (last + 1 < count) {
                    const auto& next = pendingRows_[static_cast<std::size_t>(last + 1)];
                    if (next.first > next.second) break;
                    left = std::min(left, next.first);
                    right = std::max(right, next.second);
                    ++last;
                }
                // Pixel rectangle with right and bottom exclusive, hence the + 1 on the last
                // column and row.
                ownerWindow_->invalidateRect(left * cell.width, row * cell.height, (right + 1) * cell.width,
                                             (last + 1) * cell.height);
                row = last + 1;
            }
        }
    }
    // Spans and flags are reset even without a window, so pending work never carries into a later
    // hold.
    for (auto& span : pendingRows_) span = {1, 0};
    wholePending_ = rowsPending_ = false;
    // The caret is placed after the repaint requests, at wherever the cursor is now.
    if (caretPending_) {
        caretPending_ = false;
        placeCaretNow();
    }
}

void TCustomScreen::invalidateRowNow(int row) {
    if (ownerWindow_ == nullptr) return;
    if (row < 0 || row >= rows) {
        trace(3, "TCustomScreen::invalidateRow Error - row out of range %d", row);
        return;
    }
    // While held, and unless the whole window is already pending, the row's full width is recorded
    // instead of repainted now.
    if (holds_ > 0) {
        if (!wholePending_) addPending(row, 0, row, columns - 1);
        return;
    }
    const TCellSize cell = ownerWindow_->textExtentW();
    ownerWindow_->invalidateRect(0, row * cell.height, columns * cell.width, (row + 1) * cell.height);
}

void TCustomScreen::invalidateArea(int top, int left, int bottom, int right) {
    if (ownerWindow_ == nullptr) return;
    // Kept to the page, so that no position can overflow into pixels.
    top = std::clamp(top, 0, rows - 1);
    bottom = std::clamp(bottom, 0, rows - 1);
    left = std::clamp(left, 0, columns - 1);
    right = std::clamp(right, 0, columns - 1);
    if (top > bottom || left > right) return;
    if (holds_ > 0) {
        if (!wholePending_) addPending(top, left, bottom, right);
        return;
    }
    const TCellSize cell = ownerWindow_->textExtentW();
    ownerWindow_->invalidateRect(left * cell.width, top * cell.height, (right + 1) * cell.width,
                                 (bottom + 1) * cell.height);
}

void TCustomScreen::invalidateAllNow() {
    // Reached only through invalidateAll, which has checked the window first.
    const TClientSize size = ownerWindow_->clientSize();
    ownerWindow_->invalidateRect(0, 0, size.width, size.height);
}

// ---- read access --------------------------------------------------------------

uint8_t TCustomScreen::charAt(int pg, int row, int column) const {
    return validCell(pg, row, column) ? characters[cellIndex(pg, row, column)] : kBlank;
}

uint8_t TCustomScreen::tagAt(int pg, int row, int column) const {
    return validCell(pg, row, column) ? attributes[cellIndex(pg, row, column)] : kNoAttribute;
}

const uint8_t* TCustomScreen::rowChars(int pg, int row) const {
    // Only column 0 is checked; the caller reads columns bytes from the pointer.
    return validCell(pg, row, 0) ? characters.data() + cellIndex(pg, row, 0) : nullptr;
}

const uint8_t* TCustomScreen::rowTags(int pg, int row) const {
    return validCell(pg, row, 0) ? attributes.data() + cellIndex(pg, row, 0) : nullptr;
}
