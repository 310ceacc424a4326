// Painting checked on the pixels of rendered images: a Zizede screen drawn
// by the program's painter through the Qt canvas, and the whole window
// with host bytes.
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "AppSession.h"
#include "app/TerminalArea.h"
#include "core/Globals.h"
#include "link/Connection.h"
#include "platform/qt/IconvCodePage.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtScreenFace.h"
#include "protocol/CustomProtocol.h"
#include "screen/EScreen.h"
#include "screen/EScreenPainter.h"
#include "screen/Painter.h"

namespace {

constexpr QRgb kUnpainted = 0xFFFF00FF;  // magenta: what the painter never draws

QRgb rgb(uint32_t bgr) { return QtCanvas::qcolor(bgr).rgb(); }

struct Rendered {
    QImage image;
    int w = 0, h = 0;
    QRgb at(int x, int y) const { return image.pixel(x, y); }
    // The background of a cell: its top-left pixel, which no glyph of the
    // fixed-pitch faces touches.
    QRgb cell(int row, int col) const { return image.pixel(col * w, row * h); }
    // True when some pixel of the cell has the colour.
    bool cellHas(int row, int col, QRgb colour) const {
        for (int y = row * h; y < (row + 1) * h; ++y)
            for (int x = col * w; x < (col + 1) * w; ++x)
                if (image.pixel(x, y) == colour) return true;
        return false;
    }
};

// A fresh Zizede screen (25 by 80, default brightness) to write cells into.
struct Screen {
    TGlobals globals;
    TEScreen screen{globals};
    Screen() { screen.applyBrightness(100); }
    void put(int row, int column, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            screen.setchar(row, column + static_cast<int>(i), static_cast<uint8_t>(text[i]));
    }
};

// Paints the whole displayed page as the window does: the program's
// painter on a Qt canvas in the default screen font.
Rendered render(TEScreen& screen) {
    static IconvCodePage codePage;
    CanvasFont font;
    font.pointSize = 12;
    QFontMetrics m(QtCanvas::qfontFor(font));
    Rendered r;
    r.w = m.horizontalAdvance(QLatin1Char('W'));
    r.h = m.height();
    r.image = QImage(screen.getColumns() * r.w, screen.getRows() * r.h, QImage::Format_RGB32);
    r.image.fill(kUnpainted);
    QPainter p(&r.image);
    QtCanvas canvas(&p, &codePage);
    canvas.setFont(font);
    TPaintMessage message;
    message.canvas = &canvas;
    message.right = r.image.width();
    message.bottom = r.image.height();
    TScreenCanvasPainter painter;
    painter.paint(screen, message);
    return r;
}

const Palette& P = TPainter::basePalette;

}  // namespace

TEST(PaintPixelsTest, ColoursPerColumnAroundATag) {
    Screen s;
    s.screen.setcolortag(0x1E, 0, 0);
    s.put(1, 0, "0123456789ABCDEF");
    s.screen.setcolortag(0x4F, 1, 10);
    Rendered r = render(s.screen);
    for (int col = 0; col < 16; ++col) {
        QRgb bg = col < 10 ? rgb(P[1]) : rgb(P[4]);
        QRgb fg = col < 10 ? rgb(P[14]) : rgb(P[15]);
        EXPECT_EQ(r.cell(1, col), bg) << "column " << col;
        if (col != 10) {  // 10 is the tag's blank
            EXPECT_TRUE(r.cellHas(1, col, fg)) << "column " << col;
        }
        EXPECT_EQ(r.cell(2, col), rgb(P[4])) << "the tag runs on, column " << col;
    }
}

TEST(PaintPixelsTest, HalfIntensityInTheMiddleOfARun) {
    Screen s;
    s.screen.setcolortag(0x9E, 0, 0);
    s.put(0, 1, "ABC");
    s.screen.halfintensity(1);
    s.put(0, 4, "D");
    s.screen.halfintensity(0);
    s.put(0, 5, "EFGH");
    Rendered r = render(s.screen);
    EXPECT_EQ(r.cell(0, 3), rgb(P[9]));  // bright blue background
    EXPECT_EQ(r.cell(0, 4), rgb(P[1]));  // 0x9E at half intensity paints as 0x1E
    EXPECT_TRUE(r.cellHas(0, 4, rgb(P[14])));
    EXPECT_EQ(r.cell(0, 5), rgb(P[9]));

    Screen grey;
    grey.screen.setcolortag(0x08, 0, 0);
    grey.screen.halfintensity(1);
    grey.put(0, 1, "X");
    grey.screen.halfintensity(0);
    grey.put(0, 2, "Y");
    Rendered g = render(grey.screen);
    EXPECT_EQ(g.cell(0, 1), rgb(P[8]));  // light grey on dark grey
    EXPECT_TRUE(g.cellHas(0, 1, rgb(P[7])));
    EXPECT_EQ(g.cell(0, 2), rgb(P[0]));
}

