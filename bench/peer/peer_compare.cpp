// peer_compare: the VX+ interpreter against libvterm on the same screens.
//
//   peer_compare check [ROWSxCOLUMNS]
//       feeds both streams and checks that both engines leave the text the
//       generator wrote; exit status 1 when they do not.
//   peer_compare count vx|vt [ROWSxCOLUMNS] [SCREENS] [--headless]
//       feeds one engine SCREENS screens (default 200) in 2,048-byte blocks
//       with callgrind's instrumentation on around the feeding only (run it
//       under valgrind --tool=callgrind --instr-atstart=no); prints the
//       screens and bytes fed.
//   peer_compare speed [ROWSxCOLUMNS] [SECONDS] [--headless]
//       feeds both engines by turns for about SECONDS (default 2) and
//       prints screens per second of each and their ratio.
//
// The VX+ engine runs as Korvid runs it: TDIVuze with a window surface
// (one that only merges what it is told to repaint, so the toolkit's cost
// is left out) and a connection that drops the replies; --headless leaves
// the window out, as vxreplay does. libvterm runs with its screen layer and
// no callbacks, in 8-bit (not UTF-8) mode.
#include <valgrind/callgrind.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../NullLink.h"
#include "Workload.h"
#include "core/Globals.h"
#include "core/HostLink.h"
#include "platform/WindowSurface.h"
#include "protocol/DIVuze.h"
#include "screen/EScreen.h"

namespace {

constexpr size_t kBlock = 2048;

// A window that keeps the union of what it is asked to repaint and where
// the caret is, as a window that paints once per frame would.
class MergingSurface : public WindowSurface {
public:
    MergingSurface(int rows, int columns) : client_{columns * 8, rows * 16} {}
    void invalidateRect(int left, int top, int right, int bottom) override {
        ++invalidations;
        dirtyLeft = std::min(dirtyLeft, left);
        dirtyTop = std::min(dirtyTop, top);
        dirtyRight = std::max(dirtyRight, right);
        dirtyBottom = std::max(dirtyBottom, bottom);
    }
    TClientSize clientSize() const override { return client_; }
    TCellSize textExtentW() const override { return {8, 16}; }
    void createCaret(int, int) override {}
    void destroyCaret() override {}
    void showCaret() override {}
    void hideCaret() override {}
    void setCaretPos(int x, int y) override {
        caretX = x;
        caretY = y;
    }

    long invalidations = 0;
    int dirtyLeft = 1 << 30, dirtyTop = 1 << 30, dirtyRight = 0, dirtyBottom = 0;
    int caretX = 0, caretY = 0;

private:
    TClientSize client_;
};

class VxEngine {
public:
    VxEngine(const PeerWorkload& w, bool headless)
        : surface_(w.rows, w.columns), engine_(TDIVuzePorts{}, globals_) {
        globals_.connection = &link_;
        engine_.setConnection(&link_);
        if (!headless) engine_.setOwnerWindow(&surface_);
        feed(w.vxSetup);
    }
    void feed(const std::string& stream) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
        for (size_t pos = 0; pos < stream.size(); pos += kBlock)
            engine_.dataAvailable(bytes + pos, static_cast<int>(std::min(kBlock, stream.size() - pos)));
    }
    std::string row(int r) {
        const TEScreen& s = engine_.escreen();
        return std::string(reinterpret_cast<const char*>(s.rowChars(s.getDisplayedPage(), r)),
                           static_cast<size_t>(s.getColumns()));
    }

private:
    NullLink link_;
    TGlobals globals_;
    MergingSurface surface_;
    TDIVuze engine_;
};

