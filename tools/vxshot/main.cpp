// vxshot: a picture of the screen a captured host stream leaves. Feeds a
// file of host bytes (or, with --log, the received-data dumps of a VX32.log
// trace) through the VX+ engine with no window, as vxreplay does, and draws
// the displayed page through the program's own painter on a Qt canvas, at
// the font and brightness of a Korvid.ini, into a PNG file. Operators
// attach it to fault reports; the manual's screen pictures are made with it
// from streams kept in tools/vxshot/streams. Needs no display: it runs offscreen
// unless QT_QPA_PLATFORM says otherwise.
//
// Characters are drawn from a glyph cache, as the window draws them;
// --no-glyph-cache draws each one as text (the pictures are the same).
//
//   vxshot [--log] [--ini FILE] [--block N] [--no-glyph-cache] INPUT|- OUTPUT.png
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "LogReader.h"
#include "ReplayInput.h"
#include "core/Globals.h"
#include "core/HostLink.h"
#include "core/IniKeys.h"
#include "platform/CodePage.h"
#include "platform/qt/IconvCodePage.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtGlyphCache.h"
#include "protocol/DIVuze.h"
#include "screen/EScreen.h"
#include "screen/EScreenPainter.h"

namespace {

// The host end: the engine's replies go nowhere.
class SilentLink : public HostLink {
public:
    bool isConnected() const override { return true; }
    int sendData(const uint8_t*, int count) override { return count; }
    int sendBreak(bool) override { return 2; }
    std::string lastErrorText() const override { return ""; }
};

struct Options {
    bool log = false;
    bool glyphCache = true;
    int blockSize = 2048;
    std::string ini;  // empty: the operator's Korvid.ini
    std::string input;
    std::string output;
};

void usage() {
    std::fprintf(stderr,
                 "usage: vxshot [options] INPUT OUTPUT.png\n"
                 "  INPUT           host bytes as received (- reads standard input)\n"
                 "  OUTPUT.png      the picture of the displayed page\n"
                 "  --log           INPUT is a VX32.log trace: replay its received-data dumps\n"
                 "  --ini FILE      take font and brightness from FILE (default: Korvid.ini\n"
                 "                  of the base folder)\n"
                 "  --block N       block size for host bytes (default 2048)\n"
                 "  --no-glyph-cache  draw each character as text, not from the window's glyph cache\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--log") {
            o.log = true;
        } else if (a == "--no-glyph-cache") {
            o.glyphCache = false;
        } else if (a == "--ini" || a == "--block") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vxshot: %s needs a value\n", a.c_str());
                return false;
            }
            const std::string v = argv[++i];
            if (a == "--ini") {
                o.ini = v;
            } else {
                o.blockSize = std::atoi(v.c_str());
                if (o.blockSize < 1) {
                    std::fprintf(stderr, "vxshot: --block must be at least 1\n");
                    return false;
                }
            }
        } else if (a == "-h" || a == "--help") {
            return false;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            std::fprintf(stderr, "vxshot: unknown option %s\n", a.c_str());
            return false;
        } else if (o.input.empty()) {
            o.input = a;
        } else if (o.output.empty()) {
            o.output = a;
        } else {
            std::fprintf(stderr, "vxshot: one input and one output file\n");
            return false;
        }
    }
    if (o.output.empty()) {
        std::fprintf(stderr, "vxshot: an input and an output file are needed\n");
        return false;
    }
    return true;
}

// The screen font of a Korvid.ini, read as the program reads it.
CanvasFont screenFont(const IniFile& ini) {
    CanvasFont font;
    font.color = static_cast<uint32_t>(ini.read(inikey::fontcolor));
    font.face = ini.read(inikey::font);
    font.pointSize = ini.read(inikey::fontsize);
    font.bold = ini.read(inikey::fontbold);
    font.charset = ini.read(inikey::fontcharset);
    return font;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    std::string data;
    if (!readInput(o.input, data)) {
        std::fprintf(stderr, "vxshot: cannot read %s\n", o.input.c_str());
        return 1;
    }

    ScratchFolder scratch("vxshot");
    TGlobals globals;
    // The screen reads its brightness from the configuration file; a file
    // that does not exist gives the defaults.
    globals.iniPath = o.ini.empty() ? korvidIniPath() : o.ini;
    // The operator's own file reads the machine-wide defaults under it, as in Korvid.
    if (o.ini.empty()) IniFile::setDefaults(globals.iniPath, inikey::withLists(korvidDefaultsFiles()));
    const IniFile ini(globals.iniPath);
    IconvCodePage codePage;
    globals.codePage = &codePage;
    globals.oemCodePage = codePage.oemCodePage();
    const CanvasFont font = screenFont(ini);
    globals.terminalFont = font;
    globals.screenCodePage = codePageOfCharset(font.charset, codePage.ansiCodePage());
    // The cell is the "W" extent of the font, as in the window.
    const QFontMetrics metrics(QtCanvas::qfontFor(font));
    const int w = metrics.horizontalAdvance(QLatin1Char('W'));
    globals.cellWidth = w > 0 ? w : 8;
    globals.cellHeight = metrics.height() > 0 ? metrics.height() : 16;

    SilentLink link;
    globals.connection = &link;
    TDIVuze engine(TDIVuzePorts{}, globals, TAuxFiles{scratch.path, scratch.path + "/Auxport.log"});
    engine.setConnection(&link);
    auto play = [&engine](const std::string& block) {
        engine.dataAvailable(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size()));
    };
    if (o.log) {
        ReceivedBlocks source(readReceivedDumps(data));
        std::string block;
        int blocks = 0;
        while (source.next(engine.commandBuffer(), block)) {
            play(block);
            ++blocks;
        }
        if (blocks == 0) std::fprintf(stderr, "vxshot: no received data found in the trace\n");
    } else {
        for (size_t pos = 0; pos < data.size(); pos += static_cast<size_t>(o.blockSize))
            play(data.substr(pos, static_cast<size_t>(o.blockSize)));
    }

    // The displayed page, drawn as the window draws it.
    TEScreen& screen = engine.escreen();
    const int width = screen.getColumns() * globals.cellWidth;
    const int height = screen.getRows() * globals.cellHeight;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    TScreenCanvasPainter painter;
    screen.setPainter(&painter);
    QtGlyphCache glyphs;
    {
        QPainter qpainter(&image);
        QtCanvas canvas(&qpainter, &codePage, o.glyphCache ? &glyphs : nullptr);
        canvas.setFont(font);
        TPaintMessage message;
        message.canvas = &canvas;
        message.right = width;
        message.bottom = height;
        engine.paint(message);
    }
    screen.setPainter(nullptr);
    if (!image.save(QString::fromLocal8Bit(o.output.c_str()), "PNG")) {
        std::fprintf(stderr, "vxshot: cannot write %s\n", o.output.c_str());
        return 1;
    }
    return 0;
}
