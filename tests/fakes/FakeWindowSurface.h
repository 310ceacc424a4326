// FakeWindowSurface: a WindowSurface that records what the model asked of
// it: every invalidated rectangle and every caret call, in order.
#pragma once

#include <string>
#include <vector>

#include "platform/WindowSurface.h"

class FakeWindowSurface : public WindowSurface {
public:
    struct Rect {
        int left, top, right, bottom;
        bool operator==(const Rect&) const = default;
    };

    FakeWindowSurface(int cellWidth = 8, int cellHeight = 16, int clientWidth = 640, int clientHeight = 400)
        : cell{cellWidth, cellHeight}, client{clientWidth, clientHeight} {}

    void invalidateRect(int left, int top, int right, int bottom) override;
    TClientSize clientSize() const override { return client; }
    TCellSize textExtentW() const override { return cell; }
    void createCaret(int width, int height) override;
    void destroyCaret() override;
    void showCaret() override;
    void hideCaret() override;
    void setCaretPos(int x, int y) override;

    // Invalidated rectangles expressed in whole rows: first and last row
    // (inclusive) of each rectangle, for tests that think in cells.
    struct RowSpan {
        int first, last;
        bool operator==(const RowSpan&) const = default;
    };
    std::vector<RowSpan> invalidatedRows() const;
    // True when some invalidation covered the whole client area.
    bool invalidatedAll() const;
    void clear() {
        invalidated.clear();
        caretCalls.clear();
    }

    TCellSize cell;
    TClientSize client;
    std::vector<Rect> invalidated;
    // "create 8x2", "destroy", "show", "hide", "pos 16,32"
    std::vector<std::string> caretCalls;
    bool caretExists = false;
    bool caretVisible = false;
    int caretX = 0, caretY = 0;
};