class VtEngine {
public:
    explicit VtEngine(const PeerWorkload& w) : rows_(w.rows), columns_(w.columns) {
        vt_ = vterm_new(w.rows, w.columns);
        vterm_set_utf8(vt_, 0);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~VtEngine() { vterm_free(vt_); }
    VtEngine(const VtEngine&) = delete;
    VtEngine& operator=(const VtEngine&) = delete;
    void feed(const std::string& stream) {
        for (size_t pos = 0; pos < stream.size(); pos += kBlock)
            vterm_input_write(vt_, stream.data() + pos, std::min(kBlock, stream.size() - pos));
    }
    std::string row(int r) {
        std::string text;
        for (int c = 0; c < columns_; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
            const uint32_t ch = cell.chars[0];
            text += ch == 0 ? ' ' : static_cast<char>(ch);
        }
        return text;
    }

private:
    int rows_, columns_;
    VTerm* vt_;
    VTermScreen* screen_;
};

bool parseSize(const char* text, int& rows, int& columns) {
    return std::sscanf(text, "%dx%d", &rows, &columns) == 2 && rows > 2 && columns > 1;
}

struct Args {
    int rows = 25, columns = 80;
    bool headless = false;
    std::vector<std::string> rest;
};

Args parseArgs(int argc, char** argv, int from) {
    Args a;
    for (int i = from; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            a.headless = true;
        else if (std::strchr(argv[i], 'x') && parseSize(argv[i], a.rows, a.columns))
            continue;
        else
            a.rest.emplace_back(argv[i]);
    }
    return a;
}

template <typename Engine>
int compareText(const char* name, Engine& engine, const PeerWorkload& w) {
    int bad = 0;
    for (int r = 0; r < w.rows; ++r) {
        const std::string got = engine.row(r);
        if (got != w.lastScreen[static_cast<size_t>(r)]) {
            if (bad++ < 3)
                std::fprintf(stderr, "%s row %d:\n  got  [%s]\n  want [%s]\n", name, r, got.c_str(),
                             w.lastScreen[static_cast<size_t>(r)].c_str());
        }
    }
    return bad;
}

int check(const Args& a) {
    const PeerWorkload w = makePeerWorkload(a.rows, a.columns, 20);
    VxEngine vx(w, a.headless);
    VtEngine vt(w);
    vx.feed(w.vx);
    vt.feed(w.vt);
    const int bad = compareText("VX+", vx, w) + compareText("libvterm", vt, w);
    std::printf("%dx%d: %s (VX+ %zu bytes, VT %zu bytes for %d screens)\n", a.rows, a.columns,
                bad == 0 ? "same text" : "TEXT DIFFERS", w.vx.size(), w.vt.size(), w.screens);
    return bad == 0 ? 0 : 1;
}

int count(const Args& a) {
    if (a.rest.empty() || (a.rest[0] != "vx" && a.rest[0] != "vt")) return 2;
    const int screens = a.rest.size() > 1 ? std::atoi(a.rest[1].c_str()) : 200;
    // Warm-up screens first, so that first-touch costs are not counted.
    const PeerWorkload warm = makePeerWorkload(a.rows, a.columns, 4, 7);
    const PeerWorkload w = makePeerWorkload(a.rows, a.columns, screens);
    size_t bytes = 0;
    if (a.rest[0] == "vx") {
        VxEngine engine(w, a.headless);
        engine.feed(warm.vx);
        CALLGRIND_START_INSTRUMENTATION;
        engine.feed(w.vx);
        CALLGRIND_STOP_INSTRUMENTATION;
        bytes = w.vx.size();
        if (compareText("VX+", engine, w) != 0) return 1;
    } else {
        VtEngine engine(w);
        engine.feed(warm.vt);
        CALLGRIND_START_INSTRUMENTATION;
        engine.feed(w.vt);
        CALLGRIND_STOP_INSTRUMENTATION;
        bytes = w.vt.size();
        if (compareText("libvterm", engine, w) != 0) return 1;
    }
    std::printf("screens %d bytes %zu\n", screens, bytes);
    return 0;
}

int speed(const Args& a) {
    const double seconds = a.rest.empty() ? 2.0 : std::atof(a.rest[0].c_str());
    const PeerWorkload w = makePeerWorkload(a.rows, a.columns, 50);
    VxEngine vx(w, a.headless);
    VtEngine vt(w);
    using Clock = std::chrono::steady_clock;
    double vxTime = 0, vtTime = 0;
    long rounds = 0;
    // By turns, so that both see the same state of the machine.
    while (vxTime + vtTime < seconds || rounds < 3) {
        auto t0 = Clock::now();
        vx.feed(w.vx);
        auto t1 = Clock::now();
        vt.feed(w.vt);
        auto t2 = Clock::now();
        vxTime += std::chrono::duration<double>(t1 - t0).count();
        vtTime += std::chrono::duration<double>(t2 - t1).count();
        ++rounds;
    }
    const double screens = static_cast<double>(rounds) * w.screens;
    const double vxRate = screens / vxTime, vtRate = screens / vtTime;
    std::printf("%dx%d screens/s: VX+ %.0f  libvterm %.0f  ratio %.2f\n", a.rows, a.columns, vxRate, vtRate,
                vxRate / vtRate);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const Args a = parseArgs(argc, argv, 2);
    int status = 2;
    if (mode == "check")
        status = check(a);
    else if (mode == "count")
        status = count(a);
    else if (mode == "speed")
        status = speed(a);
    if (status == 2)
        std::fprintf(stderr,
                     "usage: peer_compare check [RxC] | count vx|vt [RxC] [SCREENS] [--headless] |"
                     " speed [RxC] [SECONDS] [--headless]\n");
    return status;
}
