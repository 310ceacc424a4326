// fuzz_seeds: writes the seed corpus of every fuzz harness from realistic
// inputs: the vxhost demo's screens (menu and its macro, colour page, help
// window, screen read-back, the ITC trip, the smart keyin order form, the
// aux report), the end-to-end scripts' host data, the benchmark stream,
// traces the engine writes of them, the language file, and hand-written
// telnet negotiation, IPC requests, print jobs, keyin fields and INI files.
//
//   build/tests/fuzz/fuzz_seeds tests/fuzz/corpus
//
// Run again after the programs change what they send; the files are kept
// in the repository (each at most 8 KB, the fuzzers' input limit).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DemoSession.h"
#include "Script.h"
#include "TelnetServer.h"
#include "core/Globals.h"
#include "protocol/DIVuze.h"
#include "protocol/Recorders.h"

namespace fs = std::filesystem;
using vxhost::Bytes;

namespace {

constexpr size_t kMaxSeed = 8192;
fs::path root;
std::string sourceDir;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void seed(const std::string& harness, const std::string& name, const std::string& bytes) {
    fs::create_directories(root / harness);
    std::ofstream out(root / harness / name, std::ios::binary | std::ios::trunc);
    out << bytes.substr(0, kMaxSeed);
}

std::string b(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// The host data of a script: its send steps in order.
std::string scriptData(const fs::path& path, bool raw) {
    std::string out;
    const vxhost::Script script = vxhost::loadScript(path.string());
    for (const auto& step : script.steps) {
        if (step.kind == vxhost::ScriptStep::Kind::Send)
            out += raw ? vxhost::TelnetServer::escape(step.bytes) : step.bytes;
        else if (raw && step.kind == vxhost::ScriptStep::Kind::SendRaw)
            out += step.bytes;
    }
    return out;
}

// The host's side of a conversation between the demo and a real engine:
// what the demo sends is interpreted, the engine's replies go back to the
// demo, until the demo has nothing more to say.
struct Conversation {
    Conversation() : dir(fs::temp_directory_path() / "korvid_fuzz_seeds_demo") {
        fs::create_directories(dir / "print");
        globals.connection = &link;
        engine = std::make_unique<TDIVuze>(window.ports(), globals,
                                           TAuxFiles{dir.string(), (dir / "Auxport.log").string()});
        engine->setConnection(&link);
    }
    ~Conversation() {
        engine.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string say(Bytes bytes) {
        std::string stream;
        for (int turn = 0; turn < 50 && !bytes.empty(); ++turn) {
            stream += bytes;
            engine->dataAvailable(reinterpret_cast<const uint8_t*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
            const std::string replies(link.sent.begin(), link.sent.end());
            link.sent.clear();
            bytes = replies.empty() ? Bytes() : demo.receive(replies);
        }
        return stream;
    }
    fs::path dir;
    vxhost::DemoSession demo;
    EngineWindow window;
    RecordingLink link;
    TGlobals globals{&window, &window};
    std::unique_ptr<TDIVuze> engine;
};

// The demo's bytes: its first screen, then what each key brings after it.
std::vector<std::pair<std::string, std::string>> demoStreams() {
    std::vector<std::pair<std::string, std::string>> out;
    {
        Conversation c;
        out.emplace_back("demo_start", c.say(c.demo.start("DIVUZE")));
    }
    for (const char* key : {"1", "2", "4", "5", "6", "7", "3", "Q"}) {
        Conversation c;
        std::string stream = c.say(c.demo.start("DIVUZE"));
        stream += c.say(c.demo.receive(key));
        stream += c.say(c.demo.tick("12:00:00"));
        if (key[0] == '4') {
            // A second session of the same terminal: the menu from its macro.
            stream += c.say(c.demo.receive("4"));
        }
        out.emplace_back(std::string("demo_key") + key, stream);
    }
    return out;
}

// A trace the engine writes of a stream at a level, as vxreplay --log reads it.
std::string traceOf(const std::string& stream, int level, const fs::path& dir) {
    const fs::path log = dir / "VX32.log";
    {
        EngineWindow window;
        RecordingLink link;
        TGlobals globals(&window, &window);
        globals.connection = &link;
        globals.logger().Open(log.string());
        globals.logger().traceOn(true);
        globals.logger().settraceLevel(level);
        fs::create_directories(dir / "print");
        TDIVuze engine(window.ports(), globals, TAuxFiles{dir.string(), (dir / "Auxport.log").string()});
        engine.setConnection(&link);
        for (size_t at = 0; at < stream.size(); at += 200) {
            const std::string block = stream.substr(at, 200);
            engine.dataAvailable(reinterpret_cast<const uint8_t*>(block.data()),
                                 static_cast<int>(block.size()));
        }
    }
    return readFile(log);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds CORPUS_FOLDER\n";
        return 2;
    }
    root = argv[1];
    sourceDir = KORVID_SOURCE_DIR;
    const fs::path scripts = fs::path(sourceDir) / "tests/e2e/scripts";
    const fs::path scratch = fs::temp_directory_path() / "korvid_fuzz_seeds";
    fs::create_directories(scratch);

    // ---- VX+ interpreter: option byte 0 LMR, 1 ITC, 2 traced, 4 typing --------
    const auto demo = demoStreams();
    const char splits[] = {'\x00', '\x03', '\x06', '\x85'};
    int n = 0;
    for (const auto& [name, stream] : demo) {
        const char split = splits[n++ % 4];
        seed("vxplus", name, std::string(1, split) + (name == "demo_key6" ? "\x04" : "\x00") + stream);
    }
    for (const auto& entry : fs::directory_iterator(scripts)) {
        const std::string name = entry.path().stem().string();
        const bool itc = name.find("itc") != std::string::npos;
        seed("vxplus", "script_" + name,
             std::string(1, splits[n++ % 4]) + (itc ? "\x01" : "\x00") + scriptData(entry.path(), false));
    }
    const std::string bench = readFile(fs::path(sourceDir) / "bench/typical_screens.vx");
    for (size_t at = 0, part = 0; at < bench.size() && part < 4; at += kMaxSeed - 2, ++part)
        seed("vxplus", "bench_" + std::to_string(part),
             std::string("\x06\x00", 2) + bench.substr(at, kMaxSeed - 2));
    // Commands the scripts do not send: page images, repeats, keyin
    // commands, locale, exeprog, a macro replayed.
    seed("vxplus", "page_image",
         std::string("\x81\x00", 2) + b({0xFC, 0x21, 1, 1}) + "page image" + b({0xFC, 0x4F, 0}) +
             b({0xFC, 0x50, 1}) + std::string(80 * 2, 'x') + b({0xFC, 0x25}));
    seed("vxplus", "repeat_macro",
         std::string("\x02\x00", 2) + b({0xFC, 0x3E}) + "REP" + b({0}) + b({0xFC, 0x31, '*', 80}) +
             b({0xFC, 0x32, '|', 25}) + b({0xFC, 0x3F}) + b({0xFC, 0x3C}) + "REP" + b({0}) + b({0xFC, 0x3C}) +
             "REP" + b({0}));
    seed("vxplus", "keyin_fields",
         std::string("\x01\x04", 2) + b({0xFC, 0x44, 0, 0, 0x0F, 0xFF}) + b({0xFC, 0x4C, 3}) +
             b({0xFC, 0x41, 5, 10, 8, 0x02, 0x00, 0x20, 30}) + "XXXX" + b({0}) + "1234" +
             b({0xFC, 0x41, 6, 10, 6, 0x00, 0x10, 0x00, 0}) + "999.99" + b({0}) + b({0xFC, 0x52}) +
             b({0xFC, 0x54}) + b({0xFC, 0x5E, 5}) + b({0xFC, 0x5B, 1}));
    seed("vxplus", "control",
         std::string("\x07\x02", 2) + b({0xFC, 0x5D}) + "ORDER=42" + b({0}) + b({0xFC, 0x5C}) +
             b({0x1E, 0x06}) + "DE_DE" + b({0}) + b({0xFC, 0x4B}) + "notepad.exe" + b({0}) +
             b({0xFC, 0x57, 2}) + b({0xFC, 0x3C, 1}) + b({0xFC, 0x55}) + b({0xFC, 0x56}) + b({0x1E, 0x05}) +
             b({0xFC, 0x5F, 50, 132}));

    // ---- VT100: the same host data seen by the other engine ----------------------
    seed("vt100", "demo_start", std::string("\x06\x00", 2) + demo[0].second);
    seed("vt100", "text",
         std::string("\x00\x01", 2) + "login: \x1b[1moperator\x1b[0m\r\nPassword:\x07\r\n\tline\bX\r\n" +
             std::string(140, 'w') + "\r\n" + std::string(120, '\n'));

    // ---- telnet: negotiation as vxhost and a real telnetd send it, and data ------
    using namespace vxhost::telnet;
    const std::string negotiation = b({IAC, DO,   TTYPE, IAC, SB,   TTYPE, TTYPE_SEND, IAC, SE,
                                       IAC, WILL, ECHO,  IAC, WILL, SGA,   IAC,        DO,  25,
                                       IAC, DO,   23,    IAC, SB,   23,    IAC,        SE});
    seed("telnet", "negotiation",
         std::string("\x00\x00", 2) + negotiation + "Welcome\r\n" + b({IAC, IAC}) + "x" + b({IAC, 239}));
    seed("telnet", "busybox",
         std::string("\x83\x01", 2) +
             b({IAC, DO,   ECHO, IAC, DO,   31, IAC, WILL, ECHO,  IAC,        WILL, SGA,
                IAC, DONT, ECHO, IAC, WONT, 34, IAC, SB,   TTYPE, TTYPE_SEND, IAC,  SE}) +
             "\r\nlogin: ");
    seed("telnet", "long_subnegotiation",
         std::string("\x05\x04", 2) + b({IAC, SB, TTYPE}) + std::string(1500, 'S') + b({IAC, SE}) + "after");
    n = 0;
    for (const auto& entry : fs::directory_iterator(scripts))
        seed("telnet", "script_" + entry.path().stem().string(),
             std::string(1, splits[n++ % 4]) + "\x00" + negotiation + scriptData(entry.path(), true));

    // ---- VX32.log traces ------------------------------------------------------------
    for (int level : {0, 2, 5, 7})
        seed("vxlog", "trace_level" + std::to_string(level),
             traceOf(demo[1].second.substr(0, 1500), level, scratch));
    seed("vxlog", "sent_count_overflow",
         "Sent 2147483647 bytes\r\n41 42                                          | AB\r\n"
         "Received 3 bytes\r\n43 44 45                                       | CDE\r\n");

    // ---- language file ----------------------------------------------------------------
    const std::string enu = readFile(fs::path(sourceDir) / "app/Korvid.ENU");
    seed("strings", "Korvid_ENU", enu);
    seed("strings", "escapes",
         "# comment\r\n\r\n1=first\\r\\nsecond\\tthird\\\\\n2147483647=max\n-5=neg\n"
         "007=octal?\n12001=\xC4\xD6\xDC\n=empty\n99999999999=big\nx=y\n");

    // ---- INI files --------------------------------------------------------------------
    seed("ini", "korvid_ini",
         "[default]\r\nautoconnect=1\r\nreconnect=1\r\nipcbaseport=5555\r\nipcaddress=127.0.0.1\r\n"
         "instancelimit=2\r\n; a comment\r\n[hosts]\r\ncount=2\r\nhostname0=vxhost\r\nhostport0=2300\r\n"
         "hostname1=\"quoted host\"\r\nhostport1=0x17\r\n[Aux]\r\ncount=2\r\nName0=PRN\r\nName1=COM1\r\n"
         "[Protocol]\r\nLMRisDefaultProtocol=0\r\nlevel=$FFFFFFFF\r\n");
    seed("ini", "odd",
         "no section=1\n[A]\nkey = spaced value \n[a]\nKEY=second\n[B\nk=\"\"\nk2=\"x\n"
         "[C]]\n=v\nn=-2147483648\nm=2147483648\nh=0x\nh2=$-1\n");

    // ---- VXP_inicopy's old files --------------------------------------------------------
    seed("inicopy", "old_files",
         "[Winsock Channel 00]\r\nHost Name=gamma\r\n[Hosts]\r\nNumber of hosts=3\r\n[hosts]\r\n"
         "host01=alpha\r\nport01=2323\r\nhost02=nothing\r\nport02=1\r\nhost03=gamma\r\nport03=4000\r\n"
         "\xFF"
         "[instance limit]\r\nmax instance=4\r\n[Config]\r\nAuto Connect=1\r\n[Locale]\r\nLocale "
         "File=DE_DE\r\n"
         "[Lpt1]\r\nName=PRN\r\n[Com2]\r\nName=COM2\r\n[File0]\r\nName=report.txt\r\n");

    // ---- IPC requests: a split byte, name=value texts, then records ---------------------
    auto request = [](int command, std::initializer_list<int> numbers, const std::string& text) {
        std::string r(85, '\0');
        r[0] = static_cast<char>(command);
        size_t i = 1;
        for (int v : numbers) r[i++] = static_cast<char>(v);
        r.replace(5, text.size(), text);
        return r;
    };
    seed("ipc", "requests",
         std::string("\x06", 1) + "ORDER=42" + b({0}) + "USER=op" + b({0xFF}) + request(0, {}, "") +
             request(1, {0, 3, 4, 20}, "") + request(2, {}, "12^TAB34^ENTER") + request(3, {}, "ORDER") +
             request(4, {}, "") + request(5, {}, "") + request(6, {}, "") + request(7, {}, "") +
             request(8, {}, ""));
    seed("ipc", "short_requests", std::string("\x00", 1) + b({0xFF, 1, 0, 3, 2, 2, 'A', 3, 'X'}));

    // ---- aux print jobs: options, then (length, bytes) writes ---------------------------
    const std::string job =
        "1REPORT DATE 1\r LINE 2\r1PAGE TWO\x09\x03X\r0\x08*\x05 totals\r-T skipped\rIX\r1";
    seed("auxports", "report", std::string(1, '\x02') + static_cast<char>(job.size()) + job);
    // Options bits 3-4 choose the configuration, bit 5 a serial read after.
    seed("auxports", "report_preview", std::string(1, '\x0A') + static_cast<char>(job.size()) + job);
    seed("auxports", "report_to_text_file", std::string(1, '\x12') + static_cast<char>(job.size()) + job);
    seed("auxports", "report_to_pdf", std::string(1, '\x1A') + static_cast<char>(job.size()) + job);
    seed("auxports", "report_then_serial", std::string(1, '\x22') + static_cast<char>(job.size()) + job);
    seed("auxports", "split",
         std::string(1, '\x05') + static_cast<char>(10) + job.substr(0, 10) +
             static_cast<char>(job.size() - 10) + job.substr(10) + std::string(1, '\0'));

    // ---- keyin fields: attributes, position, lengths, seconds, options, fkeys, mask, keys --
    auto field = [](uint32_t attributes, int length, int maxLength, uint8_t options, const std::string& mask,
                    const std::string& keys) {
        std::string f;
        f += static_cast<char>(attributes & 0xFF);
        f += static_cast<char>((attributes >> 8) & 0xFF);
        f += static_cast<char>((attributes >> 16) & 0xFF);
        f += b({10, 5, length, maxLength, 30, options, 0xFF, 0x0F, 0, 0});
        return f + mask + b({0xFF}) + keys;
    };
    seed("keyin", "account", field(0x000004, 8, 0, 0, "AAAA-999", "abcd123" + b({0xFE, 0x0D, 0})));
    seed("keyin", "price",
         field(0x201000 | 0x004000, 9, 0, 0, "99,999.99",
               "1234.5" + b({0xFE, 0x25, 0, 0xFE, 0x2E, 0}) + "6" + b({0xFE, 0x0D, 0})));
    seed("keyin", "date", field(0x400800, 8, 0, 8, "99/99/99", "121326" + b({0xFD, 0xFE, 0x74, 1})));
    seed("keyin", "password",
         field(0x020002, 8, 0, 0, "XXXXXXXX",
               "secret" + b({0xFE, 0x08, 0, 0xFE, 0x2D, 0}) + "Zz" + b({0xFB, 0xFD, 0xFE, 0x1B, 0})));
    seed("keyin", "stretch",
         field(0x000200, 5, 40, 0x36, "",
               std::string(30, 'q') + b({0xFE, 0x24, 0, 0xFE, 0x23, 0, 0xFC}) + "\x82\xA0\x95" +
                   b({0xFE, 0x0D, 2})));
    seed("keyin", "repeat_mask", field(0x001000, 0, 0, 1, b({'<', 12, '9', '.', '<', 2, '9'}), "-42.5"));

    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}
