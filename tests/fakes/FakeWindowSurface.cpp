/*
 * Records invalidations and caret calls and keeps the caret's state: showing makes the caret
 * visible only once it has been created.
 */
#include "FakeWindowSurface.h"

void FakeWindowSurface::invalidateRect(int left, int top, int right, int bottom) {
    invalidated.push_back({left, top, right, bottom});
}

void FakeWindowSurface::createCaret(int width, int height) {
    caretCalls.push_back("create " + std::to_string(width) + "x" + std::to_string(height));
    caretExists = true;
}

void FakeWindowSurface::destroyCaret() {
    caretCalls.push_back("destroy");
    caretExists = false;
    caretVisible = false;
}

void FakeWindowSurface::showCaret() {
    caretCalls.push_back("show");
    caretVisible = caretExists;
}

void FakeWindowSurface::hideCaret() {
    caretCalls.push_back("hide");
    caretVisible = false;
}

void FakeWindowSurface::setCaretPos(int x, int y) {
    caretCalls.push_back("pos " + std::to_string(x) + "," + std::to_string(y));
    caretX = x;
    caretY = y;
}

std::vector<FakeWindowSurface::RowSpan> FakeWindowSurface::invalidatedRows() const {
    std::vector<RowSpan> spans;
    // Divides each rectangle's pixel edges by the cell height, with bottom exclusive: with
    // 16-pixel cells, top 16 and bottom 48 give rows 1 to 2.
    for (const Rect& r : invalidated) spans.push_back({r.top / cell.height, (r.bottom - 1) / cell.height});
    return spans;
}

bool FakeWindowSurface::invalidatedAll() const {
    // Only a single rectangle that reaches every edge of the client area counts; several that
    // cover it together do not.
    for (const Rect& r : invalidated)
        if (r.left <= 0 && r.top <= 0 && r.right >= client.width && r.bottom >= client.height) return true;
    return false;
}
