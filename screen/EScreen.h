// TEScreen: the screen model of the VX+ and Zizede engines. Four pages of
// cells in which colour is carried by colour tags that occupy cells,
// line-drawing graphics are kept apart from text, protection keeps the form
// (tags and graphics) when data is cleared, overlapping windows save and
// restore what lies under them, and the last row is the user status line
// (USL) with a cursor of its own.
//
// Cells: four contiguous arrays of pages x rows x columns bytes (see
// TCustomScreen for the layout):
//   characters  the character byte                          blank 0x20
//   tags        255 = no tag, else a colour tag in this cell blank 255
//   graphics    0x20 = none, else a line-drawing code        blank 0x20
//   half        1 = written while half intensity was on      blank 0
// A colour tag's low nibble is the foreground and its high nibble the
// background index into the 16-colour palette. A tag colours its own cell
// and every following cell, along the row and on into the following rows,
// up to the next tag; no tag before a cell means colour 0x0A. Colours never
// run into or out of the USL row.
//
// Positions outside the page are never read or written: cell operations
// ignore them and trace an error at level 3; area operations clamp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/CustomScreen.h"

class TGlobals;

// One stretch of a row as the painter draws it: either a text run (graphic
// 0x20), drawn with one text-out, or a single graphic cell.
struct TCellRun {
    int row = 0;
    int column = 0;                 // first cell of the run
    int length = 0;                 // cells in the run; 1 for a graphic cell
    uint8_t colour = 0x0A;          // colour tag in effect for every cell of the run,
                                    // as stored: never 255; 0 is left for the
                                    // painter to take as 0x0A after half intensity
    uint8_t half = 0;               // half-intensity flag shared by the run's cells
    uint8_t graphic = 0x20;         // 0x20 for a text run, else the graphic code
    const uint8_t* text = nullptr;  // the run's characters, length bytes,
                                    // not terminated; valid until the next write
};

class TEScreen : public TCustomScreen {
public:
    static constexpr int kPages = 4;
    static constexpr int kMaxWindows = 100;
    static constexpr uint8_t kNoTag = 255;
    static constexpr uint8_t kNoGraphic = 0x20;
    static constexpr uint8_t kDefaultColour = 0x0A;

    // The 16 base colours, 0x00BBGGRR.
    static const std::array<uint32_t, 16> basePalette;

    // Reads the brightness from the configuration file ([custom] brightness,
    // default 100) and applies it.
    explicit TEScreen(TGlobals& globals);
    ~TEScreen() override;

    // ---- TCustomScreen operations ---------------------------------------
    int getPageNumber() override;  // the current page
    void clearallpages() override;
    void clearpage(int page) override;  // -1 = current page; keeps the USL row
    void clearscreen() override;
    void clearforwardline() override;
    void clearforwardpage() override;
    void scrollup(int left, int right) override;
    void scrolldown(int left, int right) override;
    void scrollAreaUp(int top, int left, int bottom, int right, int count) override;
    void scrollAreaDown(int top, int left, int bottom, int right, int count) override;
    void showCaret(bool show) override;
    void copyToClipboard() override;
    // The engines' backspace and plain text reach the model through the
    // screen base: the character is written as setchar at the cursor does,
    // on the current page.
    void putChar(uint8_t ch) override;

    // ---- cell writing -----------------------------------------------------
    void setchar(int row, int column, uint8_t ch);
    void setchar(uint8_t ch);  // at the cursor, then cursorRight
    void setgraphic(uint8_t code, int row, int column);
    void setgraphic(uint8_t code);
    void setcolortag(uint8_t tag, int row, int column);
    void setcolortag(uint8_t tag);
    void writestring(std::string_view bytes);
    // The host's colour string: setcolortag(tag), writestring(bytes),
    // setcolortag(closing), in one call.
    void colorstring(uint8_t tag, std::string_view bytes, uint8_t closing);
    // Host text at the cursor: the same as setchar at the cursor for each
    // byte (translated through the globals' table, direction 1, when
    // translate), written as spans: one repaint area per row of the text,
    // the cursor moved once per row, the wrap (and the scroll at the foot
    // of the page) at each row's end.
    void writeText(const uint8_t* text, int count, bool translate);
    void repeatHoriz(uint8_t ch, int count);
    void repeatVert(uint8_t ch, int count);
    void halfintensity(int on);
    void setprotection(uint8_t on);

