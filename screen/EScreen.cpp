// TEScreen: cell writing, colour tags, clearing, pages, scrolling and the
// user status line. Windows and boxes are in EScreenWindows.cpp, read-back,
// text and palette in EScreenReadBack.cpp.
#include "screen/EScreen.h"

#include <algorithm>
#include <cstring>

#include "core/Globals.h"
#include "core/IniKeys.h"
#include "platform/WindowSurface.h"
#include "screen/TagScan.h"

namespace {
// Character stored in every blanked cell and in each cell that holds a graphic instead of text.
constexpr uint8_t kBlank = 0x20;
// A host can ask for a repeat of any length; more than this many writes
// only scroll the same page over again.
constexpr int kMaxRepeat = 100000;

// Host text comes in spans of a few cells. These write a span of n cells
// (n >= 1) with a few word stores, the last one overlapping the one before,
// in place of a store a cell.
inline void copySpan(uint8_t* to, const uint8_t* from, int n) {
    // Over 16 cells, 8-byte stores run up to the last full word, then one final store ends exactly
    // at n and may overlap the one before. For example, n = 20 stores 0 to 7, 8 to 15, then 12 to
    // 19.
    if (n > 16) {
        for (int i = 0; i + 8 < n; i += 8) std::memcpy(to + i, from + i, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 8) {
        // Two words, loaded before either is stored (the compiler would
        // make a loop of them a call to memmove).
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else {
        // For 1 to 3 cells, first, middle and last are written: indices 0, 0, 0 for n = 1, 0, 1, 1
        // for n = 2, and 0, 1, 2 for n = 3.
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

inline void fillSpan(uint8_t* to, uint8_t value, int n) {
    // Multiplying by 0x0101010101010101 repeats the byte in all eight positions of the word.
    const uint64_t word = value * uint64_t{0x0101010101010101u};
    if (n > 16) {
        for (int i = 0; i + 8 < n; i += 8) std::memcpy(to + i, &word, 8);
        std::memcpy(to + n - 8, &word, 8);
    } else if (n >= 8) {
        // Two stores (the compiler would make a loop of them a call to
        // memset).
        std::memcpy(to, &word, 8);
        std::memcpy(to + n - 8, &word, 8);
    } else if (n >= 4) {
        // The low four bytes of the repeated word are the same byte four times.
        const auto quarter = static_cast<uint32_t>(word);
        std::memcpy(to, &quarter, 4);
        std::memcpy(to + n - 4, &quarter, 4);
    } else {
        to[0] = value;
        to[n / 2] = value;
        to[n - 1] = value;
    }
}
}  // namespace

TEScreen::TEScreen(TGlobals& globals) : TCustomScreen(globals.loggerPtr()), globals_(globals) {
    // The base constructor allocated the default geometry. These set the engine's own, and
    // allocateCells, now TEScreen's, resizes all four arrays to match.
    currentPage = 0;
    displayedPage = 0;
    cursorRow = 0;
    cursorColumn = 0;
    rows = 25;
    columns = 80;
    pages = kPages;
    // The user status line is the last row; setSize moves it with the geometry.
    uslRow = rows - 1;
    allocateCells();
    // Brightness comes from the ini file named by the globals' iniPath.
    applyBrightness(IniFile(globals_.iniPath).read(inikey::brightness));
}

TEScreen::~TEScreen() = default;

void TEScreen::allocateCells() {
    TCustomScreen::allocateCells();
    const std::size_t count = static_cast<std::size_t>(pages) * rows * columns;
    // The graphic and half-intensity arrays run parallel to characters and attributes, cell for
    // cell.
    graphics.assign(count, kNoGraphic);
    half.assign(count, 0);
}

void TEScreen::cellError(const char* operation, int row, int column) const {
    trace(3, "TEScreen::%s Error - position out of range %d %d", operation, row, column);
}

int TEScreen::resolvePage(int pg) const {
    // -1 and 255 both mean the current page; any other page off the range gives -1.
    if (pg == -1 || pg == 255) return currentPage;
    if (pg < 0 || pg >= pages) return -1;
    return pg;
}

// All four arrays move by the same count, so a cell's parts stay together; memmove allows
// overlapping ranges.
void TEScreen::copyCells(std::size_t to, std::size_t from, std::size_t count) {
    std::memmove(&characters[to], &characters[from], count);
    std::memmove(&attributes[to], &attributes[from], count);
    std::memmove(&graphics[to], &graphics[from], count);
    std::memmove(&half[to], &half[from], count);
}

// A cell's four bytes in the order character, tag, graphic, half.
void TEScreen::loadCell(std::size_t i, uint8_t* out) const {
    out[0] = characters[i];
    out[1] = attributes[i];
    out[2] = graphics[i];
    out[3] = half[i];
}

void TEScreen::storeCell(std::size_t i, const uint8_t* in) {
    characters[i] = in[0];
    attributes[i] = in[1];
    graphics[i] = in[2];
    // Any non-zero half byte is stored as 1.
    half[i] = in[3] != 0 ? 1 : 0;
}

void TEScreen::blankCells(int pg, int row, int left, int right) {
    left = std::max(left, 0);
    right = std::min(right, columns);
    // Same clamping as the base, but all four arrays are blanked: tags to kNoTag, graphics to
    // kNoGraphic, half to 0.
    if (row < 0 || row >= rows || left >= right) return;
    const std::size_t first = cellIndex(pg, row, left);
    const std::size_t count = static_cast<std::size_t>(right - left);
    std::memset(&characters[first], kBlank, count);
    std::memset(&attributes[first], kNoTag, count);
    std::memset(&graphics[first], kNoGraphic, count);
    std::memset(&half[first], 0, count);
}

void TEScreen::moveRowCells(int pg, int fromRow, int toRow, int left, int right) {
    copyCells(cellIndex(pg, toRow, left), cellIndex(pg, fromRow, left),
              static_cast<std::size_t>(right - left));
}

// The USL row of the current page is copied whole to the displayed page, so
// that the status line shows whatever page is being written.
void TEScreen::mirrorUSL() {
    // Nothing to copy when the page being written is the page shown.
    if (currentPage == displayedPage) return;
    copyCells(cellIndex(displayedPage, uslRow, 0), cellIndex(currentPage, uslRow, 0),
              static_cast<std::size_t>(columns));
    invalidateRow(uslRow);
}

// ---- cell writing ---------------------------------------------------------------

void TEScreen::setchar(int row, int column, uint8_t ch) {
    trace(8, "TEScreen::setchar %c at %d %d", ch, row, column);
    if (!checkCell("setchar", row, column)) return;
    const std::size_t i = cellIndex(currentPage, row, column);
    // A tag in the cell is overwritten, which changes the colour of the cells up to the next tag,
    // so the repaint must reach further than the row.
    const bool steppedOnTag = attributes[i] != kNoTag;
    if (steppedOnTag) trace(9, "TEScreen::setchar stepped on colortag at %d %d", row, column);
    characters[i] = ch;
    graphics[i] = kNoGraphic;
    attributes[i] = kNoTag;
    // Each written cell takes the current half-intensity setting.
    half[i] = halfIntensity;
    // Writing on the status line copies the line to the displayed page.
    if (row == uslRow) mirrorUSL();
    // On a page not shown only the cells change, and nothing is repainted.
    if (displayed()) {
        if (steppedOnTag)
            invalidateToNextColorTag(row, column);
        else
            invalidateRow(row);
    }
}

void TEScreen::setchar(uint8_t ch) {
    setchar(cursorRow, cursorColumn, ch);
    // Writes at the cursor, then advances, wrapping at the last column through cursorRight.
    cursorRight();
}

// Routed through setchar so that all four arrays of the cell are written, not only character and
// tag.
void TEScreen::putChar(uint8_t ch) { setchar(ch); }

void TEScreen::setgraphic(uint8_t code, int row, int column) {
    trace(8, "TEScreen::setgraphic %2.2x at %d %d", code, row, column);
    if (!checkCell("setgraphic", row, column)) return;
    const std::size_t i = cellIndex(currentPage, row, column);
    // The reverse of setchar's test: an untagged cell needs only its row repainted. Unlike
    // setchar, no status-line mirroring follows.
    const bool hadNoTag = attributes[i] == kNoTag;
    characters[i] = kBlank;
    attributes[i] = kNoTag;
    graphics[i] = code;
    half[i] = halfIntensity;
    if (displayed()) {
        if (hadNoTag)
            invalidateRow(row);
        else
            invalidateToNextColorTag(row, column);
    }
}

void TEScreen::setgraphic(uint8_t code) {
    trace(8, "TEScreen::setgraphic %2.2x ", code);
    setgraphic(code, cursorRow, cursorColumn);
    cursorRight();
}

// The colour in effect at a cell the caller has checked; see colortagAt.
inline uint8_t TEScreen::colourAt(int pg, int row, int column) const {
    return colourAtCell(cellIndex(pg, row, column), row, column);
}

inline uint8_t TEScreen::colourAtCell(std::size_t i, int row, int column) const {
    // On the screen proper the search runs back over the page's contiguous
    // cells to row 0, column 0; on the USL row it stays on that row.
    const std::size_t back = row == uslRow ? static_cast<std::size_t>(column)
                                           : static_cast<std::size_t>(row) * columns + column;
    // end is one past this cell, so the cell's own tag counts. With 80 columns at row 2, column 5,
    // back is 165, and the range is the 166 tags from row 0, column 0 through this cell.
    const uint8_t* end = attributes.data() + i + 1;
    const uint8_t* found = findLastTag(end - 1 - back, end);
    // No tag found before the cell gives the default colour.
    return found ? *found : kDefaultColour;
}

inline void TEScreen::putTag(uint8_t tag, int row, int column) {
    // What decides the rest is read before the cells are written: a byte
    // store may alias any member, which would then be loaded again.
    const std::size_t i = cellIndex(currentPage, row, column);
    const bool onUsl = row == uslRow;
    const bool shown = displayed();
    const uint8_t halfNow = halfIntensity;
    // The colour in effect before this tag is stored, the cell's current tag included.
    const uint8_t old = colourAtCell(i, row, column);
    // kNoTag keeps the colour in effect, which the cell then holds as an explicit tag.
    if (tag == kNoTag) tag = old;
    // Off the status line, a tag whose two nibbles match keeps only its high nibble; for example,
    // 0x77 is stored as 0x70.
    if (!onUsl && (tag & 0x0F) == (tag >> 4)) tag &= 0xF0;
    const uint8_t oldHalf = half[i];
    half[i] = halfNow;
    attributes[i] = tag;
    // Only a change of colour clears the cell's text and graphic; a tag equal to the colour in
    // effect leaves them.
    if (tag != old) {
        characters[i] = kBlank;
        graphics[i] = kNoGraphic;
    }
    if (onUsl) mirrorUSL();
    if (!shown) return;
    // A colour change repaints from this tag on. A same-colour tag repaints its row only when the
    // half setting changed.
    if (tag != old)
        invalidateFromTag(row, column);
    else if (oldHalf != halfNow)
        invalidateRow(row);
}

void TEScreen::setcolortag(uint8_t tag, int row, int column) {
    trace(8, "TEScreen::setcolortag %2.2x at %d %d", tag, row, column);
    if (!checkCell("setcolortag", row, column)) return;
    putTag(tag, row, column);
}

void TEScreen::setcolortag(uint8_t tag) { tagAtCursor(tag); }

inline void TEScreen::tagAtCursor(uint8_t tag) {
    const int row = cursorRow, column = cursorColumn;
    // (Unsigned: a negative position compares above the page.)
    if (!tracing(8) && static_cast<unsigned>(row) < static_cast<unsigned>(rows) &&
        static_cast<unsigned>(column) < static_cast<unsigned>(columns)) {
        putTag(tag, row, column);
    } else {
        trace(8, "TEScreen::setcolortag %2.2x", tag);
        setcolortag(tag, row, column);
    }
    // The cursor advances in both cases, even when the position was rejected.
    cursorRight();
}

void TEScreen::writestring(std::string_view bytes) { stringAtCursor(bytes); }

void TEScreen::colorstring(uint8_t tag, std::string_view bytes, uint8_t closing) {
    // Opening tag, text, then closing tag, each at the cursor, so the closing tag lands right
    // after the text.
    tagAtCursor(tag);
    stringAtCursor(bytes);
    tagAtCursor(closing);
}

inline void TEScreen::stringAtCursor(std::string_view bytes) {
    const uint8_t* text = reinterpret_cast<const uint8_t*>(bytes.data());
    const int count = static_cast<int>(bytes.size());
    // As writeText: a string that ends before the row's last column, untraced,
    // is one span.
    const int row = cursorRow, column = cursorColumn;
    // The count must be below the room left, so the cursor ends at most on the last column and
    // needs no wrap. At column 70 of 80, up to 9 bytes take this path.
    if (count > 0 && column >= 0 && count < columns - column && row >= 0 && row < rows && !tracing(7)) {
        writeSpan(row, column, count, text, 0, kNoGraphic, false);
        cursorColumn = column + count;
        placeCaret();
    } else {
        // Anything else goes through writeCells, which wraps; an empty string writes nothing
        // there.
        writeCells(text, 0, kNoGraphic, count, false);
    }
    // The whole window is marked whichever path was taken.
    invalidateAll();
}

void TEScreen::writeText(const uint8_t* text, int count, bool translate) {
    // The usual run of host text: untraced, untranslated, ending on the
    // row. One span, as writeCells writes it.
    const int row = cursorRow, column = cursorColumn;
    // Unlike stringAtCursor, the span may fill the row to its last column, since cursorPastSpan
    // takes the cursor past it.
    if (count > 0 && column >= 0 && count <= columns - column && row >= 0 && row < rows &&
        !(translate && globals_.fromTable[0] != 0) && !tracing(7)) {
        writeSpan(row, column, count, text, 0, kNoGraphic, false);
        cursorPastSpan(column, count);
        return;
    }
    writeCells(text, 0, kNoGraphic, count, translate);
}

inline void TEScreen::writeSpan(int row, int column, int n, const uint8_t* text, uint8_t fill,
                                uint8_t graphic, bool translate) {
    const std::size_t first = cellIndex(currentPage, row, column);
    uint8_t* ch = characters.data() + first;
    uint8_t* tg = attributes.data() + first;
    // The last tag the span steps on decides how far the repaint goes: the
    // colours from there on up to the next tag change.
    const uint8_t* lastTag = noTagIn(tg, n) ? nullptr : findLastTag(tg, tg + n);
    // Column of that tag on the row, or -1 when the span covers no tag.
    const int steppedColumn = lastTag ? column + static_cast<int>(lastTag - tg) : -1;
    // A graphic span stores blanks as characters, a null text fills with one byte, and otherwise
    // the text is copied or translated byte by byte.
    if (graphic != kNoGraphic)
        fillSpan(ch, kBlank, n);
    else if (!text)
        fillSpan(ch, fill, n);
    else if (!translate)
        copySpan(ch, text, n);
    else
        for (int i = 0; i < n; ++i) ch[i] = globals_.translate(text[i], 1);
    // Each cell of the span loses its tag and takes the given graphic (kNoGraphic for text) and
    // the current half setting.
    fillSpan(tg, kNoTag, n);
    fillSpan(graphics.data() + first, graphic, n);
    fillSpan(half.data() + first, halfIntensity, n);
    // setgraphic leaves the USL's mirror alone, as it always has.
    if (row == uslRow && graphic == kNoGraphic) mirrorUSL();
    if (displayed()) {
        if (steppedColumn >= 0)
            invalidateToNextColorTag(row, steppedColumn);
        else
            invalidateRow(row);
    }
}

void TEScreen::writeCells(const uint8_t* text, uint8_t fill, uint8_t graphic, int count, bool translate) {
    if (count <= 0) return;
    translate = translate && globals_.fromTable[0] != 0;
    // Traced cell by cell (levels 7 to 9), and a cursor off the page (which
    // no operation leaves), go the way of the single cell.
    const auto one = [&](int i) {
        if (graphic != kNoGraphic)
            setgraphic(graphic);
        else if (text)
            setchar(translate ? globals_.translate(text[i], 1) : text[i]);
        else
            setchar(fill);
    };
    // Traced writes go one cell at a time, so each cell gets its own trace lines.
    if (tracing(7)) {
        for (int i = 0; i < count; ++i) one(i);
        return;
    }
    int done = 0;
    while (done < count) {
        const int row = cursorRow, column = cursorColumn;
        if (row < 0 || row >= rows || column < 0 || column >= columns) {
            one(done++);
            continue;
        }
        // Each span stops at the row's end. For example, 30 cells from column 70 of 80 give a span
        // of 10, then the remaining 20 from wherever cursorPastSpan leaves the cursor.
        const int n = std::min(count - done, columns - column);
        // text + done keeps the source in step with the cells already written.
        writeSpan(row, column, n, text ? text + done : nullptr, fill, graphic, translate);
        done += n;
        cursorPastSpan(column, n);
    }
}

void TEScreen::repeatHoriz(uint8_t ch, int count) {
    trace(7, "TEScreen::repeatHoriz %2.2x %d", ch, count);
    if (count <= 0) return;
    // For example, a count of 250000 writes 100000 cells.
    if (count > kMaxRepeat) {
        trace(3, "TEScreen::repeatHoriz Error - count %d cut to %d", count, kMaxRepeat);
        count = kMaxRepeat;
    }
    // A span fill, row by row.
    if (ch > 128)
        writeCells(nullptr, 0, ch, count, false);
    else
        writeCells(nullptr, ch, kNoGraphic, count, false);
    invalidateRow(cursorRow);
}

void TEScreen::repeatVert(uint8_t ch, int count) {
    trace(7, "TEScreen::repeatVert %2.2x %d", ch, count);
    if (!checkCell("repeatVert", cursorRow, cursorColumn)) return;
    const int startRow = cursorRow;
    bool steppedOnTag = false;
    // Writes down the cursor's column without wrapping, stopping at count or after the page's last
    // row. The status line row is among those it can write, and it is then mirrored.
    for (int n = 0; n < count && cursorRow < rows; ++n) {
        const std::size_t i = cellIndex(currentPage, cursorRow, cursorColumn);
        steppedOnTag = steppedOnTag || attributes[i] != kNoTag;
        if (ch > 128) {
            characters[i] = kBlank;
            graphics[i] = ch;
        } else {
            characters[i] = ch;
            graphics[i] = kNoGraphic;
        }
        attributes[i] = kNoTag;
        half[i] = halfIntensity;
        if (cursorRow == uslRow) mirrorUSL();
        ++cursorRow;
    }
    // Past the last row the cursor is held on it. With 25 rows, cursor row 20 and count 10, rows
    // 20 to 24 are written and the cursor stays on 24.
    if (cursorRow >= rows) {
        trace(3, "TEScreen::repeatVert Error - cursor kept on the last row %d", rows - 1);
        cursorRow = rows - 1;
    }
    placeCaret();
    // Repaints the single column from the start row down to where the cursor stopped.
    invalidateArea(startRow, cursorColumn, cursorRow, cursorColumn);
    // A removed tag changes the colours after it.
    if (steppedOnTag && displayed()) invalidateAll();
}

// Any non-zero value turns half intensity on, stored as 1.
void TEScreen::halfintensity(int on) { halfIntensity = on != 0 ? 1 : 0; }

void TEScreen::setprotection(uint8_t on) { protection = on; }

// ---- clearing ---------------------------------------------------------------------

void TEScreen::clearline(int row) {
    trace(7, "TEScreen::clearline %d", row);
    if (!checkCell("clearline", row, 0)) return;
    const uint8_t* tags = attributes.data() + cellIndex(currentPage, row, 0);
    // Looked up before blanking, since blanking removes every tag on the row.
    const bool removesTag = findFirstTag(tags, tags + columns) != nullptr;
    blankCells(currentPage, row, 0, columns);
    if (!displayed()) return;
    // A removed tag changes the colours after it, up to the next tag.
    if (removesTag)
        invalidateToNextColorTag(row, columns - 1);
    else
        invalidateRow(row);
}

void TEScreen::cleararea(int top, int left, int bottom, int right) {
    trace(7, "TEScreen::cleararea - %d %d %d %d", top, left, bottom, right);
    const int t = std::max(top, 0);
    const int b = std::min(bottom, rows - 1);
    const int l = std::max(left, 0);
    const int r = std::min(right, columns);
    // Right is exclusive and bottom inclusive: r is clamped to columns, b to rows - 1.
    if (t != top || b != bottom || l != left || r != right)
        trace(3, "TEScreen::cleararea Error - area kept to the page %d %d %d %d", t, l, b, r);
    if (t > b || l >= r) return;
    int firstTagRow = -1;
    for (int row = t; row <= b; ++row) {
        const uint8_t* tags = attributes.data() + cellIndex(currentPage, row, 0);
        // Only the first row whose cleared columns held a tag is kept.
        if (firstTagRow < 0 && findFirstTag(tags + l, tags + r) != nullptr) firstTagRow = row;
        blankCells(currentPage, row, l, r);
    }
    if (!displayed()) return;
    invalidateArea(t, l, b, r);
    // A removed tag changes the colours after it: the rest of the rows from
    // the first removed tag on, and on past the area up to the next tag.
    if (firstTagRow >= 0) {
        invalidateArea(firstTagRow, 0, b, columns - 1);
        // From the area's last cleared cell, the repaint runs on to the next tag past it.
        invalidateToNextColorTag(b, r - 1);
    }
}

void TEScreen::clearcharunprotected(int row, int column) {
    trace(8, "TEScreen::clearcharunprotected at %d %d", row, column);
    if (!checkCell("clearcharunprotected", row, column)) return;
    // With protection off, any cell clears.
    if (protection == 0) {
        trace(8, "protection not set - clearing char");
        setchar(row, column, kBlank);
        return;
    }
    const std::size_t i = cellIndex(currentPage, row, column);
    // With protection on, a tagged cell or one holding a graphic code of 128 or more stays; only
    // the others are blanked.
    if (attributes[i] != kNoTag || graphics[i] >= 128) return;
    trace(8, "protection set - Ok to clear char");
    setchar(row, column, kBlank);
}

void TEScreen::clearforwardline() {
    trace(7, "TEScreen::clearforwardline");
    if (!checkCell("clearforwardline", cursorRow, cursorColumn)) return;
    // Each cell goes through the protection test, so protected cells survive.
    for (int column = cursorColumn; column < columns; ++column) clearcharunprotected(cursorRow, column);
    if (displayed()) invalidateRow(cursorRow);
}

void TEScreen::clearforwardline(int row) {
    if (!checkCell("clearforwardline", row, 0)) return;
    // The cursor is moved to column 0 of the row only for the call and put back afterwards, so the
    // caller's cursor is unchanged.
    const int savedRow = cursorRow;
    const int savedColumn = cursorColumn;
    cursorRow = row;
    cursorColumn = 0;
    clearforwardline();
    cursorRow = savedRow;
    cursorColumn = savedColumn;
}

void TEScreen::clearforwardpage() {
    trace(7, "TEScreen::clearforwardpage");
    if (!checkCell("clearforwardpage", cursorRow, cursorColumn)) return;
    for (int column = cursorColumn; column < columns; ++column) clearcharunprotected(cursorRow, column);
    // Rows below the cursor's down to rows - 2; the status line is left alone.
    for (int row = cursorRow + 1; row <= rows - 2; ++row)
        for (int column = 0; column < columns; ++column) clearcharunprotected(row, column);
    if (displayed()) invalidateAll();
}

void TEScreen::clearpageunprot(int pg) {
    trace(7, "TEScreen::clearpageunprot %d", pg);
    // Clears every row, the status line included, cell by cell under the protection test.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) clearcharunprotected(row, column);
}

void TEScreen::clearpage(int pg) {
    trace(7, "TEScreen::clearpage %d", pg);
    // -1 means the current page.
    if (pg == -1) pg = currentPage;
    if (pg < 0 || pg >= pages) {
        trace(3, "TEScreen::clearpage Error - page out of range %d", pg);
        return;
    }
    // Every row but the USL's, whole: blankCells without its checks, the
    // four arrays walked row by row.
    const std::size_t first = cellIndex(pg, 0, 0);
    const auto width = static_cast<std::size_t>(columns);
    uint8_t* ch = characters.data() + first;
    uint8_t* tg = attributes.data() + first;
    uint8_t* gr = graphics.data() + first;
    uint8_t* hf = half.data() + first;
    // Rows 0 to rows - 2; the status line keeps its contents. Nothing is repainted here;
    // clearPageColor and clearallpages mark the window after calling this.
    for (int row = 0; row <= rows - 2; ++row) {
        std::memset(ch, kBlank, width);
        std::memset(tg, kNoTag, width);
        std::memset(gr, kNoGraphic, width);
        std::memset(hf, 0, width);
        ch += width;
        tg += width;
        gr += width;
        hf += width;
    }
}

void TEScreen::clearPageColor(int pg, uint8_t tag) {
    trace(7, "TEScreen::clearPageColor page=%d color=%2.2x", pg, tag);
    // -1 and 255 both stand for the current page.
    if (pg == -1) pg = 255;
    if ((pg < 0 || pg >= pages) && pg != 255) {
        trace(3, "TEScreen::clearPageColor Error - page param out of range");
        return;
    }
    if (pg == 255) pg = currentPage;
    const int savedPage = currentPage;
    // currentPage is switched to the page being cleared, because setcolortag writes to
    // currentPage, and it is restored at the end.
    currentPage = pg;
    clearpage(pg);
    if (tracing(7)) {
        for (int row = 0; row <= rows - 2; ++row) setcolortag(tag, row, 0);
    } else {
        // Untraced, the tags go straight in: on the blank page each row's
        // tag meets the one of the row above, so every row gets the same.
        uint8_t stored = tag == kNoTag ? kDefaultColour : tag;
        if ((stored & 0x0F) == (stored >> 4)) stored &= 0xF0;
        for (int row = 0; row <= rows - 2; ++row) {
            const std::size_t i = cellIndex(pg, row, 0);
            attributes[i] = stored;
            half[i] = halfIntensity;
        }
    }
    // The cursor goes to row 0, column 0.
    moveCursor(0, 0);
    // The cleared page is repainted even when the new colour is the one
    // already in effect (setcolortag then repaints nothing).
    if (displayed()) invalidateAll();
    currentPage = savedPage;
}

void TEScreen::clearPageDefaultColor(int pg) { clearPageColor(pg, kDefaultColour); }

void TEScreen::clearscreen() {
    trace(7, "In TEScreen::clearscreen");
    clearPageDefaultColor(-1);
}

void TEScreen::clearallpages() {
    trace(7, "In TEScreen::clearallpages");
    for (int pg = 0; pg < pages; ++pg) clearpage(pg);
    // After clearing, page 0 becomes both current and displayed (visible 1), and the caret is
    // shown.
    setpage(0, 1);
    invalidateAll();
    showCaret(true);
}

int TEScreen::getPageNumber() { return currentPage; }

// ---- pages, lines, geometry ---------------------------------------------------------

void TEScreen::setpage(int pg, uint8_t visible) {
    trace(7, "TEScreen::setpage %d %d", pg, visible);
    if (pg < 0 || pg >= pages) {
        trace(3, "TEScreen::setpage Error - page out of range %d", pg);
        return;
    }
    currentPage = pg;
    // The written page and the displayed page can differ: a zero visible flag only redirects
    // writes.
    if (visible != 0 && displayedPage != pg) {
        displayedPage = pg;
        invalidateAll();
    }
}

void TEScreen::addLine(int row) {
    trace(7, "TEScreen::addLine %d", row);
    // Rows from row down to rows - 2 shift down by one, and the status line row is outside the
    // area.
    scrollAreaDown(row, 0, rows - 2, columns - 1, 1);
    invalidateRow(row);
}

void TEScreen::delLine(int row) {
    trace(7, "TEScreen::delLine %d", row);
    scrollAreaUp(row, 0, rows - 2, columns - 1, 1);
    invalidateRow(row);
}

void TEScreen::setSize(int newRows, int newColumns) {
    trace(7, "TEScreen::setSize %d %d", newRows, newColumns);
    // The accepted geometry is 3 to 255 rows and 2 to 255 columns.
    if (newRows < 3 || newRows > 255 || newColumns < 2 || newColumns > 255) {
        trace(3, "TEScreen::setSize Error - geometry out of range %d %d", newRows, newColumns);
        return;
    }
    // Saved windows belong to the old geometry and cannot be restored.
    for (auto& window : windows) window.reset();
    // windowCount is the index of the last open window (-1 for none), so windowCount + 1 windows
    // are dropped.
    if (windowCount >= 0) trace(3, "TEScreen::setSize - %d open windows dropped", windowCount + 1);
    windowCount = -1;
    windowsOverLimit = 0;
    rows = newRows;
    columns = newColumns;
    uslRow = rows - 1;
    // Reallocation blanks every page; the cursors are then pulled onto the new page, and
    // clearallpages shows page 0.
    allocateCells();
    cursorRow = std::min(cursorRow, rows - 1);
    cursorColumn = std::min(cursorColumn, columns - 1);
    uslCursor = std::min(uslCursor, columns - 1);
    clearallpages();
}

// ---- scrolling ------------------------------------------------------------------

// The full-screen scrolls work on the current page, the page the cursor
// writes to, and keep the USL row.
void TEScreen::scrollup(int left, int right) {
    trace(7, "TEScreen::scrollup - %d %d", left, right);
    const int l = std::max(left, 0);
    const int r = std::min(right, columns);
    // The loop stops at rows - 2, so the status line never moves, and row 0's old contents are
    // lost.
    if (l < r)
        for (int row = 1; row <= rows - 2; ++row) moveRowCells(currentPage, row, row - 1, l, r);
    // The freed row is blanked whole, whatever the column range.
    clearline(rows - 2);
    invalidateAll();
}

void TEScreen::scrolldown(int left, int right) {
    trace(7, "TEScreen::scrolldown - %d %d", left, right);
    const int l = std::max(left, 0);
    const int r = std::min(right, columns);
    if (l < r)
        for (int row = rows - 3; row >= 0; --row) moveRowCells(currentPage, row, row + 1, l, r);
    clearline(0);
    invalidateAll();
}

void TEScreen::scrollAreaUp(int top, int left, int bottom, int right, int count) {
    trace(7, "TEScreen::scrollAreaUp - %d %d %d %d %d", top, left, bottom, right, count);
    // A top of 0 becomes 1 before the checks, so row 0 never takes part and the change is not
    // traced.
    if (top == 0) top = 1;
    const int t = std::max(top, 1);
    const int b = std::min(bottom, rows - 1);
    const int l = std::max(left, 0);
    const int r = std::min(right, columns);
    const int n = std::clamp(count, 0, rows);
    if (t != top || b != bottom || l != left || r != right || n != count)
        trace(3, "TEScreen::scrollAreaUp Error - area kept to the page %d %d %d %d %d", t, l, b, r, n);
    if (t > b || l >= r) return;
    // Rows move up by n, top to bottom. For example, t 5, b 10, n 2: rows 7 to 10 go to 5 to 8,
    // then rows 9 and 10 are blanked.
    for (int row = t + n; row <= b; ++row) moveRowCells(currentPage, row, row - n, l, r);
    // With n 0 only the bottom row is blanked.
    const int firstBlank = n == 0 ? b : std::max(b - n + 1, t);
    for (int row = firstBlank; row <= b; ++row)
        for (int column = l; column < r; ++column) setchar(row, column, kBlank);
    invalidateAll();
}

void TEScreen::scrollAreaDown(int top, int left, int bottom, int right, int count) {
    trace(7, "TEScreen::scrollAreaDown - %d %d %d %d %d", top, left, bottom, right, count);
    // A count above bottom is cut to bottom - 1 (0 for a bottom of 0 or below) before the checks;
    // for example, bottom 5 and count 9 give 4.
    if (count > bottom) count = bottom > 0 ? bottom - 1 : 0;
    const int t = std::max(top, 0);
    const int b = std::min(bottom, rows - 1);
    const int l = std::max(left, 0);
    const int r = std::min(right, columns);
    const int n = std::clamp(count, 0, rows);
    if (t != top || b != bottom || l != left || r != right || n != count)
        trace(3, "TEScreen::scrollAreaDown Error - area kept to the page %d %d %d %d %d", t, l, b, r, n);
    if (t > b || l >= r) return;
    for (int row = b - n; row >= t; --row) moveRowCells(currentPage, row, row + n, l, r);
    // For example, t 3, b 10, n 2: rows 3 to 8 move to 5 to 10, then rows 3 and 4 are blanked.
    // With n 0 only the top row is blanked.
    const int lastBlank = n == 0 ? t : std::min(t + n - 1, b);
    for (int row = t; row <= lastBlank; ++row)
        for (int column = l; column < r; ++column) setchar(row, column, kBlank);
    invalidateAll();
}

// ---- user status line -------------------------------------------------------------

void TEScreen::setUSLcurs(int column) {
    trace(7, "TEScreen::setUSLcurs %d", column);
    if (column < 0 || column >= columns) {
        // An out-of-range column is clamped onto the row, not rejected.
        const int kept = std::clamp(column, 0, columns - 1);
        trace(3, "TEScreen::setUSLcurs Error - column %d kept at %d", column, kept);
        column = kept;
    }
    uslCursor = column;
}

void TEScreen::clearUSL() {
    trace(7, "TEScreen::clearUSL");
    for (int column = 0; column < columns; ++column) setchar(uslRow, column, kBlank);
    // The status line cursor returns to column 0.
    uslCursor = 0;
    invalidateRow(uslRow);
}

void TEScreen::setUSLchar(uint8_t ch) {
    setchar(uslRow, uslCursor, ch);
    // The status line cursor stops on the last column instead of wrapping, so later characters
    // overwrite that cell.
    if (uslCursor < columns - 1) ++uslCursor;
    invalidateRow(uslRow);
}

void TEScreen::setUSLcolortag(uint8_t tag) {
    setcolortag(tag, uslRow, uslCursor);
    if (uslCursor < columns - 1) ++uslCursor;
    invalidateRow(uslRow);
}

void TEScreen::writeUSLstr(std::string_view bytes) {
    // Empty, traced or off-row cases go through setUSLchar byte by byte.
    if (bytes.empty() || tracing(7) || uslCursor < 0 || uslCursor >= columns) {
        for (char c : bytes) setUSLchar(static_cast<uint8_t>(c));
        invalidateRow(uslRow);
        return;
    }
    // Untraced, the string is one span: the cursor stops on the last
    // column, so the bytes that reach it all land there and the last stays.
    const auto* text = reinterpret_cast<const uint8_t*>(bytes.data());
    // room is the columns from the cursor up to, but not including, the last. With 80 columns,
    // cursor 75 and 10 bytes: room is 4, bytes 0 to 3 go to 75 to 78, byte 9 goes to 79, 5 cells
    // are marked and the cursor ends at 79.
    const std::size_t room = static_cast<std::size_t>(columns - 1 - uslCursor);
    const int spread = static_cast<int>(std::min(bytes.size(), room));
    const int cells = bytes.size() > room ? spread + 1 : spread;
    const std::size_t first = cellIndex(currentPage, uslRow, uslCursor);
    if (spread > 0) copySpan(characters.data() + first, text, spread);
    if (cells > spread) characters[first + static_cast<std::size_t>(spread)] = text[bytes.size() - 1];
    fillSpan(attributes.data() + first, kNoTag, cells);
    fillSpan(graphics.data() + first, kNoGraphic, cells);
    fillSpan(half.data() + first, halfIntensity, cells);
    uslCursor += spread;
    // Mirrored once for the whole span.
    mirrorUSL();
    invalidateRow(uslRow);
}

// ---- caret ---------------------------------------------------------------------------

void TEScreen::showCaret(bool show) {
    WindowSurface* window = ownerWindow();
    if (window == nullptr) return;
    if (show) {
        // caretCreated keeps the caret from being created twice, or destroyed when never made; the
        // base creates one on every show.
        if (!caretCreated) {
            window->createCaret(cellWidth(), 2);
            caretCreated = true;
        }
        placeCaret();
        window->showCaret();
    } else if (caretCreated) {
        window->hideCaret();
        window->destroyCaret();
        caretCreated = false;
    }
}

void TEScreen::toggleCursor(uint8_t on) {
    trace(7, "TEScreen::toggleCursor %d", on);
    // The flag keeps the raw byte; any non-zero value shows the caret.
    cursorVisible = on;
    showCaret(on != 0);
}

// ---- colour in effect -------------------------------------------------------------

uint8_t TEScreen::colortagAt(int pg, int row, int column) const {
    if (!validCell(pg, row, column)) {
        trace(3, "TEScreen::colortagAt Error - position out of range %d %d %d", pg, row, column);
        return kDefaultColour;
    }
    return colourAt(pg, row, column);
}

uint8_t TEScreen::colourBeforeRow(int pg, int row) const {
    // A page off the range falls back to the displayed page.
    if (pg < 0 || pg >= pages) pg = displayedPage;
    // Row 0, with nothing before it, rows off the page and the status line all get the default
    // colour.
    if (row <= 0 || row >= rows || row == uslRow) return kDefaultColour;
    const uint8_t* begin = attributes.data() + cellIndex(pg, 0, 0);
    const uint8_t* end = attributes.data() + cellIndex(pg, row, 0);
    // Searches every tag on the page before the row's first cell; row 3 with 80 columns covers the
    // first 240.
    const uint8_t* found = findLastTag(begin, end);
    return found ? *found : kDefaultColour;
}

uint8_t TEScreen::halfAt(int pg, int row, int column) const {
    return validCell(pg, row, column) ? half[cellIndex(pg, row, column)] : 0;
}

uint8_t TEScreen::graphicAt(int pg, int row, int column) const {
    return validCell(pg, row, column) ? graphics[cellIndex(pg, row, column)] : kNoGraphic;
}

const uint8_t* TEScreen::rowGraphics(int pg, int row) const {
    return validCell(pg, row, 0) ? graphics.data() + cellIndex(pg, row, 0) : nullptr;
}

const uint8_t* TEScreen::rowHalf(int pg, int row) const {
    return validCell(pg, row, 0) ? half.data() + cellIndex(pg, row, 0) : nullptr;
}

void TEScreen::searchToNextColorTag(int row, int column) {
    trace(7, "TEScreen::invalidateToNextColorTag - %d %d", row, column);
    if (!checkCell("invalidateToNextColorTag", row, column)) return;
    // Skipped when nothing would be repainted anyway, unless tracing at level 8 wants the search
    // traced.
    if ((wholeWindowPending() || ownerWindow() == nullptr) && !tracing(8)) return;
    const uint8_t* rowStart = attributes.data() + cellIndex(currentPage, row, 0);
    // A later tag on the same row ends the changed colours there, so repainting the row is enough.
    if (findFirstTag(rowStart + column + 1, rowStart + columns) != nullptr) {
        invalidateRow(row);
        return;
    }
    // Without a later tag before the status line, the repaint runs to the last row.
    int endRow = rows - 1;
    int foundColumn = 0;
    if (row < uslRow) {
        // Searched from the next row up to, but not including, the status line row.
        const uint8_t* begin = attributes.data() + cellIndex(currentPage, row + 1, 0);
        const uint8_t* end = attributes.data() + cellIndex(currentPage, uslRow, 0);
        if (const uint8_t* found = findFirstTag(begin, end)) {
            const std::size_t at = static_cast<std::size_t>(found - attributes.data()) -
                                   cellIndex(currentPage, 0, 0);
            // The offset within the page splits into row and column; offset 250 with 80 columns is
            // row 3, column 10.
            endRow = static_cast<int>(at / columns);
            foundColumn = static_cast<int>(at % columns);
        }
    }
    trace(8, "TEScreen::invalidateToNextColorTag - found next tag at %d %d", endRow, foundColumn);
    // Whole rows from this one through the row holding the next tag are repainted.
    invalidateArea(row, 0, endRow, columns - 1);
}
