// QtGlyphCache: the screen font's characters rendered once per font, colour
// and code page, so that painting a page blits small images instead of
// laying out one text per cell. A glyph is drawn by the same text call the
// canvas would make, into a transparent image cropped to its pixels, so a
// cached glyph paints exactly what drawing the character would (overhangs
// included). A glyph that stays inside its cell is also kept on each
// background it is drawn on, as an opaque image: copying it costs less than
// blending. The cache lives as long as the window that owns it; when it
// holds more than MaxGlyphs images it starts again empty.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QtGlyphCache {
public:
    static constexpr std::size_t MaxGlyphs = 8192;

    struct Glyph {
        QImage image;         // null: the character leaves no pixel
        QPoint offset;        // of the image from the cell's top-left corner
        bool inCell = false;  // no pixel outside its cell
        // The image on backgrounds it was drawn on (inCell glyphs only).
        std::vector<std::pair<QRgb, QImage>> opaque;
    };

    // The glyphs of one font in one colour and code page. A character is
    // its bytes in the code page: one byte, or a lead byte in the high byte
    // and its trail byte.
    class Set {
    public:
        Set(QFont font, QRgb colour, int ascent, QSize cell, std::size_t* count)
            : font_(std::move(font)), colour_(colour), ascent_(ascent), cell_(cell), count_(count) {}
        Glyph* find(uint16_t code) {
            if (code < 0x100) return present_[code] ? &single_[code] : nullptr;
            auto it = double_.find(code);
            return it == double_.end() ? nullptr : &it->second;
        }
        // Renders the character (text: what the bytes stand for) and keeps it.
        Glyph& add(uint16_t code, const QString& text);
        // The glyph's image on a background (what blending it there gives),
        // valid until the next call for the same glyph.
        const QImage& onBackground(Glyph& glyph, QRgb background);

    private:
        QFont font_;
        QRgb colour_;
        int ascent_;
        QSize cell_;
        std::size_t* count_;
        std::array<Glyph, 0x100> single_;
        std::bitset<0x100> present_;
        std::unordered_map<uint16_t, Glyph> double_;
    };

    // A small number standing for a font; fonts are told apart by
    // QFont::key().
    int fontId(const QFont& font);

    // The glyphs of a font (fontId) in a colour and code page; ascent
    // places the baseline in a cell of the given size. Valid until the next
    // call or clear().
    Set& glyphs(int fontId, QRgb colour, int cp, int ascent, QSize cell);

    std::size_t size() const { return count_; }
    void clear();

private:
    std::vector<QFont> fonts_;
    std::vector<QString> fontKeys_;
    std::unordered_map<uint64_t, std::unique_ptr<Set>> sets_;
    std::size_t count_ = 0;
};
