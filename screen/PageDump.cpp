/*
 * dump writes the header line, then each row's characters through appendText, then the tag section
 * and, for a TEScreen, the graphics and half sections, each through appendSection with the byte
 * that counts as unset there. Both dumpPage overloads share dump, and only the TEScreen overload
 * passes a model pointer; which one runs depends on the argument's static type. dumpState formats
 * the model's accessors into a single line.
 */
#include "screen/PageDump.h"

#include <cstdio>

#include "screen/EScreen.h"

namespace {

std::string rowLabel(int row) {
    char label[16];
    // Two digits at least: row 7 prints "07" and row 100 prints "100".
    std::snprintf(label, sizeof label, "%02d", row);
    return label;
}

void appendText(std::string& out, const uint8_t* chars, int columns) {
    int end = columns;
    while (end > 0 && chars[end - 1] == 0x20) --end;
    for (int c = 0; c < end; ++c) {
        const uint8_t b = chars[c];
        // Doubling the backslash keeps a literal backslash apart from the \xNN escapes.
        if (b == '\\') {
            out += "\\\\";
        } else if (b >= 0x20 && b <= 0x7E) {
            out += static_cast<char>(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
}

// One section: a title line, then per row the cells whose byte differs from
// unset, with runs of equal neighbouring values joined. rowOf returns the
// row's bytes or null.
template <typename RowOf>
void appendSection(std::string& out, const char* title, int rows, int columns, uint8_t unset, bool showValue,
                   RowOf rowOf) {
    std::string body;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* cells = rowOf(row);
        // Rows whose accessor gives null are skipped.
        if (cells == nullptr) continue;
        std::string line;
        int c = 0;
        while (c < columns) {
            if (cells[c] == unset) {
                ++c;
                continue;
            }
            int last = c;
            while (last + 1 < columns && cells[last + 1] == cells[c]) ++last;
            char item[32];
            if (last == c)
                std::snprintf(item, sizeof item, " %d", c);
            else
                std::snprintf(item, sizeof item, " %d-%d", c, last);
            line += item;
            if (showValue) {
                std::snprintf(item, sizeof item, "=%02X", cells[c]);
                line += item;
            }
            c = last + 1;
        }
        if (!line.empty()) body += rowLabel(row) + ":" + line + "\n";
    }
    if (!body.empty()) out += std::string(title) + "\n" + body;
}

std::string dump(const TCustomScreen& screen, const TEScreen* model, int page) {
    const int rows = screen.getRows();
    const int columns = screen.getColumns();
    std::string out = "page " + std::to_string(page) + " " + std::to_string(rows) + "x" +
                      std::to_string(columns) + "\n";
    // An unknown page still yields the header line.
    if (page < 0 || page >= screen.getPages()) return out + "no such page\n";
    for (int row = 0; row < rows; ++row) {
        std::string text;
        appendText(text, screen.rowChars(page, row), columns);
        if (!text.empty()) out += rowLabel(row) + "|" + text + "\n";
    }
    appendSection(out, "tags", rows, columns, 255, true, [&](int row) { return screen.rowTags(page, row); });
    if (model != nullptr) {
        appendSection(out, "graphics", rows, columns, 0x20, true,
                      [&](int row) { return model->rowGraphics(page, row); });
        appendSection(out, "half", rows, columns, 0, false,
                      [&](int row) { return model->rowHalf(page, row); });
    }
    return out;
}

}  // namespace

std::string dumpPage(const TCustomScreen& screen, int page) { return dump(screen, nullptr, page); }

std::string dumpPage(const TEScreen& screen, int page) { return dump(screen, &screen, page); }

std::string dumpState(const TEScreen& s) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "cursor %d,%d current %d displayed %d usl %d windows %d protect %d half %d visible %d",
                  s.getCursorRow(), s.getCursorColumn(), s.getCurrentPage(), s.getDisplayedPage(),
                  s.getUSLCursor(), s.getWindowCount(), s.getProtection() ? 1 : 0,
                  s.getHalfIntensity() ? 1 : 0, s.getCursorVisible() ? 1 : 0);
    return line;
}
