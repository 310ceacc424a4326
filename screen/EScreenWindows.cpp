// TEScreen: windows, boxes, shadows and frames.
#include <algorithm>

#include "screen/EScreen.h"

namespace {
struct TFrameSet {
    uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr TFrameSet kFrameSets[3] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
};
}  // namespace

uint8_t TEScreen::shadowColor(uint8_t tag) {
    uint8_t shadow = tag <= 127 ? tag & 0x0F : tag & 0x7F;
    if (shadow & 0x08)
        shadow &= static_cast<uint8_t>(~0x08);
    else
        shadow = static_cast<uint8_t>((shadow & 0xF0) | 0x08);
    return shadow;
}

void TEScreen::openWin(int top, int left, int bottom, int right, uint8_t tag, uint8_t style) {
    trace(7, "TEScreen::openWin - %d %d %d %d 0x%2.2X, 0x%2.2X", top, left, bottom, right, tag, style);
    // The host counts on every open it sent being matched by its next
    // close: an open that is refused still takes a place on the stack, so
    // that the close meant for it does not take the window below.
    if (windowCount + 1 >= kMaxWindows) {
        trace(2, "Zizede Window count exceeds limit!!!");
        ++windowsOverLimit;
        return;
    }
    if (top < 0 || left < 0 || bottom >= rows || right >= columns || top > bottom || left > right) {
        trace(3, "TEScreen::openWin Error - window outside the page %d %d %d %d", top, left, bottom, right);
        windows[++windowCount] = std::make_unique<TWindowRecord>();  // nothing drawn, nothing saved
        return;
    }
    // The saved rectangle: the window, the column after it (its closing
    // tag) and, with a shadow, up to two columns to its left and the row
    // below it (unless that is the USL row, which gets no shadow).
    int saveLeft = left;
    int saveBottom = bottom;
    const int saveRight = std::min(right + 1, columns - 1);
    if (style != 0) {
        saveLeft = std::max(left - 2, 0);
        if (bottom < rows - 2) saveBottom = bottom + 1;
    }
    ++windowCount;
    trace(9, "TEScreen::openWin - ewcount = %d", windowCount);

    auto record = std::make_unique<TWindowRecord>();
    record->page = currentPage;
    record->top = top;
    record->left = saveLeft;
    record->bottom = saveBottom;
    record->right = saveRight;
    const std::size_t width = static_cast<std::size_t>(saveRight - saveLeft + 1);
    record->cells.resize(static_cast<std::size_t>(saveBottom - top + 1) * width * 4);
    uint8_t* out = record->cells.data();
    for (int row = top; row <= saveBottom; ++row) {
        for (int column = saveLeft; column <= saveRight; ++column, out += 4)
            loadCell(cellIndex(currentPage, row, column), out);
    }
    windows[windowCount] = std::move(record);

    Box(top, left, bottom, right, tag, kNoTag, style > 3 ? 1 : 0);
    cleararea(top, left + 1, bottom, right + 1);
    if ((style & 3) != 0) frameArea(top, left + 1, bottom, right - 1, (style & 3) - 1);
    invalidateAll();
}

void TEScreen::restorewind(int index) {
    trace(7, "TEScreen::restorewind - %d", index);
    if (index < 0 || index >= kMaxWindows || !windows[index]) {
        trace(7, "TEScreen::restorewind - Error ew invalid pointer");
        return;
    }
    const TWindowRecord& record = *windows[index];
    if (record.cells.empty()) {  // a refused open: nothing to put back
        windows[index].reset();
        while (windowCount >= 0 && !windows[windowCount]) --windowCount;
        return;
    }
    const uint8_t* in = record.cells.data();
    for (int row = record.top; row <= record.bottom; ++row) {
        for (int column = record.left; column <= record.right; ++column, in += 4) {
            if (validCell(record.page, row, column)) storeCell(cellIndex(record.page, row, column), in);
        }
    }
    windows[index].reset();
    while (windowCount >= 0 && !windows[windowCount]) --windowCount;
    invalidateAll();
}

void TEScreen::closeWin(uint8_t all) {
    trace(7, "TEScreen::closeWin - %d", all);
    if (all != 0) {
        trace(7, "closing all windows..");
        windowsOverLimit = 0;
        while (windowCount >= 0) restorewind(windowCount);
    } else if (windowsOverLimit > 0) {
        --windowsOverLimit;  // an open beyond the limit: nothing was saved
    } else {
        restorewind(windowCount);
    }
}

void TEScreen::Box(int top, int left, int bottom, int right, uint8_t tag, uint8_t endTag, uint8_t shadow) {
    trace(7, "TEScreen::Box - %d %d %d %d 0x%2.2X 0X%2.2X %d", top, left, bottom, right, tag, endTag, shadow);
    if (top < 0 || left < 0 || bottom >= rows || right >= columns || top > bottom || left > right) {
        trace(3, "TEScreen::Box Error - box outside the page %d %d %d %d", top, left, bottom, right);
        return;
    }
    if (top == 0 && left == 0 && bottom == rows - 2 && right == columns - 1) clearpage(currentPage);

    // The bottom shadow, drawn only on rows of the screen proper: shadow
    // tags on the USL row would outlive the window that cast them.
    if (shadow != 0 && bottom + 1 < uslRow) {
        const int row = bottom + 1;
        const int l = std::max(left - 2, 0);
        const int r = std::max(right - 2, l);
        setcolortag(kNoTag, row, r);
        for (int column = r - 1; column >= l; --column) {
            const std::size_t i = cellIndex(currentPage, row, column);
            attributes[i] = shadowColor(colortagAt(currentPage, row, column));
            half[i] = 0;
        }
    }
    for (int row = bottom; row >= top; --row) {
        if (right < columns - 1) setcolortag(endTag, row, right + 1);
        setcolortag(tag, row, left);
        if (shadow != 0 && row >= top + 1 && row != uslRow) {
            for (int column = left - 1; column >= left - 2 && column >= 0; --column) {
                const std::size_t i = cellIndex(currentPage, row, column);
                attributes[i] = shadowColor(colortagAt(currentPage, row, column));
                half[i] = 0;
            }
        }
    }
    if (displayed()) invalidateAll();
}

void TEScreen::frameArea(int top, int left, int bottom, int right, int style) {
    trace(7, "TEScreen::frameArea - %d %d %d %d 0x%2.2X", top, left, bottom, right, style);
    if (top < 0 || left < 0 || bottom >= rows || right >= columns || top > bottom || left > right) {
        trace(3, "TEScreen::frameArea Error - frame outside the page %d %d %d %d", top, left, bottom, right);
        return;
    }
    const TFrameSet& set = kFrameSets[style >= 0 && style <= 2 ? style : 0];
    setgraphic(set.topLeft, top, left);
    setgraphic(set.topRight, top, right);
    for (int column = left + 1; column <= right - 1; ++column) {
        setgraphic(set.horizontal, top, column);
        setgraphic(set.horizontal, bottom, column);
    }
    for (int row = top + 1; row <= bottom - 1; ++row) {
        setgraphic(set.vertical, row, left);
        setgraphic(set.vertical, row, right);
    }
    setgraphic(set.bottomLeft, bottom, left);
    setgraphic(set.bottomRight, bottom, right);
}
