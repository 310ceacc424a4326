/*
 * Picks fonts and window positions for a main window but never resizes it. zoom and zoomTo keep a
 * session offset from the configured point size, and wantedSize adds it back within 6..72. fit
 * steps down from that size until the page plus the window's menu bar, status bar and frame fits
 * the available area, and reports the first shrink once. fill binary-searches the largest size
 * whose page fits a given area. keepOnScreen and firstPosition clamp the frame into the available
 * area.
 */
#include "app/WindowFit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>

#include "platform/qt/QtCanvas.h"

TWindowFit::TWindowFit(QMainWindow& window, std::function<QRect()> availableArea)
    : window_(window), availableArea_(std::move(availableArea)) {}

QRect TWindowFit::availableArea() const {
    // An injected area function wins; otherwise the window's screen, then the primary screen, else
    // an empty rect, which fit and keepOnScreen take as no limit.
    if (availableArea_) return availableArea_();
    QScreen* shown = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    return shown ? shown->availableGeometry() : QRect();
}

void TWindowFit::zoom(int step, int configuredPointSize) {
    // Clamping the offset keeps configured plus zoom inside 6..72; with configured 10 and zoom_
    // 62, a further +1 stays 62, giving 72.
    zoom_ = step == 0 ? 0 : zoom_ + step;
    zoom_ = std::clamp(zoom_, MinFontSize - configuredPointSize, MaxFontSize - configuredPointSize);
}

void TWindowFit::zoomTo(int pointSize, int configuredPointSize) {
    // Stored as an offset, so pointSize 80 with configured 10 gives 72 - 10 = 62.
    zoom_ = std::clamp(pointSize, MinFontSize, MaxFontSize) - configuredPointSize;
}

int TWindowFit::wantedSize(int configuredPointSize) const {
    return std::clamp(configuredPointSize + zoom_, MinFontSize, MaxFontSize);
}

CanvasFont TWindowFit::fill(const CanvasFont& configured, int rows, int columns, QSize area) const {
    // A larger size never draws a smaller cell, so the sizes that fit are
    // the ones up to some size: found by halving, a few measurements for a
    // resize the operator drags.
    CanvasFont font = configured;
    const auto fits = [&](int pointSize) {
        font.pointSize = pointSize;
        const QFontMetrics m(QtCanvas::qfontFor(font));
        return columns * m.horizontalAdvance(QLatin1Char('W')) <= area.width() &&
               rows * m.height() <= area.height();
    };
    int low = MinFontSize, high = MaxFontSize;  // low: the largest known to fit (or the least)
    while (low < high) {
        // Rounding up keeps mid above low, so each pass narrows the range; with low 6 and high 7,
        // mid is 7.
        const int mid = (low + high + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    font.pointSize = low;
    return font;
}

CanvasFont TWindowFit::fit(const CanvasFont& configured, int rows, int columns) {
    CanvasFont font = configured;
    const int wanted = wantedSize(configured.pointSize);
    font.pointSize = wanted;
    const QRect area = availableArea();
    if (!area.isEmpty()) {
        // Around the terminal: the menu bar, the status bar and the frame
        // (its real size once shown; before that, room for a usual one).
        QSize frame = window_.frameGeometry().size() - window_.size();
        if (!window_.isVisible() || frame.isEmpty()) frame = QSize(16, 40);
        const int aroundWidth = frame.width();
        const int aroundHeight = frame.height() + window_.menuBar()->sizeHint().height() +
                                 window_.statusBar()->sizeHint().height();
        // The loop ends at MinFontSize whether or not it fits, so the least size is returned when
        // nothing fits.
        for (; font.pointSize > MinFontSize; --font.pointSize) {
            const QFontMetrics m(QtCanvas::qfontFor(font));
            if (columns * m.horizontalAdvance(QLatin1Char('W')) + aroundWidth <= area.width() &&
                rows * m.height() + aroundHeight <= area.height())
                break;
        }
    }
    // With wanted 14 shrunk to 11, madeSmaller(11) runs; fitTold_ is never cleared, so later
    // shrinks are silent.
    if (font.pointSize < wanted && !fitTold_) {
        fitTold_ = true;
        if (madeSmaller) madeSmaller(font.pointSize);
    }
    return font;
}

void TWindowFit::keepOnScreen() {
    if (!window_.isVisible()) return;
    const QRect area = availableArea();
    if (area.isEmpty()) return;
    const QRect frame = window_.frameGeometry();
    // right() + 1 is the exclusive edge; the max keeps the upper bound at least left, so a frame
    // wider than the area is pinned at its left edge.
    const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.x() || y != frame.y()) window_.move(x, y);
}

QPoint TWindowFit::firstPosition(const QRect& area, int instance) const {
    const int n = std::max(instance, 1);
    const QSize frame = window_.frameGeometry().size();
    // Instance 3 is offset 64, 64 from the centred spot; instance 0 or below counts as 1.
    QPoint at = area.center() - QPoint(frame.width() / 2, frame.height() / 2) + (n - 1) * QPoint(32, 32);
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    return at;
}
