// TCustomScreen: the screen base every protocol engine writes to. A fixed
// grid of character cells in several pages, a text cursor, and the window
// that shows it. The model draws nothing itself: it marks changed areas of
// its WindowSurface for repainting and moves the window's caret; a painter
// (TScreenPainter) bound by the window draws it when the window asks.
//
// Rows and columns are 0-based. Cells are stored page after page, row after
// row, in contiguous arrays: cell (page, row, column) is at index
// (page * rows + row) * columns + column. No position, however wrong, reads
// or writes outside the arrays: out-of-range positions are clamped or
// ignored, and traced at level 3.
//
// Knows no toolkit: the window, its caret and the clipboard are platform
// interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Logger.h"

class Canvas;
class Clipboard;
class TCustomScreen;
class WindowSurface;

// What the window hands to the screen when it repaints: the canvas to draw
// on and the area that needs drawing, in client pixels (right and bottom
// exclusive).
struct TPaintMessage {
    Canvas* canvas = nullptr;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Draws a screen on a canvas. The window binds one to the screen with
// setPainter; the painter owns all knowledge of fonts and colours.
class TScreenPainter {
public:
    virtual ~TScreenPainter() = default;
    virtual void paint(TCustomScreen& screen, const TPaintMessage& message) = 0;
};

class TCustomScreen {
public:
    // The logger may be null (no tracing).
    explicit TCustomScreen(TLogger* logger = nullptr);
    virtual ~TCustomScreen();
    TCustomScreen(const TCustomScreen&) = delete;
    TCustomScreen& operator=(const TCustomScreen&) = delete;

    // ---- virtual operations -------------------------------------------
    virtual void setPageNumber(int page);  // stores the page unless it is -1
    virtual int getPageNumber();
    // Hands the message to the bound painter; does nothing without one.
    virtual void paint(const TPaintMessage& message);
    virtual void clearallpages();
    virtual void clearpage(int page);
    virtual void clearscreen();
    virtual void clearforwardline();
    virtual void clearforwardpage();
    // Column ranges are half open: column c takes part when
    // left <= c < right and c < columns.
    virtual void scrollup(int left, int right);
    virtual void scrolldown(int left, int right);
    virtual void scrollAreaUp(int top, int left, int bottom, int right, int count);
    virtual void scrollAreaDown(int top, int left, int bottom, int right, int count);
    virtual void showCaret(bool show);
    virtual void copyToClipboard();

    // ---- non-virtual operations (on the page field's page) -------------
    void setOwnerWindow(WindowSurface* window);
    WindowSurface* ownerWindow() const { return ownerWindow_; }
    void setClipboard(Clipboard* clipboard) { clipboard_ = clipboard; }
    Clipboard* clipboard() const { return clipboard_; }
    void setPainter(TScreenPainter* painter) { painter_ = painter; }

    // Stores the character at the cursor, advances the cursor and repaints.
    // A screen with more to a cell than a character and a tag writes the
    // whole cell its own way.
    virtual void putChar(uint8_t ch);
    void cursorLeft();
    // One column on, or at the last column a new line and a repaint of the
    // whole window.
    void cursorRight() {
        if (cursorColumn < columns - 1) {
            ++cursorColumn;
            placeCaret();
        } else {
            wrapCursor();
        }
    }
    void newLine();
    void lineFeed();
    void carriageReturn();
    void backSpace();
    void moveCursor(int column, int row);
    void getCursor(int& column, int& row) const {
        column = cursorColumn;
        row = cursorRow;
    }
    // Moves the window's caret to the cursor; while updates are held, only
    // once, when the last hold is released.
    void placeCaret() {
        if (holds_ > 0)
            caretPending_ = true;
        else
            placeCaretNow();
    }
    // An engine holds the window's updates while it interprets a block:
    // the caret is placed once, where the block leaves the cursor, and the
    // areas to repaint are merged (one rectangle a stretch of changed rows,
    // or the whole window) and handed to the window when the last hold is
    // released. The window paints after the block in any case.
    void holdUpdates() { ++holds_; }
    void releaseUpdates();
    std::string rowText(int row) const;
    void invalidateRow(int row) {
        // Nothing to do without a window, or to add while the whole window
        // is to be repainted anyway.
        if (ownerWindow_ == nullptr || (holds_ > 0 && wholePending_ && row >= 0 && row < rows)) return;
        invalidateRowNow(row);
    }
    void invalidateArea(int top, int left, int bottom, int right);
    void invalidateAll() {
        // While updates are held (every block the engines interpret) only
        // a flag is set: inline.
        if (ownerWindow_ == nullptr) return;
        if (holds_ > 0)
            wholePending_ = true;
        else
            invalidateAllNow();
    }
    // True while updates are held and the whole window is already to be
    // repainted: nothing more need be worked out.
    bool wholeWindowPending() const { return holds_ > 0 && wholePending_; }

