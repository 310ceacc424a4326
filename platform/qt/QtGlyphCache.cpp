#include "platform/qt/QtGlyphCache.h"

#include <QPainter>

#include <algorithm>

int QtGlyphCache::fontId(const QFont& font) {
    const QString key = font.key();
    for (std::size_t i = 0; i < fontKeys_.size(); ++i)
        if (fontKeys_[i] == key) return static_cast<int>(i);
    fonts_.push_back(font);
    fontKeys_.push_back(key);
    return static_cast<int>(fontKeys_.size() - 1);
}

void QtGlyphCache::clear() {
    sets_.clear();
    count_ = 0;
}

QtGlyphCache::Set& QtGlyphCache::glyphs(int fontId, QRgb colour, int cp, int ascent, QSize cell) {
    if (count_ > MaxGlyphs) clear();
    // Font, code page and colour; the cell size and the ascent follow from
    // the font.
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(fontId)) << 40) |
                         (static_cast<uint64_t>(cp & 0xFFFF) << 24) | (colour & 0xFFFFFF);
    std::unique_ptr<Set>& set = sets_[key];
    if (!set)
        set = std::make_unique<Set>(fonts_.at(static_cast<std::size_t>(fontId)), colour, ascent, cell,
                                    &count_);
    return *set;
}

QtGlyphCache::Glyph& QtGlyphCache::Set::add(uint16_t code, const QString& text) {
    // Room for a glyph that reaches a whole cell beyond its own on any side.
    const int w = std::max(cell_.width(), 1), h = std::max(cell_.height(), 1);
    QImage canvas(3 * w, 3 * h, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setFont(font_);
        p.setPen(QColor::fromRgb(colour_));
        p.drawText(w, h + ascent_, text);
    }
    int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    Glyph glyph;
    if (right >= 0) {
        glyph.image = canvas.copy(left, top, right - left + 1, bottom - top + 1);
        glyph.offset = QPoint(left - w, top - h);
        glyph.inCell = code < 0x100 && left >= w && right < 2 * w && top >= h && bottom < 2 * h;
    }
    ++*count_;
    if (code < 0x100) {
        present_[code] = true;
        return single_[code] = std::move(glyph);
    }
    return double_[code] = std::move(glyph);
}

const QImage& QtGlyphCache::Set::onBackground(Glyph& glyph, QRgb background) {
    auto& opaque = glyph.opaque;
    for (const auto& [colour, image] : opaque)
        if (colour == background) return image;
    QImage image(glyph.image.size(), QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter p(&image);
        p.drawImage(0, 0, glyph.image);
    }
    ++*count_;
    opaque.emplace_back(background, std::move(image));
    return opaque.back().second;
}