TEST(PaintPixelsTest, GraphicA5IsLeftUnpaintedAndE0IsABlankCell) {
    Screen s;
    s.screen.setcolortag(0x1E, 0, 0);
    s.screen.setgraphic(0xA5, 0, 1);
    s.screen.setgraphic(0xE0, 0, 2);
    Rendered r = render(s.screen);
    for (int y = 0; y < r.h; ++y)
        for (int x = r.w; x < 2 * r.w; ++x) ASSERT_EQ(r.at(x, y), kUnpainted) << x << "," << y;
    for (int y = 0; y < r.h; ++y)
        for (int x = 2 * r.w; x < 3 * r.w; ++x) ASSERT_EQ(r.at(x, y), rgb(P[1])) << x << "," << y;
}

TEST(PaintPixelsTest, Brightness80PaintsGreenAs00EB00) {
    Screen s;
    s.screen.applyBrightness(80);
    s.put(0, 0, "WWW");
    s.screen.setcolortag(0x0F, 1, 0);
    s.put(1, 1, "WW");
    Rendered r = render(s.screen);
    EXPECT_TRUE(r.cellHas(0, 1, qRgb(0x00, 0xEB, 0x00)));
    EXPECT_FALSE(r.cellHas(0, 1, qRgb(0x00, 0xFF, 0x00)));
    EXPECT_TRUE(r.cellHas(1, 1, qRgb(0xFF, 0xFF, 0xFF)));
}

TEST(PaintPixelsTest, FramesJoinWithoutGaps) {
    // A double frame with a single-line divider and a single frame beside
    // it, in rows 1 to 3 (a graphic takes the place of a tag, so the colour
    // tag sits in row 0).
    const uint8_t rows[3][9] = {
        {0xC9, 0xCD, 0xD1, 0xCD, 0xBB, 0xDA, 0xC4, 0xC2, 0xBF},
        {0xBA, 0x20, 0xB3, 0x20, 0xBA, 0xC3, 0xC4, 0xC5, 0xB4},
        {0xC8, 0xCD, 0xCF, 0xCD, 0xBC, 0xC0, 0xC4, 0xC1, 0xD9},
    };
    Screen s;
    s.screen.setcolortag(0x1E, 0, 0);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 9; ++col)
            if (rows[row][col] != 0x20) s.screen.setgraphic(rows[row][col], row + 1, col);
    Rendered r = render(s.screen);
    const QRgb fg = rgb(P[14]);
    const int cx = r.w / 2, cy = r.h + r.h / 2;  // centre of the frame's first cell
    // Double top and bottom lines of the left frame, corner to corner.
    for (int y : {cy - 1, cy + 1}) {
        for (int x = cx + 1; x <= 4 * r.w + cx - 1; ++x) {
            ASSERT_EQ(r.at(x, y), fg) << "top line gap at " << x << "," << y;
            ASSERT_EQ(r.at(x, 2 * r.h + (y == cy - 1 ? cy + 1 : cy - 1)), fg) << "bottom line gap at " << x;
        }
    }
    // Its double sides, top to bottom, and the single divider.
    for (int y = cy + 1; y <= 2 * r.h + cy - 1; ++y) {
        ASSERT_EQ(r.at(cx + 1, y), fg) << "left side gap at y " << y;
        ASSERT_EQ(r.at(4 * r.w + cx - 1, y), fg) << "right side gap at y " << y;
        ASSERT_EQ(r.at(2 * r.w + cx, y), fg) << "divider gap at y " << y;
    }
    // The single frame: every centre line from edge to edge.
    for (int row = 0; row < 3; ++row)
        for (int x = 5 * r.w + cx; x <= 8 * r.w + cx; ++x)
            ASSERT_EQ(r.at(x, row * r.h + cy), fg) << "row " << row << " gap at " << x;
    for (int col = 5; col <= 8; col += 1) {
        if (col == 6) continue;
        for (int y = cy; y <= 2 * r.h + cy; ++y)
            ASSERT_EQ(r.at(col * r.w + cx, y), fg) << "column " << col << " gap at y " << y;
    }
}

TEST(PaintPixelsTest, ColourValuesAreBlueGreenRed) {
    EXPECT_EQ(QtCanvas::qcolor(65535), QColor(255, 255, 0));   // yellow
    EXPECT_EQ(QtCanvas::qcolor(8388608), QColor(0, 0, 128));   // navy
    EXPECT_EQ(QtCanvas::qcolor(0x0000FF), QColor(255, 0, 0));  // red
}

