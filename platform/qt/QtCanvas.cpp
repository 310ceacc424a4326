#include "platform/qt/QtCanvas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>

#include "platform/CodePage.h"

QtCanvas::QtCanvas(QPainter* painter, const CodePage* codePage)
    : painter_(painter), codePage_(codePage), qfont_(qfontFor(font_)), metrics_(qfont_) {}

QFont QtCanvas::qfontFor(const CanvasFont& font) {
    QFont f(QString::fromStdString(font.face));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // Lucida Console is rare outside Windows: fall back to the system's
    // fixed-pitch face when the named face is not installed.
    if (!QFontDatabase::families().contains(QString::fromStdString(font.face), Qt::CaseInsensitive)) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    f.setPointSize(font.pointSize > 0 ? font.pointSize : 12);
    f.setBold(font.bold);
    f.setKerning(false);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

void QtCanvas::setFont(const CanvasFont& font) {
    font_ = font;
    qfont_ = qfontFor(font);
    metrics_ = QFontMetrics(qfont_);
}

int QtCanvas::textWidth(const std::string& text) {
    return metrics_.horizontalAdvance(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

int QtCanvas::textHeight(const std::string&) { return metrics_.height(); }

void QtCanvas::textOut(int x, int y, const std::string& text) {
    if (text.empty()) return;
    int w = textWidth("W");
    int h = metrics_.height();
    painter_->fillRect(x, y, w * static_cast<int>(text.size()), h, brush_);
    int cp = codePageOfCharset(font_.charset, codePage_ ? codePage_->ansiCodePage() : 1252);
    painter_->setFont(qfont_);
    painter_->setPen(fontColor_);
    int baseline = y + metrics_.ascent();
    bool doubleByte = isDoubleByteCodePage(cp);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<uint8_t>(text[i]);
        std::string bytes(1, static_cast<char>(b));
        std::size_t cells = 1;
        if (doubleByte && codePage_ && codePage_->isLeadByte(cp, b) && i + 1 < text.size()) {
            bytes += text[i + 1];
            cells = 2;
        }
        QString s;
        if (b < 0x80) {
            s = QChar(b);
        } else if (codePage_) {
            s = QString::fromStdString(codePage_->toUtf8(cp, bytes));
        } else {
            s = QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
        }
        if (b > 0x20 && b != 0x7F) {
            painter_->drawText(x + static_cast<int>(i) * w, baseline, s);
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