    // ---- clearing (current page) -----------------------------------------
    void clearline(int row);
    void cleararea(int top, int left, int bottom, int right);  // columns left .. right-1
    void clearcharunprotected(int row, int column);
    void clearforwardline(int row);
    void clearpageunprot(int page);  // the page is traced; the current page is cleared
    void clearPageColor(int page, uint8_t tag);
    void clearPageDefaultColor(int page);

    // ---- pages, lines, geometry -----------------------------------------
    void setpage(int page, uint8_t visible);
    void addLine(int row);
    void delLine(int row);
    void setSize(int rows, int columns);

    // ---- user status line -------------------------------------------------
    void setUSLcurs(int column);
    void clearUSL();
    void setUSLchar(uint8_t ch);
    void setUSLcolortag(uint8_t tag);
    void writeUSLstr(std::string_view bytes);

    // ---- windows and boxes -----------------------------------------------
    void openWin(int top, int left, int bottom, int right, uint8_t tag, uint8_t style);
    void restorewind(int index);
    void closeWin(uint8_t all);
    void Box(int top, int left, int bottom, int right, uint8_t tag, uint8_t endTag, uint8_t shadow);
    void frameArea(int top, int left, int bottom, int right, int style);
    static uint8_t shadowColor(uint8_t tag);

    // ---- reading back ------------------------------------------------------
    // The read-back operations append to reply, every character and tag
    // through the host byte escape of the globals' reply lead-in.
    // cursorReport keeps byte 0 for the caller (adding a 0 when reply is
    // empty), drops anything after it, appends the current page (as is),
    // cursor row + 1 and column + 1 (escaped), and returns the reply's length.
    int cursorReport(std::vector<uint8_t>& reply);
    // These return the number of bytes appended. Page -1 or 255 = current.
    int readLine(int row, std::vector<uint8_t>& reply);
    int readPage(int page, std::vector<uint8_t>& reply);
    int pageImage(int page, std::vector<uint8_t>& reply);
    // Reads, for every cell of the page row by row, an unescaped character
    // and an unescaped colour tag. Stops (traced) when the bytes run out;
    // cells not reached keep their contents. Returns the bytes consumed.
    std::size_t loadPageImage(int page, const uint8_t* bytes, std::size_t length);
    // Copies up to count raw characters from (row, column) of the page
    // onwards (continuing into the following rows, never past the page's
    // end) into buffer; a page outside 0 .. 3 means the displayed page.
    // Returns the number copied; adds no terminator.
    int copyText(int page, int column, int row, int count, uint8_t* buffer) const;
    // Up to count raw characters of the displayed page from (row, column),
    // stopping at the last column.
    std::string getText(int row, int column, int count) const;
    // The displayed page as UTF-8 text, what Copy Screen puts on the
    // clipboard: every row and column, trailing blanks dropped.
    std::string screenText() const;
    // The same for a rectangle of cells of the displayed page (the
    // operator's selection), corners in either order, clamped to the page.
    std::string screenText(int top, int left, int bottom, int right) const;
    // The word under a cell of the displayed page: the run of cells around
    // it that show a character other than a blank (line graphics count as
    // blanks). False, with nothing set, on a blank cell or outside the page.
    bool wordAt(int row, int column, int& first, int& last) const;
    uint8_t colortagAt(int page, int row, int column) const;
    uint8_t halfAt(int page, int row, int column) const;
    uint8_t graphicAt(int page, int row, int column) const;
    void toggleCursor(uint8_t on);
    void invalidateToNextColorTag(int row, int column) {
        if (!displayed()) return;
        if (row >= 0 && row < rows && column >= 0 && column < columns)
            invalidateFromTag(row, column);
        else
            searchToNextColorTag(row, column);
    }

