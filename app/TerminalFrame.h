// TTerminalFrame: the main window's central widget, the room the terminal
// area stands in. The terminal area is exactly the page (rows x columns
// cells); the frame around it takes whatever size the operator gives the
// window (resized, maximised, full screen), shows the page in its middle and
// the rest in the page's black, and says when its size changed, so that
// the window can pick the font that fills it. It has no layout: the page's
// size never pushes on the window's, so a font change cannot resize the
// window and start another round.
#pragma once

#include <QSize>
#include <QWidget>

#include <functional>

class TTerminalFrame : public QWidget {
    Q_OBJECT
public:
    explicit TTerminalFrame(QWidget* parent);

    // The terminal area, placed in the middle of the frame.
    void setPage(QWidget* page);
    // Places the page again (after it changed size).
    void placePage();
    // The size the window asks for the frame: the page's at the font the
    // window wants.
    void setNaturalSize(QSize size);
    QSize sizeHint() const override { return natural_; }
    QSize minimumSizeHint() const override { return minimumSize(); }

    // Told when the frame's size changed, before the page is placed.
    std::function<void(QSize size)> resized;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* page_ = nullptr;
    QSize natural_;
};
