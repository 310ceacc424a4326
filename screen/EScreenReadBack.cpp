// TEScreen: reading the screen back for the host (through the host byte
// escape), text for the IPC link and the clipboard, and the palette.
#include <algorithm>

#include "core/Globals.h"
#include "core/HostByteEscape.h"
#include "core/LineGraphics.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "screen/EScreen.h"

// Sixteen RGB base colours; applyBrightness rebuilds entries 10 to 14 of activePalette_ from
// these, and the rest are used as they stand.
const std::array<uint32_t, 16> TEScreen::basePalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x00007F, 0x800080, 0x00BBBB, 0xBBBBBB,
    0x444444, 0xFF0000, 0x00FF00, 0xE0E000, 0x0000FF, 0xE000E0, 0x00FFFF, 0xFFFFFF,
};

int TEScreen::cursorReport(std::vector<uint8_t>& reply) {
    trace(7, "TEScreen::cursorReport");
    const uint8_t leadIn = globals_.replyLeadIn;
    // Keeps exactly one leading byte of whatever the caller left in reply, or a zero byte if it
    // was empty. The page then follows unescaped, and the row and column follow escaped and
    // 1-based. The count returned includes that leading byte.
    reply.resize(1);
    reply.push_back(static_cast<uint8_t>(currentPage));
    escapeHostByte(static_cast<uint8_t>(cursorRow + 1), leadIn, reply);
    escapeHostByte(static_cast<uint8_t>(cursorColumn + 1), leadIn, reply);
    return static_cast<int>(reply.size());
}

// Reads the current page, not the displayed one. It returns escapeHostBytes's count for one whole
// row.
int TEScreen::readLine(int row, std::vector<uint8_t>& reply) {
    trace(7, "TEScreen::readLine %d", row);
    if (!checkCell("readLine", row, 0)) return 0;
    return escapeHostBytes(&characters[cellIndex(currentPage, row, 0)], static_cast<std::size_t>(columns),
                           globals_.replyLeadIn, reply);
}

// resolvePage turns pg into a page index, or a negative value when pg names no page, and in that
// case nothing is appended.
int TEScreen::readPage(int pg, std::vector<uint8_t>& reply) {
    trace(7, "TEScreen::readPage %d", pg);
    const int p = resolvePage(pg);
    if (p < 0) {
        trace(3, "TEScreen::readPage Error - page out of range %d", pg);
        return 0;
    }
    return escapeHostBytes(&characters[cellIndex(p, 0, 0)], static_cast<std::size_t>(rows) * columns,
                           globals_.replyLeadIn, reply);
}

// Each cell gives its character and then its attribute, each escaped separately. The return value
// sums escapeHostByte's counts, so bytes already in reply are not included.
int TEScreen::pageImage(int pg, std::vector<uint8_t>& reply) {
    trace(7, "TEScreen::pageImage %d", pg);
    const int p = resolvePage(pg);
    if (p < 0) {
        trace(3, "TEScreen::pageImage Error - page out of range %d", pg);
        return 0;
    }
    const uint8_t leadIn = globals_.replyLeadIn;
    const std::size_t first = cellIndex(p, 0, 0);
    const std::size_t count = static_cast<std::size_t>(rows) * columns;
    // The reservation allows four bytes per cell.
    reply.reserve(reply.size() + count * 4);
    int written = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        written += escapeHostByte(characters[i], leadIn, reply);
        written += escapeHostByte(attributes[i], leadIn, reply);
    }
    return written;
}

// Reverses pageImage by reading character/attribute pairs into page p. Reading stops at the end of
// the input, on a null pointer, on a bare 0x14 before either byte of a pair, or when unescaping
// fails. Cells read before the stop take their new values and later cells keep their old ones; a
// half-read pair is dropped.
std::size_t TEScreen::loadPageImage(int pg, const uint8_t* bytes, std::size_t length) {
    trace(7, "TEScreen::loadPageImage %d", pg);
    const int p = resolvePage(pg);
    if (p < 0) {
        trace(3, "TEScreen::loadPageImage Error - page out of range %d", pg);
        return 0;
    }
    const uint8_t leadIn = globals_.replyLeadIn;
    std::size_t position = 0;
    const std::size_t first = cellIndex(p, 0, 0);
    const std::size_t count = static_cast<std::size_t>(rows) * columns;
    for (std::size_t cell = 0; cell < count; ++cell) {
        // A bare 0x14 never occurs inside escaped data: it ends the image.
        uint8_t ch = 0;
        uint8_t tag = 0;
        if (bytes == nullptr || position >= length || bytes[position] == 0x14 ||
            !unescapeHostByte(bytes, length, position, leadIn, ch) || position >= length ||
            bytes[position] == 0x14 || !unescapeHostByte(bytes, length, position, leadIn, tag)) {
            trace(3, "TEScreen::loadPageImage Error - image ends at cell %d of %d", static_cast<int>(cell),
                  static_cast<int>(count));
            break;
        }
        characters[first + cell] = ch;
        attributes[first + cell] = tag;
    }
    // Only the page on view needs repainting.
    if (p == displayedPage) invalidateAll();
    // Returns the input bytes consumed, so the caller can carry on after the image. A terminating
    // 0x14 is left unconsumed.
    return position;
}