    // ---- palette -------------------------------------------------------------
    void applyBrightness(int brightness);
    const std::array<uint32_t, 16>& activePalette() const { return activePalette_; }

    // ---- state read access -----------------------------------------------------
    int getCurrentPage() const { return currentPage; }
    int getDisplayedPage() const { return displayedPage; }
    int getUSLRow() const { return uslRow; }
    int getUSLCursor() const { return uslCursor; }
    bool getProtection() const { return protection != 0; }
    bool getHalfIntensity() const { return halfIntensity != 0; }
    bool getCursorVisible() const { return cursorVisible != 0; }
    int getWindowCount() const { return windowCount; }  // -1: none open
    bool caretExists() const { return caretCreated; }
    TGlobals& globals() const { return globals_; }

    const uint8_t* rowGraphics(int page, int row) const;
    const uint8_t* rowHalf(int page, int row) const;

    // ---- the painter's row walk --------------------------------------------
    // Calls visit(const TCellRun&) for every run of rows firstRow .. lastRow
    // (clamped to the page) of the page, left to right, row after row. The
    // colour in effect is found once for the first row (one backward search)
    // and then carried along, so a walk costs one pass over the cells. Runs
    // follow the painter's rules: a graphic cell (graphic != 0x20) is a run
    // of its own; a text run starts at any other cell and extends over the
    // following cells while they hold no tag, no graphic and the same
    // half-intensity flag. A tag cell therefore always starts a run, and the
    // colour of a run is the colour in effect at its first cell. On the USL
    // row the colour starts again from 0x0A. A page outside 0 .. 3 walks the
    // displayed page. The visitor must not write to the screen.
    //
    // A painter drawing the invalid rows of the displayed page:
    //
    //   screen.walkRows(-1, firstRow, lastRow, [&](const TCellRun& run) {
    //       if (run.colour != lastColour || run.half != lastHalf)
    //           setColors(run.colour, run.half);        // only on a change
    //       if (run.graphic != 0x20)
    //           drawGlyph(run.column, run.row, run.graphic);
    //       else
    //           textOut(run.column * w, run.row * h, run.text, run.length);
    //   });
    template <typename Visitor>
    void walkRows(int page, int firstRow, int lastRow, Visitor&& visit) const;

    // The colour in effect just before column 0 of the row: what a walk
    // starting at that row carries in.
    uint8_t colourBeforeRow(int page, int row) const;

protected:
    void allocateCells() override;

private:
    struct TWindowRecord {
        int page = 0;
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
        // 4 bytes a cell: char, tag, graphic, half; empty for an open that
        // was refused (its area did not fit the page).
        std::vector<uint8_t> cells;
    };

