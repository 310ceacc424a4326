#include "platform/qt/QtCanvas.h"

#include <QPainter>

#include <limits>

#include "platform/CodePage.h"
#include "platform/qt/IconvCodePage.h"
#include "platform/qt/QtGlyphCache.h"

// Until setFont the canvas draws in the application's font: every user
// sets the screen font first.
QtCanvas::QtCanvas(QPainter* painter, const CodePage* codePage, QtGlyphCache* glyphs)
    : painter_(painter), codePage_(codePage), glyphs_(glyphs), metrics_(qfont_) {}

ScreenFace QtCanvas::faceFor(const CanvasFont& font) {
    static const int ansi = IconvCodePage().ansiCodePage();
    return screenFace(QString::fromStdString(font.face), codePageOfCharset(font.charset, ansi));
}

QFont QtCanvas::qfontFor(const CanvasFont& font) {
    // Lucida Console is rare outside Windows: a face that is not installed
    // gives way to a fixed-pitch one (QtScreenFace says which).
    QFont f(faceFor(font).family);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSize(font.pointSize > 0 ? font.pointSize : 12);
    f.setBold(font.bold);
    f.setKerning(false);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

void QtCanvas::setFont(const CanvasFont& font) { setFont(font, qfontFor(font)); }

void QtCanvas::setFont(const CanvasFont& font, const QFont& qfont) {
    font_ = font;
    qfont_ = qfont;
    metrics_ = QFontMetrics(qfont_);
    cellWidth_ = metrics_.horizontalAdvance(QLatin1Char('W'));
    fontId_ = glyphs_ ? glyphs_->fontId(qfont_) : -1;
}

int QtCanvas::textWidth(const std::string& text) {
    return metrics_.horizontalAdvance(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

int QtCanvas::textHeight(const std::string&) { return metrics_.height(); }

QString QtCanvas::charText(int cp, const std::string& bytes) const {
    const auto b = static_cast<uint8_t>(bytes[0]);
    if (b < 0x80) return QString(QChar(b));
    if (!codePage_) return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
    QString text = QString::fromStdString(codePage_->toUtf8(cp, bytes));
    // A pair the code page does not define converts byte by byte; its cells
    // show one replacement character, not two running into the next cell.
    if (bytes.size() == 2 && text.toUcs4().size() != 1) text = QString(QChar::ReplacementCharacter);
    return text;
}

void QtCanvas::textOut(int x, int y, const std::string& text) {
    if (text.empty()) return;
    const int w = cellWidth_;
    const int h = metrics_.height();
    painter_->fillRect(x, y, w * static_cast<int>(text.size()), h, brush_);
    int cp = codePageOfCharset(font_.charset, codePage_ ? codePage_->ansiCodePage() : 1252);
    const int ascent = metrics_.ascent();
    QtGlyphCache::Set* glyphs = nullptr;
    // The cached glyphs are device pixels of an unscaled painter; a scaled
    // one (a high-density screen) draws the text itself.
    if (glyphs_ && fontId_ >= 0 && painter_->deviceTransform().type() <= QTransform::TxTranslate)
        glyphs = &glyphs_->glyphs(fontId_, fontColor_.rgb(), cp, ascent, QSize(w, h));
    bool textReady = false;  // the painter's font and pen are set for text
    auto drawAsText = [&](int cellX, const QString& chars) {
        if (!textReady) {
            painter_->setFont(qfont_);
            painter_->setPen(fontColor_);
            textReady = true;
        }
        painter_->drawText(cellX, y + ascent, chars);
    };
    const QRgb background = brush_.rgb();
    int reachedX = x;  // the right edge of what the glyphs so far drew
    bool doubleByte = isDoubleByteCodePage(cp);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<uint8_t>(text[i]);
        std::string bytes(1, static_cast<char>(b));
        std::size_t cells = 1;
        if (doubleByte && codePage_ && codePage_->isLeadByte(cp, b) && i + 1 < text.size()) {
            bytes += text[i + 1];
            cells = 2;
        }
        if (b > 0x20 && b != 0x7F) {
            const int cellX = x + static_cast<int>(i) * w;
            if (glyphs) {
                const auto code = static_cast<uint16_t>(cells == 2 ? b << 8 | static_cast<uint8_t>(bytes[1])
                                                                   : b);
                QtGlyphCache::Glyph* glyph = glyphs->find(code);
                if (!glyph) glyph = &glyphs->add(code, charText(cp, bytes), static_cast<int>(cells));
                if (glyph->direct) {
                    // No exact image of it: drawn as text. It may reach any
                    // cell after it, so those blend rather than copy.
                    drawAsText(cellX, charText(cp, bytes));
                    reachedX = std::numeric_limits<int>::max();
                } else if (!glyph->image.isNull()) {
                    // Copied opaque when it stays in its cell and the glyph
                    // before it left nothing there to keep.
                    const bool opaque = glyph->inCell && cellX >= reachedX;
                    const QPoint at(cellX + glyph->offset.x(), y + glyph->offset.y());
                    painter_->drawImage(at, opaque ? glyphs->onBackground(*glyph, background) : glyph->image);
                    reachedX = std::max(reachedX, at.x() + glyph->image.width());
                }
            } else {
                drawAsText(cellX, charText(cp, bytes));
            }
        }
        i += cells - 1;
    }
}

void QtCanvas::fillRect(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    painter_->fillRect(left, top, right - left, bottom - top, brush_);
}

void QtCanvas::rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    painter_->fillRect(left, top, right - left, bottom - top, brush_);
    painter_->setPen(QPen(pen_, 0));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(left, top, right - left - 1, bottom - top - 1);
}

void QtCanvas::line(int x1, int y1, int x2, int y2) {
    QPen pen(pen_, 1);
    pen.setCapStyle(Qt::SquareCap);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    if (x1 == x2 && y1 == y2) {
        painter_->fillRect(x1, y1, 1, 1, pen_);
        return;
    }
    if (y1 == y2 || x1 == x2) {
        // Axis-parallel strokes as rectangles: exact pixels, both ends included.
        int l = std::min(x1, x2), r = std::max(x1, x2);
        int t = std::min(y1, y2), b = std::max(y1, y2);
        painter_->fillRect(l, t, r - l + 1, b - t + 1, pen_);
        return;
    }
    painter_->setPen(pen);
    painter_->drawLine(x1, y1, x2, y2);
}

void QtCanvas::setPixel(int x, int y, uint32_t bgr) { painter_->fillRect(x, y, 1, 1, qcolor(bgr)); }
