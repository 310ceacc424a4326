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
    count_ = bytes_ = 0;
    scratch_ = QImage();
}

QtGlyphCache::Set::~Set() {
    owner_->count_ -= count_;
    owner_->bytes_ -= bytes_;
}

void QtGlyphCache::Set::hold(std::size_t bytes, std::size_t images) {
    count_ += images;
    bytes_ += bytes;
    owner_->count_ += images;
    owner_->bytes_ += bytes;
}

// Over the budget: the sets used least recently go until the cache is back
// at three quarters of it, so that a page of many colours does not drop a
// set at every run. The set about to be used stays, started again empty
// when it alone is over the budget.
void QtGlyphCache::makeRoom(const Set* keep) {
    if (bytes_ <= budget_) return;
    while (bytes_ > budget_ / 4 * 3) {
        auto oldest = sets_.end();
        for (auto it = sets_.begin(); it != sets_.end(); ++it)
            if (it->second.get() != keep &&
                (oldest == sets_.end() || it->second->lastUse_ < oldest->second->lastUse_))
                oldest = it;
        if (oldest == sets_.end()) break;
        sets_.erase(oldest);
    }
    if (bytes_ > budget_) {
        for (auto& [key, set] : sets_) {
            if (set.get() != keep) continue;
            auto fresh = std::make_unique<Set>(set->font_, set->colour_, set->ascent_, set->cell_, this);
            fresh->lastUse_ = set->lastUse_;
            set = std::move(fresh);
            break;
        }
    }
}

QtGlyphCache::Set& QtGlyphCache::glyphs(int fontId, QRgb colour, int cp, int ascent, QSize cell) {
    // Font, code page and colour; the cell size and the ascent follow from
    // the font.
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(fontId)) << 40) |
                         (static_cast<uint64_t>(cp & 0xFFFF) << 24) | (colour & 0xFFFFFF);
    std::unique_ptr<Set>& set = sets_[key];
    if (!set)
        set = std::make_unique<Set>(fonts_.at(static_cast<std::size_t>(fontId)), colour, ascent, cell, this);
    set->lastUse_ = ++clock_;
    Set* wanted = set.get();
    makeRoom(wanted);
    // makeRoom may have started the set again: find it anew.
    return *sets_.at(key);
}

QtGlyphCache::Glyph& QtGlyphCache::Set::add(uint16_t code, const QString& text, int cells) {
    // Room for a glyph that reaches a whole cell beyond its own on any side;
    // one that reaches the edge of that room may reach further, and is
    // drawn as text.
    const int w = std::max(cell_.width(), 1), h = std::max(cell_.height(), 1);
    const int span = std::max(cells, 1) * w;
    QImage& canvas = owner_->scratch_;
    if (canvas.width() < span + 2 * w || canvas.height() < 3 * h)
        canvas = QImage(std::max(canvas.width(), span + 2 * w), std::max(canvas.height(), 3 * h),
                        QImage::Format_ARGB32_Premultiplied);
    const int cw = span + 2 * w, ch = 3 * h;
    {
        QPainter p(&canvas);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(0, 0, cw, ch, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setClipRect(0, 0, cw, ch);
        p.setFont(font_);
        p.setPen(QColor::fromRgb(colour_));
        p.drawText(w, h + ascent_, text);
    }
    int left = cw, top = ch, right = -1, bottom = -1;
    bool smooth = false;
    for (int y = 0; y < ch; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < cw; ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0) continue;
            smooth |= alpha != 255;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    Glyph glyph;
    if (right >= 0) {
        // A copy: the painter's engine stays with the scratch image.
        glyph.image = canvas.copy(left, top, right - left + 1, bottom - top + 1);
        glyph.offset = QPoint(left - w, top - h);
        glyph.inCell = left >= w && right < w + span && top >= h && bottom < 2 * h;
        glyph.direct = smooth || left == 0 || top == 0 || right == cw - 1 || bottom == ch - 1;
        if (glyph.direct)
            glyph.image = QImage();
        else
            hold(cost(glyph.image), 1);
    }
    if (code < 0x100) {
        present_[code] = true;
        return single_[code] = std::move(glyph);
    }
    hold(EntryCost, 0);
    return double_[code] = std::move(glyph);
}

const QImage& QtGlyphCache::Set::onBackground(Glyph& glyph, QRgb background) {
    auto& opaque = glyph.opaque;
    for (const auto& [colour, image] : opaque)
        if (colour == background) return image;
    // Every pixel of a kept glyph is fully covered or fully clear, so the
    // blend is a choice between the glyph and the background; made here
    // without a painter, which would stay attached to the image.
    const QImage& source = glyph.image;
    QImage image(source.size(), QImage::Format_RGB32);
    const QRgb back = background | 0xFF000000u;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < source.width(); ++x) out[x] = qAlpha(in[x]) ? (in[x] | 0xFF000000u) : back;
    }
    hold(cost(image), 1);
    opaque.emplace_back(background, std::move(image));
    return opaque.back().second;
}
