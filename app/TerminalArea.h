// TTerminalArea: the main window's terminal area. It is the window the
// screen model paints into (WindowSurface): invalidation without erasing,
// the cell size of the screen font, and the system caret, drawn here as an
// inverted bar. Key presses, and the characters that dead keys and input
// methods compose, go to the main window's keyboard road.
#pragma once

#include <QFont>
#include <QWidget>

#include "platform/Canvas.h"
#include "platform/WindowSurface.h"

class TForm1;

class TTerminalArea : public QWidget, public WindowSurface {
    Q_OBJECT
public:
    explicit TTerminalArea(TForm1* form);

    void setScreenFont(const CanvasFont& font);
    const CanvasFont& screenFont() const { return font_; }
    const QFont& qfont() const { return qfont_; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // WindowSurface
    void invalidateRect(int left, int top, int right, int bottom) override;
    TClientSize clientSize() const override;
    TCellSize textExtentW() const override;
    void createCaret(int width, int height) override;
    void destroyCaret() override;
    void showCaret() override;
    void hideCaret() override;
    void setCaretPos(int x, int y) override;

    bool caretShown() const { return caretExists_ && caretVisible_; }
    QRect caretRect() const { return QRect(caretX_, caretY_, caretW_, caretH_); }

    // Paints the area (or a rectangle of it) into an image, as the window
    // would: used by Copy and by tests.
    QImage render(const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void paintOn(QPainter& painter, const QRect& rect);

    TForm1* form_;
    CanvasFont font_;
    QFont qfont_;
    bool caretExists_ = false;
    bool caretVisible_ = false;
    int caretX_ = 0, caretY_ = 0, caretW_ = 0, caretH_ = 0;
};
