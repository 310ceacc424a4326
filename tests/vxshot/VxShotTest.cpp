// vxshot as a program: host streams written with the demo host's command
// writer go in, and the picture must be the displayed page as the window
// paints it: one cell per character at the font of the Korvid.ini, the
// colours of the tags, the bright colours at the configured brightness.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

#include "VxCommands.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "platform/qt/QtCanvas.h"
#include "screen/EScreen.h"

namespace {

// Font metrics need the application object; offscreen, made once.
void ensureApplication() {
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The fonts of tests/fonts only, here and in vxshot.
        qputenv("FONTCONFIG_FILE", KORVID_TEST_FONTCONFIG);
        static int argc = 1;
        static char name[] = "tests_vxshot";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

class VxShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        ASSERT_TRUE(dir_.isValid());
        writeIni("");
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    void writeFile(const QString& file, const std::string& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }

    // The test's Korvid.ini: a font that is installed, and extra lines.
    void writeIni(const std::string& extra) {
        writeFile(path("Korvid.ini"), "[default]\nfont=DejaVu Sans Mono\nfontsize=11\n" + extra);
    }

    // Runs vxshot; returns its exit code.
    int run(const QStringList& args) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KORVID_HOME"), dir_.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VXSHOT_PROGRAM), args);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "vxshot did not finish";
            return -1;
        }
        output_ = process.readAll().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The picture of a stream, with the test's Korvid.ini.
    QImage shoot(const std::string& stream) {
        writeFile(path("stream.vx"), stream);
        QFile::remove(path("shot.png"));
        EXPECT_EQ(run({QStringLiteral("--ini"), path("Korvid.ini"), path("stream.vx"), path("shot.png")}), 0)
            << output_;
        return QImage(path("shot.png"));
    }

    // The cell size the window has at the test's font.
    QSize cell() const {
        CanvasFont font;
        font.face = "DejaVu Sans Mono";
        font.pointSize = 11;
        const QFontMetrics metrics(QtCanvas::qfontFor(font));
        return {metrics.horizontalAdvance(QLatin1Char('W')), metrics.height()};
    }

    // The colour in the middle of a cell (0-based row and column).
    QRgb cellColour(const QImage& image, int row, int column) const {
        const QSize c = cell();
        return image.pixel(column * c.width() + c.width() / 2, row * c.height() + c.height() / 2);
    }

    // Whether any pixel of the cells differs from colour.
    bool drawnOn(const QImage& image, int row, int firstColumn, int lastColumn, QRgb colour) const {
        const QSize c = cell();
        for (int y = row * c.height(); y < (row + 1) * c.height(); ++y)
            for (int x = firstColumn * c.width(); x < (lastColumn + 1) * c.width(); ++x)
                if (image.pixel(x, y) != colour) return true;
        return false;
    }

    static QRgb rgb(uint32_t bgr) { return QtCanvas::qcolor(bgr).rgb(); }

    QTemporaryDir dir_;
    std::string output_;
    vxhost::VxWriter vx_;
};

TEST_F(VxShotTest, ThePictureHoldsEveryCellAtTheFontOfTheIni) {
    const QImage image = shoot(vx_.pageclear(0, 0x10));
    ASSERT_FALSE(image.isNull()) << output_;
    const QSize c = cell();
    EXPECT_EQ(image.width(), 80 * c.width());
    EXPECT_EQ(image.height(), 25 * c.height());
}

TEST_F(VxShotTest, TheTagsColourTheCells) {
    // Background 1 for the page; a bar of background 4 from row 3, column 11.
    const std::string stream = vx_.pageclear(0, 0x10) + vx_.setcurspos(3, 11) +
                               vx_.colorstring(0x4E, 0x10, "BAR");
    const QImage image = shoot(stream);
    ASSERT_FALSE(image.isNull()) << output_;
    EXPECT_EQ(cellColour(image, 10, 40), rgb(TEScreen::basePalette[1]));
    EXPECT_EQ(cellColour(image, 0, 0), rgb(TEScreen::basePalette[1]));
    // The tag takes its own cell and colours it; the closing tag after the
    // text brings the page's colour back.
    EXPECT_EQ(cellColour(image, 2, 9), rgb(TEScreen::basePalette[1]));
    EXPECT_EQ(cellColour(image, 2, 10), rgb(TEScreen::basePalette[4]));
    EXPECT_EQ(cellColour(image, 2, 15), rgb(TEScreen::basePalette[1]));
    EXPECT_TRUE(drawnOn(image, 2, 11, 13, rgb(TEScreen::basePalette[4])));  // the text
}

TEST_F(VxShotTest, TextIsDrawnWhereTheHostPutIt) {
    const std::string stream = vx_.pageclear(0, 0x10) + vx_.setcurspos(5, 10) + "MMMMMMMMMM";
    const QImage image = shoot(stream);
    ASSERT_FALSE(image.isNull()) << output_;
    const QRgb background = rgb(TEScreen::basePalette[1]);
    EXPECT_TRUE(drawnOn(image, 4, 9, 18, background));
    EXPECT_FALSE(drawnOn(image, 8, 0, 79, background));
}