TEST(PaintPixelsTest, AMissingFontFallsBackToAFixedPitchFace) {
    CanvasFont font;
    font.face = "No Such Face Korvid";
    const ScreenFace face = QtCanvas::faceFor(font);
    EXPECT_TRUE(face.fallback());
    // The test fonts' one fixed-pitch family, whatever the machine has.
    EXPECT_EQ(face.family, QStringLiteral("DejaVu Sans Mono"));
    QFont f = QtCanvas::qfontFor(font);
    EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("DejaVu Sans Mono"));
    const QFontMetrics m(f);
    for (char c : {'i', 'l', '.', 'M', 'm'})
        EXPECT_EQ(m.horizontalAdvance(QLatin1Char(c)), m.horizontalAdvance(QLatin1Char('W'))) << c;
    EXPECT_EQ(f.pointSize(), 12);
    font.bold = true;
    EXPECT_TRUE(QtCanvas::qfontFor(font).bold());
    font.face = "dejavu sans mono";  // installed, in any case
    EXPECT_FALSE(QtCanvas::faceFor(font).fallback());
    EXPECT_EQ(QtCanvas::faceFor(font).family, QStringLiteral("DejaVu Sans Mono"));
}

// The window draws a missing face in the fallback face and the trace log
// says which.
TEST(PaintPixelsTest, AMissingScreenFontIsTraced) {
    AppSession s;
    s.writeIni("[default]\nfont=No Such Face Korvid\n");
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(s.base);
    TForm1& f = s.start({"-L"});
    EXPECT_EQ(QFontInfo(f.terminalArea()->qfont()).family(), QStringLiteral("DejaVu Sans Mono"));
    s.stop();
    std::filesystem::current_path(old);
    std::ifstream in(s.base / "VX32.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(
        log.find(
            "TForm1::setScreenFont No Such Face Korvid is not installed: the screen uses DejaVu Sans Mono"),
        std::string::npos)
        << log;
}

// The rule for a missing face, on font sets a desktop may have: the
// desktop's and fontconfig's monospace matches only when they are fixed
// pitch, then the well-known monospace families, then the fixed-pitch
// family that covers most of the code page.
TEST(PaintPixelsTest, TheFallbackRuleHoldsWithAnyFontSet) {
    struct Family {
        const char* name;
        bool fixed;
        int coverage;
    };
    struct Case {
        const char* what;
        std::vector<Family> installed;
        QStringList desktop;  // the desktop's fixed font, fontconfig's monospace match
        const char* configured;
        const char* expected;
        ScreenFace::Why why;
    };
    const std::vector<Case> cases = {
        {"the configured face is installed",
         {{"Lucida Console", true, 200}, {"DejaVu Sans Mono", true, 250}},
         {"DejaVu Sans Mono"},
         "lucida console",
         "lucida console",
         ScreenFace::Why::Configured},
        {"fontconfig's match is fixed pitch",
         {{"Noto Sans Mono", true, 240}, {"DejaVu Sans Mono", true, 250}},
         {"Noto Sans Mono", "Noto Sans Mono"},
         "Lucida Console",
         "Noto Sans Mono",
         ScreenFace::Why::Desktop},
        {"the matches are proportional: a well-known family",
         {{"DejaVu Sans", false, 250}, {"Nimbus Mono PS", true, 200}, {"Liberation Mono", true, 220}},
         {"DejaVu Sans", "DejaVu Sans"},
         "MS Gothic",
         "Liberation Mono",
         ScreenFace::Why::Known},
        {"no well-known family: the widest coverage",
         {{"Droid Sans Fallback", false, 9000}, {"Mono A", true, 120}, {"Mono B", true, 7000}},
         {"Droid Sans Fallback", ""},
         "MS Gothic",
         "Mono B",
         ScreenFace::Why::Coverage},
        {"a well-known family that is not fixed pitch is passed over",
         {{"DejaVu Sans Mono", false, 250}, {"Mono A", true, 10}},
         {""},
         "Lucida Console",
         "Mono A",
         ScreenFace::Why::Coverage},
        {"nothing fixed pitch at all",
         {{"DejaVu Sans", false, 250}},
         {"DejaVu Sans", "DejaVu Sans"},
         "Lucida Console",
         "DejaVu Sans",
         ScreenFace::Why::LastResort},
    };
    for (const Case& c : cases) {
        auto find = [&c](const QString& name) -> const Family* {
            for (const Family& f : c.installed)
                if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) return &f;
            return nullptr;
        };
        FontFacts facts;
        facts.installed = [&](const QString& name) { return find(name) != nullptr; };
        facts.fixedPitch = [&](const QString& name) { return find(name) && find(name)->fixed; };
        facts.desktopFixed = [&] { return c.desktop; };
        facts.families = [&] {
            QStringList all;
            for (const Family& f : c.installed) all << QLatin1String(f.name);
            return all;
        };
        facts.coverage = [&](const QString& name) { return find(name) ? find(name)->coverage : 0; };
        const ScreenFace face = chooseScreenFace(QLatin1String(c.configured), facts);
        EXPECT_EQ(face.family, QLatin1String(c.expected)) << c.what;
        EXPECT_EQ(face.why, c.why) << c.what;
    }
}

