// QtCanvas: Canvas on a QPainter. Text bytes are turned into characters
// through the code page of the font's character set; each character is
// drawn in its own cell of the "W" width so that columns stay aligned
// whatever the font. With a glyph cache, characters are drawn from it
// (the same pixels, rendered once per font and colour). The painter and the
// cache must outlive the canvas.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>

#include "platform/Canvas.h"
#include "platform/qt/QtScreenFace.h"

class CodePage;
class QPainter;
class QtGlyphCache;

class QtCanvas : public Canvas {
public:
    QtCanvas(QPainter* painter, const CodePage* codePage, QtGlyphCache* glyphs = nullptr);

    // The Qt font for a screen font: the face when it is installed,
    // otherwise the fixed-pitch face QtScreenFace chooses, at the given
    // size and weight. faceFor says which face and why.
    static QFont qfontFor(const CanvasFont& font);
    static ScreenFace faceFor(const CanvasFont& font);
    static QColor qcolor(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

    void setFont(const CanvasFont& font) override;
    // The same, with the Qt font already chosen for it (qfontFor), as the
    // window keeps it: choosing asks the font database, which is slow.
    void setFont(const CanvasFont& font, const QFont& qfont);
    const CanvasFont& font() const override { return font_; }
    void setBrushColor(uint32_t bgr) override { brush_ = qcolor(bgr); }
    void setPenColor(uint32_t bgr) override { pen_ = qcolor(bgr); }
    void setFontColor(uint32_t bgr) override { fontColor_ = qcolor(bgr); }
    int textWidth(const std::string& text) override;
    int textHeight(const std::string& text) override;
    void textOut(int x, int y, const std::string& text) override;
    void fillRect(int left, int top, int right, int bottom) override;
    void rectangle(int left, int top, int right, int bottom) override;
    void line(int x1, int y1, int x2, int y2) override;
    void setPixel(int x, int y, uint32_t bgr) override;

private:
    // The characters of code page bytes, for drawing.
    QString charText(int cp, const std::string& bytes) const;

    QPainter* painter_;
    const CodePage* codePage_;
    QtGlyphCache* glyphs_;
    CanvasFont font_;
    QFont qfont_;
    QFontMetrics metrics_;
    int cellWidth_ = 0;  // of "W"
    int fontId_ = -1;    // in the glyph cache
    QColor brush_{Qt::black}, pen_{Qt::white}, fontColor_{Qt::white};
};