TEST_F(VxShotTest, TheBrightColoursFollowTheBrightnessOfTheIni) {
    const std::string stream = vx_.pageclear(0, 0xA0);
    const QImage full = shoot(stream);
    ASSERT_FALSE(full.isNull()) << output_;
    EXPECT_EQ(cellColour(full, 10, 40), rgb(TEScreen::basePalette[10]));

    writeIni("[custom]\nbrightness=50\n");
    const QImage dimmed = shoot(stream);
    ASSERT_FALSE(dimmed.isNull()) << output_;
    TGlobals globals;
    globals.iniPath = path("Korvid.ini").toStdString();
    const TEScreen screen(globals);
    ASSERT_NE(screen.activePalette()[10], TEScreen::basePalette[10]);
    EXPECT_EQ(cellColour(dimmed, 10, 40), rgb(screen.activePalette()[10]));
}

// A Shift-JIS screen (font character set 128) in a face that is not
// installed: the Japanese characters come from the CJK font of the test
// fonts, two cells each, and the window's glyph cache paints the same
// picture as drawing each character as text.
TEST_F(VxShotTest, JapaneseTextShowsItsGlyphsWithAndWithoutTheGlyphCache) {
    writeFile(path("Korvid.ini"), "[default]\nfont=Lucida Console\nfontsize=11\nfontcharset=128\n");
    // 日本語表示, then テスト.
    const std::string stream = vx_.pageclear(0, 0x10) + vx_.setcurspos(2, 3) +
                               "\x93\xfa\x96\x7b\x8c\xea\x95\x5c\x8e\xa6 \x83\x65\x83\x58\x83\x67";
    const QImage cached = shoot(stream);
    ASSERT_FALSE(cached.isNull()) << output_;
    writeFile(path("stream.vx"), stream);
    ASSERT_EQ(run({QStringLiteral("--no-glyph-cache"), QStringLiteral("--ini"), path("Korvid.ini"),
                   path("stream.vx"), path("text.png")}),
              0)
        << output_;
    const QImage text(path("text.png"));
    ASSERT_FALSE(text.isNull());
    EXPECT_TRUE(cached == text);
    // Real glyphs, not one missing-glyph box for all: the two cells of each
    // character differ from those of every other.
    const QSize c = cell();
    const int columns[] = {2, 4, 6, 8, 10, 13, 15, 17};
    std::vector<QImage> glyphs;
    for (int column : columns) {
        EXPECT_TRUE(drawnOn(cached, 1, column, column + 1, rgb(TEScreen::basePalette[1]))) << column;
        glyphs.push_back(cached.copy(column * c.width(), 1 * c.height(), 2 * c.width(), c.height()));
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(glyphs[i], glyphs[j]) << columns[i] << " " << columns[j];
}

// A VX32.log trace: the received blocks as the trace dumps them.
std::string traceOf(const std::string& block) {
    std::string log = "Tarragon Plus 32 bit \r\n\r\nReceived " + std::to_string(block.size()) + " bytes\r\n";
    for (size_t i = 0; i < block.size(); i += 15) {
        std::string hex, chars;
        for (size_t j = i; j < block.size() && j < i + 15; ++j) {
            char pair[4];
            const auto b = static_cast<unsigned char>(block[j]);
            std::snprintf(pair, sizeof pair, "%02X ", b);
            hex += pair;
            chars += b >= 0x20 && b < 0x7F ? char(b) : '.';
        }
        hex.resize(46, ' ');
        log += hex + " | " + chars + "\r\n";
    }
    return log;
}

TEST_F(VxShotTest, ATraceLogGivesTheSamePictureAsTheStream) {
    const std::string stream = vx_.pageclear(0, 0x10) + vx_.setcurspos(2, 3) + "FROM THE TRACE LOG";
    const QImage direct = shoot(stream);
    ASSERT_FALSE(direct.isNull()) << output_;
    writeFile(path("VX32.log"), traceOf(stream));
    ASSERT_EQ(run({QStringLiteral("--log"), QStringLiteral("--ini"), path("Korvid.ini"), path("VX32.log"),
                   path("trace.png")}),
              0)
        << output_;
    const QImage traced(path("trace.png"));
    ASSERT_FALSE(traced.isNull());
    EXPECT_TRUE(traced == direct);
}

TEST_F(VxShotTest, WithoutAnOutputFileItSaysHowToUseIt) {
    writeFile(path("stream.vx"), "x");
    EXPECT_EQ(run({path("stream.vx")}), 2);
    EXPECT_NE(output_.find("usage: vxshot"), std::string::npos) << output_;
    EXPECT_FALSE(QFile::exists(path("shot.png")));
}

TEST_F(VxShotTest, AnUnreadableInputIsReported) {
    EXPECT_EQ(run({path("no-such-stream.vx"), path("shot.png")}), 1);
    EXPECT_NE(output_.find("cannot read"), std::string::npos) << output_;
    EXPECT_FALSE(QFile::exists(path("shot.png")));
}

}  // namespace
