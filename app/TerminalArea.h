// TTerminalArea: the main window's terminal area. It is the window the
// screen model paints into (WindowSurface): invalidation without erasing,
// the cell size of the screen font, and the system caret, drawn here as an
// inverted bar. What it shows is handed to it once (TTerminalScreen); it
// knows no window and no engine. Key presses, key releases and the
// characters that dead keys and input methods compose leave as signals,
// for the window's keyboard road. The mouse selects a rectangle of cells
// (drag) or a word (double-click), shown inverted, for Copy, and says when
// one is made (a signal); the middle button asks for a paste (a signal). Nothing of the mouse reaches the
// host. Paint events draw only the rows their region covers; the characters come from a glyph cache kept for
// the window's lifetime. Invalidations are paced to the display's frames: the first after a quiet frame is
// painted at once (a key's echo is not held back), later ones are collected and painted together when the
// frame ends, so a host stream of many blocks gets one paint per frame, not one per block. The frame is a
// platform Timer, so that the pacing can be driven by hand.
#pragma once

#include <QFont>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/Canvas.h"
#include "platform/Timer.h"
#include "platform/WindowSurface.h"
#include "platform/qt/QtGlyphCache.h"

class CodePage;
struct TPaintMessage;

// The displayed page's size in cells and the size of a cell in pixels.
struct TTerminalPage {
    int rows = 0, columns = 0;
    int cellWidth = 0, cellHeight = 0;
};

// What the terminal area shows and asks about it. Every member may be left
// empty: nothing is painted, the page is empty, no word is found.
struct TTerminalScreen {
    // Paints a rectangle of the displayed page on the message's canvas.
    std::function<void(const TPaintMessage& message)> paint;
    std::function<TTerminalPage()> page;
    // The first and last column of the word under a cell; false where no
    // word is.
    std::function<bool(int row, int column, int& first, int& last)> wordAt;
    // True once the host has sent a block in this session.
    std::function<bool()> hostDataArrived;
    // Writes a line to the trace at a level.
    std::function<void(int level, const std::string& line)> trace;
    // A row of the displayed page as the operator sees it (UTF-8, line
    // graphics as box-drawing characters), for assistive technology.
    std::function<std::string(int row)> rowText;
    // The host's cursor on the displayed page; false where it has none.
    std::function<bool(int& row, int& column)> cursor;
};

class TTerminalArea : public QWidget, public WindowSurface {
    Q_OBJECT
public:
    // codePage converts host bytes for drawing; frameTimers makes the timer
    // that ends each display frame.
    TTerminalArea(QWidget* parent, const CodePage* codePage, TimerFactory& frameTimers);

    // What the area shows, set once before it is painted.
    void setScreen(TTerminalScreen screen) { screen_ = std::move(screen); }
    const TTerminalScreen& screen() const { return screen_; }
    const CodePage* codePage() const { return codePage_; }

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

    // The length of a frame: invalidations within one are painted together.
    static constexpr int FrameMs = 16;
    // What has been invalidated and waits for the end of the frame.
    const QRegion& pendingRegion() const { return pending_; }

    bool caretShown() const { return caretExists_ && caretVisible_ && !caretHeld_; }
    // Held: the caret is not drawn whatever the host says (while the host is
    // away there is nowhere for a key to go).
    void setCaretHeld(bool held);
    QRect caretRect() const { return QRect(caretX_, caretY_, caretW_, caretH_); }

    // Paints the area (or a rectangle of it) into an image, as the window
    // would: used by Copy and by tests.
    QImage render(const QRect& area);

    // The operator's selection in cells of the displayed page (x column,
    // y row), or a null rectangle when nothing is selected; set with
    // left <= right and top <= bottom.
    QRect selection() const { return selection_; }
    void setSelection(const QRect& cells);
    void clearSelection() { setSelection(QRect()); }
    // The cell under a point of the area, clamped to the page.
    QPoint cellAt(const QPoint& pixel) const;
    // The displayed page's size in cells and pixels.
    TTerminalPage page() const;

signals:
    // A key went down or came up (the event is only valid during the call).
    void keyPressed(QKeyEvent* event);
    void keyReleased(QKeyEvent* event);
    // Characters an input method or a dead key committed.
    void textTyped(const QString& text);
    // The middle button: the operator pastes.
    void pasteRequested();
    // The operator finished selecting cells (a drag ended, a word was
    // double-clicked); selection() holds them.
    void selectionMade();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Marks a rectangle for repainting, at once or at the end of the frame.
    void invalidate(const QRect& rect);
    void frameEnded();

    // The screen's rows that cover the rectangle, then the selection and
    // the caret inside the clip.
    void paintScreen(QPainter& painter, const QRect& rect);
    void paintOverlays(QPainter& painter, const QRegion& clip);
    QRect pixelsOf(const QRect& cells) const;

    const CodePage* codePage_;
    TTerminalScreen screen_;
    CanvasFont font_;
    QFont qfont_;
    TCellSize cell_;  // of "W" in qfont_
    QtGlyphCache glyphs_;
    bool hostScreenPainted_ = false;
    std::unique_ptr<Timer> frame_;  // running while a frame is open
    QRegion pending_;               // invalidated during the open frame
    bool caretExists_ = false;
    bool caretVisible_ = false;
    bool caretHeld_ = false;
    int caretX_ = 0, caretY_ = 0, caretW_ = 0, caretH_ = 0;
    QRect selection_;
    QPoint anchor_;  // the cell where the drag began
    bool dragging_ = false;
};
