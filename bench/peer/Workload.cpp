// The paired workload generator; see Workload.h.
#include "Workload.h"

#include <cstdint>
#include <random>

namespace {

constexpr int L = 0xFC;  // the LMR lead-in

const uint8_t kTags[] = {0x1E, 0x4F, 0x0A, 0x1B, 0x70, 0x2F, 0x0E, 0x3F, 0x5E, 0x07};
const char kWordChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123456789.,:-/";

// The VT SGR sequence that selects a tag's colours (foreground in the low
// nibble, background in the high one).
std::string sgr(uint8_t tag) {
    const int fg = tag & 0x0F, bg = tag >> 4;
    std::string s = "\x1b[";
    s += std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8);
    s += ';';
    s += std::to_string(bg < 8 ? 40 + bg : 100 + bg - 8);
    s += 'm';
    return s;
}

std::string cup(int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

class Writer {
public:
    Writer(PeerWorkload& w, std::mt19937& rng) : w_(w), rng_(rng) {}

    void screen() {
        grid_.assign(static_cast<size_t>(w_.rows), std::string(static_cast<size_t>(w_.columns), ' '));
        // pageclear (page 0, colour 0x1E) / reset the colours, erase all.
        vx({L, 0x24, 0, 0x1E});
        w_.vt += "\x1b[m\x1b[2J";
        for (int r = 0; r <= w_.rows - 2; ++r) row(r);
        // The VX+ page clear keeps the USL row and the VT erase does not;
        // every screen writes a USL text of the same length, so both show
        // the same there too.
        usl();
        w_.lastScreen = grid_;
    }

private:
    void vx(std::initializer_list<int> bytes) {
        for (int b : bytes) w_.vx.push_back(static_cast<char>(b));
    }
    int random(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    uint8_t tag() { return kTags[random(0, sizeof kTags - 1)]; }
    std::string word(int length) {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += (i > 0 && random(0, 6) == 0) ? ' ' : kWordChars[random(0, sizeof kWordChars - 2)];
        return s;
    }
    void put(int r, int& c, const std::string& text) {
        for (char ch : text) grid_[static_cast<size_t>(r)][static_cast<size_t>(c++)] = ch;
    }

    // A row written from column 0: a text run and a colour change by turns,
    // every few cells; every fourth row with colour strings instead.
    void row(int r) {
        const int width = r < w_.rows - 2 ? w_.columns : w_.columns - 1;  // no scroll
        vx({L, 0x21, r + 1, 1});
        w_.vt += cup(r, 0);
        int c = 0;
        bool text = random(0, 1) == 0;
        while (c < width) {
            const int left = width - c;
            if (r % 4 == 3 && left >= 5) {
                // colorstring: the opening tag, the text, the closing tag.
                const int n = std::min(random(3, 12), left - 2);
                const uint8_t open = tag(), close = tag();
                const std::string s = word(n);
                vx({L, 0x33, open, close});
                w_.vx += s;
                w_.vx.push_back('\0');
                w_.vt += sgr(open) + ' ' + s + sgr(close) + ' ';
                ++c;
                put(r, c, s);
                ++c;
            } else if (text) {
                const std::string s = word(std::min(random(3, 12), left));
                w_.vx += s;
                w_.vt += s;
                put(r, c, s);
            } else {
                const uint8_t t = tag();
                vx({L, 0x35, t});
                w_.vt += sgr(t) + ' ';
                ++c;
            }
            text = !text;
        }
    }

    // The user status line: its cursor to column 1, then a string.
    void usl() {
        const int r = w_.rows - 1;
        const std::string s = word(w_.columns * 2 / 3);
        vx({L, 0x39, 1, L, 0x3A});
        w_.vx += s;
        w_.vx.push_back('\0');
        w_.vt += "\x1b[m" + cup(r, 0) + s;
        int c = 0;
        put(r, c, s);
    }

    PeerWorkload& w_;
    std::mt19937& rng_;
    std::vector<std::string> grid_;
};

}  // namespace

PeerWorkload makePeerWorkload(int rows, int columns, int screens, unsigned seed) {
    PeerWorkload w;
    w.rows = rows;
    w.columns = columns;
    w.screens = screens;
    if (rows == 45 && columns == 132)
        w.vxSetup = std::string{static_cast<char>(L), 0x5F, 3};
    else if (rows == 30 && columns == 90)
        w.vxSetup = std::string{static_cast<char>(L), 0x5F, 1};
    else if (rows == 40 && columns == 100)
        w.vxSetup = std::string{static_cast<char>(L), 0x5F, 2};
    std::mt19937 rng(seed);
    Writer writer(w, rng);
    for (int s = 0; s < screens; ++s) writer.screen();
    return w;
}
