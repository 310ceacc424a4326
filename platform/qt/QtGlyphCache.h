// QtGlyphCache: the screen font's characters rendered once per font, colour
// and code page, so that painting a page blits small images instead of
// laying out one text per cell. A glyph is drawn by the same text call the
// canvas would make, into a transparent image cropped to its pixels, so a
// cached glyph paints exactly what drawing the character would (overhangs
// included). A glyph that stays inside its cell (or its two cells, for a
// double-byte character) is also kept on each background it is drawn on,
// as an opaque image: copying it costs less than blending.
//
// Only glyphs whose pixels are all fully covered or fully clear are kept as
// images: blending those gives exactly the pixels of drawing the text. A
// glyph with smoothed edges (a fallback font that ignores the screen font's
// no-antialias request) or one that reaches beyond the room it is rendered
// in is marked `direct`, and the canvas draws it as text.
//
// The cache holds at most budget() bytes of images (8 MB unless told):
// when it holds more, the glyph sets (one per font, colour and code page)
// used least recently are dropped. The cache lives as long as the window
// that owns it.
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
    static constexpr std::size_t DefaultBudget = std::size_t{8} << 20;

    explicit QtGlyphCache(std::size_t budget = DefaultBudget) : budget_(budget) {}
    QtGlyphCache(const QtGlyphCache&) = delete;
    QtGlyphCache& operator=(const QtGlyphCache&) = delete;

    struct Glyph {
        QImage image;         // null: the character leaves no pixel
        QPoint offset;        // of the image from the cell's top-left corner
        bool inCell = false;  // no pixel outside its cell(s)
        bool direct = false;  // no exact image: draw the character as text
        // The image on backgrounds it was drawn on (inCell glyphs only).
        std::vector<std::pair<QRgb, QImage>> opaque;
    };

    // The glyphs of one font in one colour and code page. A character is
    // its bytes in the code page: one byte, or a lead byte in the high byte
    // and its trail byte.
    class Set {
    public:
        Set(QFont font, QRgb colour, int ascent, QSize cell, QtGlyphCache* owner)
            : font_(std::move(font)), colour_(colour), ascent_(ascent), cell_(cell), owner_(owner) {}
        ~Set();
        Set(const Set&) = delete;
        Set& operator=(const Set&) = delete;
        Glyph* find(uint16_t code) {
            if (code < 0x100) return present_[code] ? &single_[code] : nullptr;
            auto it = double_.find(code);
            return it == double_.end() ? nullptr : &it->second;
        }
        // Renders the character (text: what the bytes stand for, cells: 1
        // or 2 cells wide) and keeps it.
        Glyph& add(uint16_t code, const QString& text, int cells = 1);
        // The glyph's image on a background (what blending it there gives),
        // valid until the next call for the same glyph.
        const QImage& onBackground(Glyph& glyph, QRgb background);
        // Bytes of the images held.
        std::size_t bytes() const { return bytes_; }

    private:
        friend class QtGlyphCache;
        void hold(std::size_t bytes, std::size_t images);  // counts what it keeps

        QFont font_;
        QRgb colour_;
        int ascent_;
        QSize cell_;
        QtGlyphCache* owner_;
        std::size_t bytes_ = 0, count_ = 0;
        uint64_t lastUse_ = 0;
        std::array<Glyph, 0x100> single_;
        std::bitset<0x100> present_;
        std::unordered_map<uint16_t, Glyph> double_;
    };

    // A small number standing for a font; fonts are told apart by
    // QFont::key().
    int fontId(const QFont& font);

    // The glyphs of a font (fontId) in a colour and code page; ascent
    // places the baseline in a cell of the given size. Makes room within
    // the budget first (other sets may go). Valid until the next call or
    // clear().
    Set& glyphs(int fontId, QRgb colour, int cp, int ascent, QSize cell);

    std::size_t size() const { return count_; }   // images held
    std::size_t bytes() const { return bytes_; }  // their bytes
    std::size_t budget() const { return budget_; }
    void clear();

    // What an image held costs: its pixels and Qt's bookkeeping of it; and
    // what a double-byte character's entry costs beside its images.
    static std::size_t cost(const QImage& image) {
        return static_cast<std::size_t>(image.sizeInBytes()) + 256;
    }
    static constexpr std::size_t EntryCost = sizeof(Glyph) + 32;

private:
    void makeRoom(const Set* keep);

    std::vector<QFont> fonts_;
    std::vector<QString> fontKeys_;
    std::size_t count_ = 0, bytes_ = 0, budget_;  // before sets_: a set leaving counts itself out
    uint64_t clock_ = 0;
    std::unordered_map<uint64_t, std::unique_ptr<Set>> sets_;
    QImage scratch_;  // glyphs are rendered here, then copied out cropped
};