TEST(PaintPixelsTest, TheWindowPaintsTheHostsScreen) {
    AppSession s;
    TForm1& f = s.start({"-c127.0.0.1:2300"});
    ASSERT_FALSE(s.sockets.created.empty());
    FakeAsyncSocket* socket = s.sockets.created.front();
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    ASSERT_TRUE(f.connection().isConnected());
    // Clear page 0 to yellow on dark blue, then a dark-red-on-white word at row 3.
    std::vector<uint8_t> bytes = {0xFC, 0x24, 0x00, 0x1E, 0xFC, 0x21, 0x03, 0x05, 0xFC, 0x33, 0xF4, 0x1E};
    for (char c : std::string("Korvid")) bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
    socket->deliver(bytes);
    const int w = f.globals().cellWidth, h = f.globals().cellHeight;
    QImage image = f.terminalArea()->render(QRect(0, 0, 80 * w, 25 * h));
    EXPECT_EQ(image.pixel(0, 0), rgb(P[1]));
    EXPECT_EQ(image.pixel(79 * w, 23 * h), rgb(P[1]));
    EXPECT_EQ(image.pixel(4 * w, 2 * h), rgb(P[15]));  // the tag cell and the word: white background
    bool red = false;
    for (int y = 2 * h; y < 3 * h; ++y)
        for (int x = 5 * w; x < 11 * w; ++x) red |= image.pixel(x, y) == rgb(P[4]);
    EXPECT_TRUE(red);
    EXPECT_EQ(image.pixel(11 * w, 2 * h), rgb(P[1]));  // the closing tag
}

TEST(PaintPixelsTest, BytesAboveAsciiFollowTheFontsCharacterSet) {
    IconvCodePage cp;
    EXPECT_EQ(codePageOfCharset(255), 437);
    EXPECT_EQ(codePageOfCharset(0), 1252);
    EXPECT_EQ(codePageOfCharset(128), 932);
    EXPECT_EQ(cp.toUtf8(437, "\xC4\xB3\xE1"), "\u2500\u2502\u00DF");  // ─│ß
    EXPECT_EQ(cp.toUtf8(1252, "\xC4\xE9"), "\u00C4\u00E9");           // Äé
    EXPECT_EQ(cp.toUtf8(932, "\x93\xfa\x96\x7b"), "\u65E5\u672C");    // 日本
    EXPECT_TRUE(cp.isLeadByte(932, 0x93));
    EXPECT_FALSE(cp.isLeadByte(932, 0x41));
    EXPECT_FALSE(cp.isLeadByte(437, 0x93));
    EXPECT_EQ(cp.fromUtf8(1252, "\u00FF"), "\xFF");
    EXPECT_EQ(cp.fromUtf8(437, "\u65E5"), "?");  // not in the code page
}

TEST(PaintPixelsTest, TheCaretFollowsTheFocusAndCopyTakesTheScreenText) {
    AppSession s;
    TForm1& f = s.start({"-c127.0.0.1:2300"});
    FakeAsyncSocket* socket = s.sockets.created.front();
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    std::vector<uint8_t> bytes = {0xFC, 0x21, 0x02, 0x03};
    for (char c : std::string("copy me")) bytes.push_back(static_cast<uint8_t>(c));
    socket->deliver(bytes);
    f.FormActivate();
    EXPECT_TRUE(f.isActive());
    EXPECT_TRUE(f.terminalArea()->caretShown());
    const int w = f.globals().cellWidth, h = f.globals().cellHeight;
    // One cell wide, 2 pixels high, under the cursor cell (row 1, column 9).
    EXPECT_EQ(f.terminalArea()->caretRect(), QRect(9 * w, 2 * h, w, 2));
    f.FormDeactivate();
    EXPECT_FALSE(f.isActive());
    EXPECT_FALSE(f.terminalArea()->caretShown());

    QGuiApplication::clipboard()->clear();
    f.CopyScreentoClipboard1Click();
    QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1].trimmed(), "copy me");
}