// An out-of-range pg falls back to the displayed page. The copy runs on across row ends but stops
// at the end of the page, e.g. with 80x25, row 24, column 70 and count 100 gives 10 bytes.
int TEScreen::copyText(int pg, int column, int row, int count, uint8_t* buffer) const {
    if (pg < 0 || pg >= pages) pg = displayedPage;
    if (buffer == nullptr || count <= 0) return 0;
    if (!checkCell("copyText", row, column)) return 0;
    const std::size_t from = cellIndex(pg, row, column);
    const std::size_t pageEnd = cellIndex(pg, 0, 0) + static_cast<std::size_t>(rows) * columns;
    const std::size_t n = std::min(static_cast<std::size_t>(count), pageEnd - from);
    std::copy_n(characters.begin() + static_cast<std::ptrdiff_t>(from), n, buffer);
    return static_cast<int>(n);
}

std::string TEScreen::getText(int row, int column, int count) const {
    if (!checkCell("getText", row, column) || count <= 0) return std::string();
    // Unlike copyText this stays within one row, e.g. column 75 with count 20 on 80 columns yields
    // 5 characters.
    const int n = std::min(count, columns - column);
    std::string text(reinterpret_cast<const char*>(&characters[cellIndex(displayedPage, row, column)]),
                     static_cast<std::size_t>(n));
    trace(10, "TEScreen::getText: page=%d,row=%d, col=%d, data=%s", displayedPage, row, column, text.c_str());
    return text;
}

// Every row and column of the displayed page as the operator sees it:
// text in the screen font's code page, line graphics as box-drawing
// characters, blanks where nothing is drawn; each line without its
// trailing blanks and ending in LF.
std::string TEScreen::screenText() const { return screenText(0, 0, rows - 1, columns - 1); }

// A word is the widest run of neighbouring cells on the displayed page that have no graphic (0x20)
// and show a byte above space other than 0x7F. This is the same test screenText uses for text
// cells.
bool TEScreen::wordAt(int row, int column, int& first, int& last) const {
    if (row < 0 || row >= rows || column < 0 || column >= columns) return false;
    auto shows = [&](int c) {
        const std::size_t i = cellIndex(displayedPage, row, c);
        const uint8_t ch = characters[i];
        return graphics[i] == 0x20 && ch > 0x20 && ch != 0x7F;
    };
    if (!shows(column)) return false;
    first = last = column;
    while (first > 0 && shows(first - 1)) --first;
    while (last + 1 < columns && shows(last + 1)) ++last;
    return true;
}

std::string TEScreen::screenText(int top, int left, int bottom, int right) const {
    // Corners may come in either order and are clamped to the page, so any rectangle yields text.
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, rows - 1);
    right = std::min(right, columns - 1);
    std::string text;
    std::string run;  // text cells waiting to be converted together
    // Text cells are gathered so the code page converts them together. Line graphics flush first
    // to keep the order. Without a code page each byte is taken as its own code point.
    auto flush = [&] {
        if (run.empty()) return;
        if (globals_.codePage) {
            text += globals_.codePage->toUtf8(globals_.screenCodePage, run);
        } else {
            for (char c : run) appendUtf8(text, static_cast<uint8_t>(c));
        }
        run.clear();
    };
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const std::size_t i = cellIndex(displayedPage, row, column);
            const uint8_t graphic = graphics[i];
            const uint8_t ch = characters[i];
            if (const char32_t line = lineGraphicChar(graphic)) {
                flush();
                appendUtf8(text, line);
            } else if (graphic != 0x20 || ch < 0x20 || ch == 0x7F) {
                run += ' ';  // a cell that shows nothing
            } else {
                run += static_cast<char>(ch);
            }
        }
        flush();
        // Only the current line can end in spaces here. An all-blank line trims back to just after
        // the previous newline, and on the first row npos+1 wraps to 0 and clears the text.
        text.erase(text.find_last_not_of(' ') + 1);
        text += '\n';
    }
    return text;
}

void TEScreen::copyToClipboard() {
    trace(7, "TEScreen::copyToClipboard");
    if (clipboard() != nullptr)
        clipboard()->setUnicodeText(screenText());
    else
        trace(3, "TEScreen::copyToClipboard Error - no clipboard");
}

void TEScreen::applyBrightness(int brightness) {
    trace(7, "TEScreen::applyBrightness %d", brightness);
    // Brightness of 100 or more restores the base colour. Otherwise the reduction is (100 -
    // brightness) mod 256, which is always 1 to 255 because brightness is below 100. Only channels
    // above 0x80 are lowered, and they are clamped at zero. For example, brightness 60 turns
    // channel 0xFF into 0xD7 and leaves 0x80 as it is.
    for (int colour = 10; colour <= 14; ++colour) {
        const uint32_t base = basePalette[colour];
        if (brightness >= 100) {
            activePalette_[colour] = base;
            continue;
        }
        // Worked out in 64 bits: the configured value may be any integer.
        const int reduction = static_cast<int>((100 - static_cast<int64_t>(brightness)) % 256);
        uint32_t value = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            int channel = static_cast<int>((base >> shift) & 0xFF);
            if (channel > 0x80) channel = std::max(channel - reduction, 0);
            value |= static_cast<uint32_t>(channel) << shift;
        }
        activePalette_[colour] = value;
    }
}
