// TScreenCanvasPainter: the paint operation of the screens, bound to a
// screen with setPainter. A Zizede screen (TEScreen) is drawn by TPainter
// from its displayed page; any other screen gets the base painting: the
// whole window blue and every row in yellow text. Draws only on the canvas
// the paint message carries.
#pragma once

#include "screen/CustomScreen.h"
#include "screen/Painter.h"

class TScreenCanvasPainter : public TScreenPainter {
public:
    void paint(TCustomScreen& screen, const TPaintMessage& message) override;
};
