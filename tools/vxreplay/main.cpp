// vxreplay: reproduces what a captured host stream does to the screen.
// Reads a file of host bytes (or, with --log, the received-data dumps of a
// VX32.log trace), feeds it through the VX+ engine (or, with --vt100, the
// VT100 engine) with no window, and prints the page the operator would
// see and the bytes the engine sent back to the host. With --bench it
// prints the engine's speed instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LogReader.h"
#include "ReplayInput.h"
#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "core/HostLink.h"
#include "protocol/DIVuze.h"
#include "protocol/VT100.h"
#include "screen/EScreen.h"
#include "screen/PageDump.h"
#include "screen/VT100Screen.h"

namespace {

// The host end of the replay: keeps every byte the engine sends.
class CaptureLink : public HostLink {
public:
    // The engine always sees the link as up, so none of its replies are held back for want of a
    // connection.
    bool isConnected() const override { return true; }
    // Replies are kept in sent only while keep is set. The count in total grows on every call
    // either way, and the full count is reported as written.
    int sendData(const uint8_t* bytes, int count) override {
        if (keep) sent.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
        total += static_cast<size_t>(count);
        return count;
    }
    int sendBreak(bool) override { return 2; }
    std::string lastErrorText() const override { return ""; }

    // main clears this before the benchmark, so repeated rounds do not pile their replies into
    // sent.
    bool keep = true;
    std::string sent;
    size_t total = 0;
};

struct Options {
    bool log = false;
    bool vt100 = false;
    bool bench = false;
    bool allPages = false;
    // Raw input is cut into pieces of this size. With --log it is ignored, since the blocks come
    // from the trace's dumps.
    int blockSize = 2048;
    double benchSeconds = 2.0;
    std::string traceFile;
    // Applied only when --trace names a file.
    int traceLevel = 2;
    std::string input;
};

void usage() {
    std::fprintf(stderr,
                 "usage: vxreplay [options] FILE\n"
                 "  FILE            host bytes as received (- reads standard input)\n"
                 "  --log           FILE is a VX32.log trace: replay its received-data dumps\n"
                 "  --vt100         use the VT100 engine instead of the VX+ engine\n"
                 "  --block N       block size for host bytes (default 2048)\n"
                 "  --all-pages     print all four pages, not only the displayed one\n"
                 "  --trace FILE    write the engine's trace to FILE\n"
                 "  --level N       trace level 0..10 (default 2)\n"
                 "  --bench [SECS]  feed the stream repeatedly for SECS seconds (default 2)\n"
                 "                  and print bytes and screens per second\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps i past the value so the loop does not take the value for the input file. Returns
        // null when the option is the last argument.
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vxreplay: %s needs a value\n", what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--log")
            o.log = true;
        else if (a == "--vt100")
            o.vt100 = true;
        else if (a == "--all-pages")
            o.allPages = true;
        else if (a == "--bench") {
            o.bench = true;
            // The seconds value is optional. The next argument is taken only when atof reads a
            // positive number from it, so "--bench 5 in.bin" measures for 5 s while "--bench
            // in.bin" keeps in.bin as the input and measures for 2 s.
            if (i + 1 < argc && std::atof(argv[i + 1]) > 0) o.benchSeconds = std::atof(argv[++i]);
        } else if (a == "--block") {
            const char* v = next("--block");
            if (!v) return false;
            o.blockSize = std::atoi(v);
            if (o.blockSize < 1) {
                std::fprintf(stderr, "vxreplay: --block must be at least 1\n");
                return false;
            }
        } else if (a == "--trace") {
            const char* v = next("--trace");
            if (!v) return false;
            o.traceFile = v;
        } else if (a == "--level") {
            const char* v = next("--level");
            if (!v) return false;
            o.traceLevel = std::atoi(v);
        } else if (a == "-h" || a == "--help") {
            return false;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            std::fprintf(stderr, "vxreplay: unknown option %s\n", a.c_str());
            return false;
        } else if (o.input.empty()) {
            o.input = a;
        } else {
            std::fprintf(stderr, "vxreplay: only one input file\n");
            return false;
        }
    }
    if (o.input.empty()) {
        std::fprintf(stderr, "vxreplay: no input file\n");
        return false;
    }
    return true;
}

