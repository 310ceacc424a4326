/*
 * Paints a screen onto the canvas carried by a paint message, and does nothing when the message
 * has no canvas. For a TEScreen it takes the cell size from the width and height of "W", turns the
 * message's top and bottom pixels into a range of rows, and passes each cell run that walkRows
 * yields to a TPainter primed by begin with the active palette. Any throw switches the painter off
 * through failed. Other screens get a filled rectangle and each row's text at row times the cell
 * height, and a std::exception there is logged at level 2.
 */
#include "screen/EScreenPainter.h"

#include <exception>

#include "core/Logger.h"
#include "platform/Canvas.h"
#include "screen/EScreen.h"

void TScreenCanvasPainter::paint(TCustomScreen& screen, const TPaintMessage& message) {
    if (!message.canvas) return;
    Canvas& canvas = *message.canvas;
    TLogger* logger = screen.logger();
    if (auto* zizede = dynamic_cast<TEScreen*>(&screen)) {
        // Both trace callbacks capture the logger pointer and check it, so a screen without a
        // logger paints silently.
        TPainter painter(TPainter::Trace{[logger](int level) { return logger && logger->wants(level); },
                                         [logger](int level, const std::string& text) {
                                             if (logger) logger->TraceTLn(level, text);
                                         }});
        // The invalid rows of the displayed page, run by run.
        try {
            int w = canvas.textWidth("W");
            int h = canvas.textHeight("W");
            if (w <= 0 || h <= 0) return;
            // The row range comes from integer division, e.g. h=16, top=40, bottom=100 gives rows
            // 2 to 6.
            int first = message.top / h;
            int last = message.bottom / h;
            painter.begin(canvas, zizede->activePalette(), w, h);
            zizede->walkRows(-1, first, last, [&](const TCellRun& run) { painter.drawRun(run); });
        } catch (...) {
            painter.failed();
        }
        return;
    }
    try {
        int h = canvas.textHeight("W");
        canvas.setBrushColor(0xFF0000);
        canvas.setFontColor(0x00FFFF);
        canvas.setPenColor(0x00FFFF);
        canvas.fillRect(message.left, message.top, message.right, message.bottom);
        for (int row = 0; row < screen.getRows(); ++row) canvas.textOut(0, row * h, screen.rowText(row));
    } catch (const std::exception&) {
        if (logger) logger->TraceTLn(2, "an exception was thrown in paint");
    }
}
