// TWindowFit: fits the main window to the screen. It picks the font the
// terminal is drawn in (the configured font, zoomed for the session and
// made smaller where the window would not fit the available area
// otherwise), picks the largest font whose page fits a terminal area the
// operator sized (a resized, maximised or full-screen window), keeps the
// window on the screen, and places a later instance offset from the ones
// before it. It sizes nothing itself: the window applies the font it picks.
#pragma once

#include <QRect>

#include <functional>

#include "platform/Canvas.h"

class QMainWindow;

class TWindowFit {
public:
    static constexpr int MinFontSize = 6;
    static constexpr int MaxFontSize = 72;

    // availableArea: the screen's area available to windows; empty: the
    // window's screen's.
    TWindowFit(QMainWindow& window, std::function<QRect()> availableArea);

    QRect availableArea() const;
    // The drawn font for a page of rows x columns in the configured font:
    // the largest size up to the zoomed one with which the window fits.
    CanvasFont fit(const CanvasFont& configured, int rows, int columns);
    // Called the first time a font is made smaller than wanted, with its
    // size.
    std::function<void(int pointSize)> madeSmaller;
    // The largest size from MinFontSize to MaxFontSize with which a page of
    // rows x columns cells fits an area of the given size (MinFontSize when
    // none does). The zoom is left as it is.
    CanvasFont fill(const CanvasFont& configured, int rows, int columns, QSize area) const;
    // Zooms for this session: +1 or -1 point, 0 back to the configured
    // size; the zoomed size stays within MinFontSize and MaxFontSize.
    void zoom(int step, int configuredPointSize);
    // The session's size becomes pointSize (what a zoom from the drawn
    // size, or a window the operator sized, gives).
    void zoomTo(int pointSize, int configuredPointSize);
    // The size wanted for this session: the configured one, zoomed.
    int wantedSize(int configuredPointSize) const;
    // Moves the shown window back onto the available area.
    void keepOnScreen();
    // Where the window first shows in an area: centred, instance n offset
    // from the ones before it, never off the area.
    QPoint firstPosition(const QRect& area, int instance) const;

private:
    QMainWindow& window_;
    std::function<QRect()> availableArea_;
    int zoom_ = 0;          // points added to the configured size, this session
    bool fitTold_ = false;  // madeSmaller was called
};