// Hex dump in the trace's form: 15 bytes a line, then the characters.
void printBytes(const std::string& bytes) {
    // Each line holds up to 15 bytes as "XX " triples (45 characters), padded to 46. This keeps
    // the bar in the same column on a short last line: 17 bytes give one full line and one line of
    // 2.
    for (size_t i = 0; i < bytes.size(); i += 15) {
        std::string hex, chars;
        for (size_t j = i; j < bytes.size() && j < i + 15; ++j) {
            char pair[4];
            const auto b = static_cast<unsigned char>(bytes[j]);
            std::snprintf(pair, sizeof pair, "%02X ", b);
            hex += pair;
            chars += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
        }
        std::printf("%-46s | %s\n", hex.c_str(), chars.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Exit status 2 means bad arguments, 1 means unreadable input.
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    std::string data;
    if (!readInput(o.input, data)) {
        std::fprintf(stderr, "vxreplay: cannot read %s\n", o.input.c_str());
        return 1;
    }

    TGlobals globals;
    CaptureLink link;
    globals.connection = &link;
    if (!o.traceFile.empty()) {
        globals.logger().Open(o.traceFile);
        globals.logger().traceOn(true);
        globals.logger().settraceLevel(o.traceLevel);
    }
    // A replay prints nothing and touches neither the operator's Korvid.ini
    // nor the print folder: the aux ports work in a scratch folder with no
    // ports configured, removed at the end.
    ScratchFolder scratch("vxreplay");
    std::unique_ptr<TCustomProtocol> engine;
    // Stays null for the VT100 engine. The output section tests it to choose between the VX+
    // screen report and the VT100 screen.
    TDIVuze* vx = nullptr;
    if (o.vt100) {
        engine = std::make_unique<TVT100>(globals);
    } else {
        // The VX+ engine gets default ports and aux files inside the scratch folder, which is
        // removed when scratch goes out of scope at the end of main.
        auto divuze = std::make_unique<TDIVuze>(TDIVuzePorts{}, globals,
                                                TAuxFiles{scratch.path, scratch.path + "/Auxport.log"});
        vx = divuze.get();
        engine = std::move(divuze);
    }
    engine->setConnection(&link);

    // The stream as blocks, collected once.
    std::vector<std::string> blocks;
    {
        // Each block is recorded as fed, so the benchmark replays exactly the same blocks without
        // reading the input again.
        auto play = [&](const std::string& block) {
            engine->dataAvailable(reinterpret_cast<const uint8_t*>(block.data()),
                                  static_cast<int>(block.size()));
            blocks.push_back(block);
        };
        if (o.log) {
            ReceivedBlocks source(readReceivedDumps(data));
            std::string block;
            while (source.next(engine->commandBuffer(), block)) play(block);
        } else {
            // Example: 5000 bytes with block 2048 give 2048, 2048 and 904; substr clips the last
            // piece.
            for (size_t pos = 0; pos < data.size(); pos += static_cast<size_t>(o.blockSize))
                play(data.substr(pos, static_cast<size_t>(o.blockSize)));
        }
        // Only a trace can yield nothing. An empty raw file produces no message.
        if (o.log && blocks.empty()) std::fprintf(stderr, "vxreplay: no received data found in the trace\n");
    }

    if (o.bench) {
        size_t streamBytes = 0;
        for (const auto& b : blocks) streamBytes += b.size();
        if (streamBytes == 0) {
            std::fprintf(stderr, "vxreplay: nothing to measure\n");
            return 1;
        }
        // Before the timed loop, replies stop being stored while total still counts them.
        link.keep = false;
        size_t rounds = 0;
        const auto start = std::chrono::steady_clock::now();
        double elapsed = 0;
        // The loop runs at least one round whatever --bench says. Time is checked only after whole
        // rounds, so elapsed can exceed the target by up to one round. The engine is not reset, so
        // each round starts from the screen the previous one left.
        do {
            for (const auto& b : blocks)
                engine->dataAvailable(reinterpret_cast<const uint8_t*>(b.data()), static_cast<int>(b.size()));
            ++rounds;
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (elapsed < o.benchSeconds);
        // Example: 10000 bytes over 300 rounds in 2.0 s gives 1500000 bytes per second, 1.50 MB/s
        // and 150.0 streams per second.
        const double bytes = static_cast<double>(streamBytes) * static_cast<double>(rounds);
        std::printf("%zu bytes x %zu rounds in %.3f s\n", streamBytes, rounds, elapsed);
        std::printf("%.0f bytes per second (%.2f MB/s), %.1f streams per second\n", bytes / elapsed,
                    bytes / elapsed / 1e6, static_cast<double>(rounds) / elapsed);
        // The benchmark ends here, so no page or reply dump follows it.
        return 0;
    }

    if (vx) {
        TEScreen& screen = vx->escreen();
        if (o.allPages) {
            for (int p = 0; p < screen.getPages(); ++p) std::printf("%s", dumpPage(screen, p).c_str());
        } else {
            std::printf("%s", dumpPage(screen, screen.getDisplayedPage()).c_str());
        }
        std::printf("cursor %d,%d mode %s\n", screen.getCursorRow(), screen.getCursorColumn(),
                    vx->mode() == TDIVuze::LMR ? "LMR" : "ITC");
    } else {
        // The VT100 engine is shown through its display screen, page 0.
        std::printf("%s", dumpPage(engine->displayScreen(), 0).c_str());
    }
    // These are the replies to the one replay pass only, since a benchmark run has already
    // returned.
    std::printf("sent %zu bytes\n", link.sent.size());
    printBytes(link.sent);
    // Bytes left in the command buffer mean the stream ended inside a command the engine is still
    // waiting to complete.
    if (engine->commandBuffer().remaining() > 0)
        std::printf("waiting: %d bytes of an incomplete command\n", engine->commandBuffer().remaining());
    return 0;
}