    // ---- geometry and cell read access (for painters, dumps, tests) ----
    int getRows() const { return rows; }
    int getColumns() const { return columns; }
    int getPages() const { return pages; }
    int getCursorRow() const { return cursorRow; }
    int getCursorColumn() const { return cursorColumn; }
    bool validCell(int page, int row, int column) const {
        return page >= 0 && page < pages && row >= 0 && row < rows && column >= 0 && column < columns;
    }
    // 0x20 (blank) outside the page.
    uint8_t charAt(int page, int row, int column) const;
    // The stored colour tag byte (255 = none); 255 outside the page.
    uint8_t tagAt(int page, int row, int column) const;
    // The columns characters of a row, contiguous; null outside the pages.
    const uint8_t* rowChars(int page, int row) const;
    const uint8_t* rowTags(int page, int row) const;

    TLogger* logger() const { return logger_; }

protected:
    // Index of a cell that the caller has checked with validCell.
    std::size_t cellIndex(int pg, int row, int column) const {
        return (static_cast<std::size_t>(pg) * rows + row) * columns + column;
    }
    // Sizes the cell arrays for pages x rows x columns (contents blank).
    virtual void allocateCells();
    // Blanks the cells [left, right) of a row (clamped to the page), and
    // moves the cells [left, right) of one row to another; a model with
    // more arrays than characters and tags covers them all.
    virtual void blankCells(int pg, int row, int left, int right);
    virtual void moveRowCells(int pg, int fromRow, int toRow, int left, int right);
    // Cell size: the text extent of "W" in the window's font; 0 x 0 without
    // a window.
    int cellWidth() const;
    int cellHeight() const;

    // Traces a formatted line; the level is checked inline, before any
    // argument is formatted or any call is made.
    bool tracing(int level) const { return levels_->wants(level); }
    template <typename... Args>
    void trace(int level, const char* format, Args... args) const {
        if (tracing(level)) logger_->TraceTLnF(level, format, args...);
    }

    int cursorRow = 0;
    int cursorColumn = 0;
    int page = 0;
    int rows = 25;
    int columns = 80;
    int pages = 4;
    std::vector<uint8_t> characters;
    std::vector<uint8_t> attributes;

private:
    void placeCaretNow();
    void wrapCursor();
    void invalidateRowNow(int row);
    void invalidateAllNow();
    // Cells top .. bottom, left .. right (checked) to repaint when updates
    // are released.
    void addPending(int top, int left, int bottom, int right);

    TLogger* logger_ = nullptr;
    // Whom tracing() asks: the logger, or without one a logger that wants
    // no level (never null: one comparison a question).
    const TLogger* levels_;
    int holds_ = 0;
    bool caretPending_ = false;
    bool wholePending_ = false;
    bool rowsPending_ = false;
    // Per row, the first and last column to repaint (first > last: none).
    std::vector<std::pair<int, int>> pendingRows_;
    WindowSurface* ownerWindow_ = nullptr;
    Clipboard* clipboard_ = nullptr;
    TScreenPainter* painter_ = nullptr;
};
