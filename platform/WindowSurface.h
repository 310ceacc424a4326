// WindowSurface: the window that shows a screen model (the main window's
// terminal area). The model never draws: it marks what changed for
// repainting and moves the system caret through this interface. Positions
// and sizes are in pixels of the window's client area; the cell size is the
// extent of the text "W" in the window's current font, asked for at each use.
#pragma once

struct TCellSize {
    int width = 0;
    int height = 0;
};

struct TClientSize {
    int width = 0;
    int height = 0;
};

class WindowSurface {
public:
    virtual ~WindowSurface() = default;

    // Marks the rectangle x left .. right, y top .. bottom (right and bottom
    // exclusive) for repainting, without erasing the background first.
    virtual void invalidateRect(int left, int top, int right, int bottom) = 0;

    virtual TClientSize clientSize() const = 0;

    // Width and height of the text "W" in the window's current font.
    virtual TCellSize textExtentW() const = 0;

    // The system caret of this window: one at a time.
    virtual void createCaret(int width, int height) = 0;
    virtual void destroyCaret() = 0;
    virtual void showCaret() = 0;
    virtual void hideCaret() = 0;
    virtual void setCaretPos(int x, int y) = 0;
};