    // Every cell operation that treats the four arrays alike goes through
    // these: count cells moved (the ranges may overlap), and one cell to or
    // from four bytes in TWindowRecord's order.
    void copyCells(std::size_t to, std::size_t from, std::size_t count);
    void loadCell(std::size_t index, uint8_t* out) const;
    void storeCell(std::size_t index, const uint8_t* in);
    // setcolortag at the cursor, inlined into it and into colorstring.
    void tagAtCursor(uint8_t tag)
#if defined(__GNUC__)
        __attribute__((always_inline))
#endif
        ;
    // writestring, inlined into it and into colorstring.
    void stringAtCursor(std::string_view bytes)
#if defined(__GNUC__)
        __attribute__((always_inline))
#endif
        ;
    // setcolortag at a cell the caller has checked, without its trace.
    // Inlined into both callers: a colour tag is among the host's most
    // frequent commands.
    void putTag(uint8_t tag, int row, int column)
#if defined(__GNUC__)
        __attribute__((always_inline))
#endif
        ;
    // invalidateToNextColorTag past its quick checks.
    void searchToNextColorTag(int row, int column);
    // invalidateToNextColorTag for a cell of the displayed page.
    void invalidateFromTag(int row, int column) {
        // While the whole window is to be repainted, or there is no window,
        // there is nothing to work out unless the search is traced.
        if ((wholeWindowPending() || ownerWindow() == nullptr) && !tracing(7)) return;
        searchToNextColorTag(row, column);
    }
    // count cells from the cursor on, as count calls of setchar at the
    // cursor (graphic 0x20: the characters from text, or fill when text is
    // null) or of setgraphic at the cursor (graphic: the code) would.
    void writeCells(const uint8_t* text, uint8_t fill, uint8_t graphic, int count, bool translate);
    // n cells of a row from a column (checked; the span ends within the
    // row), as writeCells writes them, repainted; the cursor stays. Inlined
    // into both callers, so that writeText's run of host text gets a copy
    // of its own without the other kinds of span.
    void writeSpan(int row, int column, int n, const uint8_t* text, uint8_t fill, uint8_t graphic,
                   bool translate)
#if defined(__GNUC__)
        __attribute__((always_inline))
#endif
        ;
    // The cursor past a span of n cells written from column of its row:
    // along the row, or from the row's end to the next line (scrolling at
    // the foot of the page) with the whole window repainted.
    void cursorPastSpan(int column, int n) {
        if (column + n >= columns) {
            newLine();
            invalidateAll();
        } else {
            cursorColumn = column + n;
            placeCaret();
        }
    }
    void blankCells(int pg, int row, int left, int right) override;  // all four arrays
    void moveRowCells(int pg, int fromRow, int toRow, int left, int right) override;
    void mirrorUSL();
    bool displayed() const { return currentPage == displayedPage; }
    // True for a cell of the page; otherwise traces the error (level 3).
    bool checkCell(const char* operation, int row, int column) const {
        if (row >= 0 && row < rows && column >= 0 && column < columns) return true;
        cellError(operation, row, column);
        return false;
    }
    void cellError(const char* operation, int row, int column) const;
    int resolvePage(int pg) const;  // -1 / 255 -> current page; -1 when invalid
    // colortagAt for a cell the caller has checked.
    uint8_t colourAt(int pg, int row, int column) const;
    // The same for the cell at index i (row and column its own).
    uint8_t colourAtCell(std::size_t i, int row, int column) const;

    TGlobals& globals_;
    std::array<std::unique_ptr<TWindowRecord>, kMaxWindows> windows;
    int windowCount = -1;
    int windowsOverLimit = 0;  // opens refused because the stack was full
    int displayedPage = 0;
    int currentPage = 0;
    int uslRow = 24;
    std::vector<uint8_t> graphics;
    std::vector<uint8_t> half;
    uint8_t protection = 0;
    uint8_t halfIntensity = 0;
    int uslCursor = 0;
    uint8_t cursorVisible = 1;
    bool caretCreated = false;
    std::array<uint32_t, 16> activePalette_ = basePalette;
};

template <typename Visitor>
void TEScreen::walkRows(int pg, int firstRow, int lastRow, Visitor&& visit) const {
    if (pg < 0 || pg >= pages) pg = displayedPage;
    if (firstRow < 0) firstRow = 0;
    if (lastRow > rows - 1) lastRow = rows - 1;
    if (firstRow > lastRow) return;
    uint8_t colour = colourBeforeRow(pg, firstRow);
    for (int row = firstRow; row <= lastRow; ++row) {
        if (row == uslRow) colour = kDefaultColour;
        const std::size_t base = cellIndex(pg, row, 0);
        const uint8_t* ch = characters.data() + base;
        const uint8_t* tg = attributes.data() + base;
        const uint8_t* gr = graphics.data() + base;
        const uint8_t* hf = half.data() + base;
        int column = 0;
        while (column < columns) {
            if (tg[column] != kNoTag) colour = tg[column];
            TCellRun run;
            run.row = row;
            run.column = column;
            run.colour = colour;
            run.half = hf[column];
            run.text = ch + column;
            if (gr[column] != kNoGraphic) {
                run.length = 1;
                run.graphic = gr[column];
            } else {
                int end = column + 1;
                while (end < columns && tg[end] == kNoTag && gr[end] == kNoGraphic && hf[end] == run.half)
                    ++end;
                run.length = end - column;
            }
            column += run.length;
            visit(static_cast<const TCellRun&>(run));
        }
        if (row == uslRow) colour = kDefaultColour;
    }
}
