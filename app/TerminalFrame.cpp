#include "app/TerminalFrame.h"

#include <QPalette>
#include <QResizeEvent>

#include <algorithm>

TTerminalFrame::TTerminalFrame(QWidget* parent) : QWidget(parent) {
    // Black as the page's default background, so that the margins of a
    // large window read as part of the screen.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TTerminalFrame::setPage(QWidget* page) {
    page_ = page;
    placePage();
}

void TTerminalFrame::placePage() {
    if (!page_) return;
    // A page larger than the frame (no font is small enough) starts at the
    // top left, so that its first cells stay visible.
    const QSize page = page_->size();
    page_->move(std::max(0, (width() - page.width()) / 2), std::max(0, (height() - page.height()) / 2));
}

void TTerminalFrame::setNaturalSize(QSize size) {
    if (size == natural_) return;
    natural_ = size;
    updateGeometry();
}

void TTerminalFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resized) resized(event->size());
    placePage();
}
