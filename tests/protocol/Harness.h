// A VX+ engine with recording stand-ins for the connection, the main window
// and the shell, plus helpers to build host byte streams and to dump the
// whole screen state for comparisons.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>

#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "fakes/FakeShell.h"
#include "protocol/DIVuze.h"
#include "protocol/Recorders.h"
#include "screen/EScreen.h"
#include "screen/PageDump.h"

// Host bytes from numbers and texts: B{0xFC, '!', 5, 10} + "text" + B{0}.
struct B {
    std::string s;
    B(std::initializer_list<int> bytes) {
        for (int b : bytes) s.push_back(static_cast<char>(b));
    }
    B(std::string_view text) : s(text) {}
    B(const std::string& text) : s(text) {}
    B(const char* text) : s(text) {}
    operator std::string() const { return s; }
};
inline B operator+(B a, const B& b) {
    a.s += b.s;
    return a;
}

inline B operator+(const std::string& a, const B& b) { return B(a + b.s); }

inline std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
inline std::string hex(const B& bytes) { return hex(std::string_view(bytes.s)); }
inline std::string hex(const std::string& bytes) { return hex(std::string_view(bytes)); }

// Every page dumped (characters, tags, graphics, half intensity) and the
// model's state line: two screens with equal dumps are equal.
inline std::string stateDump(const TEScreen& s) {
    std::string out;
    for (int p = 0; p < s.getPages(); ++p) out += dumpPage(s, p);
    return out + dumpState(s) + "\n";
}

// The aux engine's folder for the harnesses of a test program (an empty
// print folder, the aux log), removed at exit, so that the operator's own
// configuration plays no part.
struct HarnessFolder {
    HarnessFolder() {
        std::random_device rd;
        path = (std::filesystem::temp_directory_path() / ("korvid_harness_" + std::to_string(rd()))).string();
        std::filesystem::create_directories(path + "/print");
    }
    ~HarnessFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};
inline HarnessFolder& harnessFolder() {
    static HarnessFolder folder;
    return folder;
}
inline TAuxFiles harnessAuxFiles() {
    const HarnessFolder& folder = harnessFolder();
    return TAuxFiles{folder.path, folder.path + "/Auxport.log"};
}
// The harnesses' Korvid.ini: [exeprog] policy=allow and nothing else, so
// that exeprog starts what the host names (on the fake shell) and every
// other key reads its default. Tests of the policy use files of their own.
inline std::string harnessIni() {
    static const std::string path = [] {
        const std::string p = harnessFolder().path + "/Korvid.ini";
        std::ofstream(p, std::ios::binary) << "[exeprog]\npolicy=allow\n";
        return p;
    }();
    return path;
}

class Harness {
public:
    Harness() { attach(); }
    // An aux engine on a folder of the test's own.
    explicit Harness(TAuxFiles auxFiles) : engine{window.ports(), globals, std::move(auxFiles)} { attach(); }

    void attach() {
        globals.iniPath = harnessIni();
        globals.connection = &link;
        engine.setConnection(&link);
        engine.setShell(&shell);
        engine.beep = [this] { ++beeps; };
    }

    void feed(const std::string& bytes) {
        engine.dataAvailable(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    // What the engine sent since the last call.
    std::string sent() {
        std::string out(link.sent.begin(), link.sent.end());
        link.sent.clear();
        return out;
    }
    TEScreen& screen() { return engine.escreen(); }
    // The characters of a row of the current page.
    std::string row(int r, int page = -1) {
        TEScreen& s = screen();
        if (page < 0) page = s.getCurrentPage();
        return std::string(reinterpret_cast<const char*>(s.rowChars(page, r)),
                           static_cast<size_t>(s.getColumns()));
    }
    // The row without its trailing blanks.
    std::string text(int r, int page = -1) {
        std::string t = row(r, page);
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    }
    std::pair<int, int> cursor() { return {screen().getCursorRow(), screen().getCursorColumn()}; }

    EngineWindow window;
    RecordingLink link;
    FakeShell shell;
    TGlobals globals{&window, &window};
    TDIVuze engine{window.ports(), globals, harnessAuxFiles()};
    int beeps = 0;
};
