// Protocol cases as data. Every file ending in .case in the cases folder
// (tests/protocol/cases/, found when the test program starts, so a new file
// needs no build change) holds one or more cases. Each case runs three ways:
// every input fed whole, every input cut in two at each position, and every
// input fed byte by byte; all three must give what the case expects. A
// failure names the file, the case, the way and the cut, and shows the dump
// as a diff ("-" expected, "+" got).
//
//   # a comment line; a comment may also follow blanks on a keyword line
//   case cursor report
//   in    FC 21 03 04               # setcurspos row 3, column 4
//   in    FC 22                     # retncurspos
//   sent  FC 00 03 04 14
//   page 0 25x80
//   00|Hello \\ \xb3
//   tags
//   00: 0=1E
//   state cursor 2,3 windows -1
//   panel 1 2,3
//
// A case is a list of steps. A step is one or more "in" lines, whose bytes
// joined make one input, then the checks of what that input did:
//   sent      the bytes sent to the host; a step without "sent" sends nothing
//   posted    the window messages posted, by name (CAPSON CAPSOFF
//             INSTANCELIMIT SCREENSIZE RECONNECT); without "posted", none
//   message   one line per message shown, "I:text" or "E:text"; without
//             "message", none
//   page N RxC  and the lines after it, up to a blank line or a keyword:
//             the page's dump exactly as dumpPage writes it
//   state     "name value" pairs, compared for the names given: those of
//             dumpState, and mode (LMR or ITC), sql (0 or 1), macros (how
//             many), macrostate (idle, defining, executing), macroaddress
//             (name or number), leadin (the reply lead-in in hex),
//             keyinlength, globalsize (RxC) and globalcursor (row,column)
//             of the engine and the globals, beeps (how many so far), field
//             (row,column,length of the smart keyin field) and keyinactive
//             (0 or 1)
//   panel N   the rest of the line is the text of status bar panel N
//
// Bytes ("in", "sent") are tokens between blanks: two hex digits are one
// byte; "text" in double quotes is its characters, with \xNN for any byte,
// \\ and \"; a token followed by *N stands N times ("-"*5, 20*70).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "keyin/Keyin.h"
#include "macros/Macros.h"
#include "screen/PageDump.h"

#ifndef KORVID_CASES_DIR
#error "KORVID_CASES_DIR names the folder of the case files"
#endif

namespace {

struct PageCheck {
    int page = 0;
    std::string dump;  // as dumpPage writes it, lines ending in "\n"
};

struct Step {
    int line = 0;       // of its first "in"
    std::string input;  // the bytes fed
    std::string sent;
    std::vector<std::string> posted;
    std::vector<std::string> messages;
    std::vector<PageCheck> pages;
    std::vector<std::pair<std::string, std::string>> state;
    std::map<int, std::string> panels;
};

struct Case {
    std::string file;  // the file's name in the cases folder
    std::string name;
    int line = 0;
    std::string error;  // a fault of the file, reported by the case's test
    std::vector<Step> steps;
};

enum class Way { Whole, Split, Bytes };

const char* wayName(Way way) {
    switch (way) {
    case Way::Whole: return "whole";
    case Way::Split: return "split";
    case Way::Bytes: return "bytes";
    }
    return "?";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of an "in" or "sent" line; an empty error when it reads.
std::string parseBytes(const std::string& text, std::string& error) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        if (text[i] == '#') break;
        std::string token;
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    token += c;
                    continue;
                }
                if (i < text.size() && (text[i] == '\\' || text[i] == '"')) {
                    token += text[i++];
                } else if (i + 2 < text.size() && text[i] == 'x' && hexDigit(text[i + 1]) >= 0 &&
                           hexDigit(text[i + 2]) >= 0) {
                    token += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
                    i += 3;
                } else {
                    error = "bad escape in a quoted text";
                    return out;
                }
            }
            if (!closed) {
                error = "a quoted text is not closed";
                return out;
            }
        } else {
            if (i + 1 >= text.size() || hexDigit(text[i]) < 0 || hexDigit(text[i + 1]) < 0 ||
                (i + 2 < text.size() && text[i + 2] != ' ' && text[i + 2] != '\t' && text[i + 2] != '*')) {
                error = "a byte is two hex digits: " + text.substr(i);
                return out;
            }
            token += static_cast<char>(hexDigit(text[i]) * 16 + hexDigit(text[i + 1]));
            i += 2;
        }
        int times = 1;
        if (i < text.size() && text[i] == '*') {
            ++i;
            const size_t start = i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
            if (i == start) {
                error = "a count follows *";
                return out;
            }
            times = std::stoi(text.substr(start, i - start));
        }
        for (int n = 0; n < times; ++n) out += token;
    }
    return out;
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A keyword line's word and the rest of the line; false when the line does
// not start with a keyword.
bool splitKeyword(const std::string& line, std::string& word, std::string& rest) {
    static const char* const keywords[] = {"case",    "in",   "sent",  "posted",
                                           "message", "page", "state", "panel"};
    const size_t end = line.find_first_of(" \t");
    word = line.substr(0, end);
    rest = end == std::string::npos ? "" : line.substr(end + 1);
    return std::find_if(std::begin(keywords), std::end(keywords), [&](const char* k) { return word == k; }) !=
           std::end(keywords);
}

std::string withoutComment(const std::string& rest) {
    // "#" after a blank starts a comment, outside quotes.
    bool quoted = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '"' && (i == 0 || rest[i - 1] != '\\')) quoted = !quoted;
        if (!quoted && rest[i] == '#' && (i == 0 || rest[i - 1] == ' ' || rest[i - 1] == '\t'))
            return trimmed(rest.substr(0, i));
    }
    return trimmed(rest);
}

std::vector<Case> readCaseFile(const std::filesystem::path& path) {
    std::vector<Case> cases;
    const std::string file = path.filename().string();
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    auto fail = [&](int line, const std::string& what) {
        if (cases.empty()) cases.push_back({file, "file", line, "", {}});
        if (cases.back().error.empty()) cases.back().error = file + ":" + std::to_string(line) + ": " + what;
    };
    bool checking = false;  // the current step has had a check: the next "in" starts a step
    for (size_t n = 0; n < lines.size(); ++n) {
        const int lineNo = static_cast<int>(n) + 1;
        const std::string line = lines[n];
        const std::string bare = trimmed(line);
        if (bare.empty() || bare[0] == '#') continue;
        std::string word, rest;
        if (!splitKeyword(bare, word, rest)) {
            fail(lineNo, "not a keyword: " + bare);
            continue;
        }
        if (word == "case") {
            cases.push_back({file, withoutComment(rest), lineNo, "", {}});
            checking = false;
            continue;
        }
        if (cases.empty()) {
            fail(lineNo, "\"" + word + "\" before the first case");
            continue;
        }
        Case& c = cases.back();
        if (word == "in") {
            if (c.steps.empty() || checking) {
                c.steps.push_back({});
                c.steps.back().line = lineNo;
                checking = false;
            }
            std::string error;
            c.steps.back().input += parseBytes(rest, error);
            if (!error.empty()) fail(lineNo, error);
            continue;
        }
        if (c.steps.empty()) {
            fail(lineNo, "\"" + word + "\" before the first \"in\"");
            continue;
        }
        Step& step = c.steps.back();
        checking = true;
        if (word == "sent") {
            std::string error;
            step.sent += parseBytes(rest, error);
            if (!error.empty()) fail(lineNo, error);
        } else if (word == "posted") {
            std::istringstream names(withoutComment(rest));
            for (std::string name; names >> name;) step.posted.push_back(name);
        } else if (word == "message") {
            step.messages.push_back(trimmed(rest));
        } else if (word == "panel") {
            std::istringstream fields(rest);
            int panel = -1;
            if (!(fields >> panel) || panel < 0) fail(lineNo, "a panel number follows \"panel\"");
            std::string text;
            std::getline(fields, text);
            if (!text.empty() && text[0] == ' ') text.erase(0, 1);
            step.panels[panel] = text;
        } else if (word == "state") {
            std::istringstream pairs(withoutComment(rest));
            std::string name, value;
            while (pairs >> name) {
                if (!(pairs >> value)) fail(lineNo, "state " + name + " has no value");
                step.state.emplace_back(name, value);
            }
        } else if (word == "page") {
            PageCheck check;
            check.page = std::atoi(rest.c_str());
            check.dump = "page " + withoutComment(rest) + "\n";
            while (n + 1 < lines.size()) {
                const std::string next = lines[n + 1];
                std::string w, r;
                if (trimmed(next).empty() || splitKeyword(trimmed(next), w, r) || next[0] == '#') break;
                check.dump += next + "\n";
                ++n;
            }
            step.pages.push_back(check);
        }
    }
    return cases;
}

struct Param {
    Case c;
    Way way = Way::Whole;
};

// gtest names a failing parameter with this.
void PrintTo(const Param& p, std::ostream* os) {
    *os << p.c.file << " case \"" << p.c.name << "\" " << wayName(p.way);
}

std::vector<Param> allCases() {
    std::vector<Param> out;
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(KORVID_CASES_DIR, ignored))
        if (entry.path().extension() == ".case") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        for (const Case& c : readCaseFile(file))
            for (Way way : {Way::Whole, Way::Split, Way::Bytes}) out.push_back({c, way});
    return out;
}

std::string testName(const ::testing::TestParamInfo<Param>& info) {
    std::string name = info.param.c.file.substr(0, info.param.c.file.rfind('.')) + "_" + info.param.c.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name + "_" + wayName(info.param.way) + "_" + std::to_string(info.index);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A line diff of two dumps: "-" expected only, "+" got only, " " both.
std::string diff(const std::string& expected, const std::string& got) {
    const std::vector<std::string> a = linesOf(expected), b = linesOf(got);
    std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                        : std::max(common[i + 1][j], common[i][j + 1]);
    std::string out;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            out += "  " + a[i++] + "\n";
            ++j;
        } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
            out += "- " + a[i++] + "\n";
        } else {
            out += "+ " + b[j++] + "\n";
        }
    }
    return out;
}

const char* messageName(WindowMessages::Message m) {
    switch (m) {
    case WindowMessages::WM_CAPSON: return "CAPSON";
    case WindowMessages::WM_CAPSOFF: return "CAPSOFF";
    case WindowMessages::WM_INSTANCELIMIT: return "INSTANCELIMIT";
    case WindowMessages::WM_SCREENSIZE: return "SCREENSIZE";
    case WindowMessages::WM_RECONNECT: return "RECONNECT";
    }
    return "?";
}

// The engine's and the globals' values a "state" line may name, after the
// screen model's own.
std::map<std::string, std::string> stateOf(Harness& h) {
    std::map<std::string, std::string> values;
    std::istringstream pairs(dumpState(h.screen()));
    for (std::string name, value; pairs >> name >> value;) values[name] = value;
    static const char* const macroStates[] = {"idle", "defining", "executing"};
    values["mode"] = h.engine.mode() == TDIVuze::LMR ? "LMR" : "ITC";
    values["sql"] = std::to_string(h.engine.sqlMode());
    values["macros"] = std::to_string(h.engine.macros().count());
    values["macrostate"] = macroStates[h.engine.macros().state() % 3];
    values["macroaddress"] = h.engine.macros().addressedByNumber() ? "number" : "name";
    char lead[8];
    std::snprintf(lead, sizeof lead, "%02X", h.globals.replyLeadIn);
    values["leadin"] = lead;
    values["keyinlength"] = std::to_string(h.globals.keyinFieldLength);
    values["globalcursor"] = std::to_string(h.globals.cursorRow) + "," +
                             std::to_string(h.globals.cursorColumn);
    values["beeps"] = std::to_string(h.beeps);
    const TKeyin& keyin = h.engine.keyin();
    values["field"] = std::to_string(keyin.fieldRow()) + "," + std::to_string(keyin.fieldColumn()) + "," +
                      std::to_string(keyin.fieldLength());
    values["keyinactive"] = h.engine.keyinActive() ? "1" : "0";
    values["globalsize"] = std::to_string(h.globals.rows) + "x" + std::to_string(h.globals.columns);
    return values;
}

// Feeds the step's input the way asked (cut at `cut` when splitting).
void feedStep(Harness& h, const std::string& input, Way way, size_t cut) {
    switch (way) {
    case Way::Whole: h.feed(input); break;
    case Way::Split:
        h.feed(input.substr(0, cut));
        h.feed(input.substr(cut));
        break;
    case Way::Bytes:
        for (char b : input) h.feed(std::string(1, b));
        break;
    }
}

// Runs the case once, cutting step `splitStep` at `cut` when splitting;
// every check fails with `where` in its message.
void runCase(const Case& c, Way way, size_t splitStep, size_t cut) {
    Harness h;
    size_t postedSeen = 0, messagesSeen = 0;
    for (size_t s = 0; s < c.steps.size(); ++s) {
        const Step& step = c.steps[s];
        const Way stepWay = way == Way::Split && s != splitStep ? Way::Whole : way;
        feedStep(h, step.input, stepWay, cut);
        std::string where = c.file + ":" + std::to_string(step.line) + " case \"" + c.name + "\" fed " +
                            wayName(way);
        if (way == Way::Split)
            where += " (step at line " + std::to_string(c.steps[splitStep].line) + " cut at byte " +
                     std::to_string(cut) + ")";
        SCOPED_TRACE(where);

        EXPECT_EQ(hex(h.sent()), hex(step.sent)) << "bytes sent to the host";

        std::vector<std::string> posted;
        for (size_t i = postedSeen; i < h.window.posted.size(); ++i)
            posted.push_back(messageName(h.window.posted[i]));
        postedSeen = h.window.posted.size();
        EXPECT_EQ(posted, step.posted) << "window messages posted";

        const std::vector<std::string> messages(h.window.messages.begin() + static_cast<long>(messagesSeen),
                                                h.window.messages.end());
        messagesSeen = h.window.messages.size();
        EXPECT_EQ(messages, step.messages) << "messages shown";

        for (const PageCheck& page : step.pages) {
            const std::string got = dumpPage(h.screen(), page.page);
            EXPECT_EQ(got, page.dump) << "page " << page.page << ", diff:\n" << diff(page.dump, got);
        }

        if (!step.state.empty()) {
            const std::map<std::string, std::string> values = stateOf(h);
            for (const auto& [name, expected] : step.state) {
                const auto it = values.find(name);
                if (it == values.end()) {
                    ADD_FAILURE() << "no state value named " << name;
                    continue;
                }
                EXPECT_EQ(it->second, expected) << "state " << name;
            }
        }

        for (const auto& [panel, text] : step.panels)
            EXPECT_EQ(h.window.panels[panel], text) << "panel " << panel;

        if (::testing::Test::HasFailure()) return;  // one failing run is enough to show
    }
}

// Runs the case fed one way; split, once per step and position.
void runFed(const Case& c, Way way) {
    if (way != Way::Split) {
        runCase(c, way, 0, 0);
        return;
    }
    for (size_t s = 0; s < c.steps.size(); ++s) {
        for (size_t cut = 1; cut < c.steps[s].input.size(); ++cut) {
            runCase(c, way, s, cut);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

class CaseFile : public ::testing::TestWithParam<Param> {};

TEST_P(CaseFile, GivesWhatItExpects) {
    const Case& c = GetParam().c;
    ASSERT_EQ(c.error, "");
    ASSERT_FALSE(c.steps.empty()) << c.file << " case \"" << c.name << "\" has no input";
    runFed(c, GetParam().way);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseFile, ::testing::ValuesIn(allCases()), testName);

std::vector<Case> casesOf(const std::string& name, const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
    std::ofstream(path, std::ios::binary) << text;
    std::vector<Case> cases = readCaseFile(path);
    std::filesystem::remove(path);
    return cases;
}

}  // namespace

// The folder holds cases: a runner that finds no file tests nothing.
TEST(CaseFiles, TheFolderHoldsCases) { EXPECT_GT(allCases().size(), 3u); }

// A case whose expected page is wrong fails fed every way, and the failure
// names the file, the line, the case and the way, and shows the diff.
TEST(CaseFiles, AWrongPageFailsEveryWay) {
    const std::vector<Case> cases = casesOf("wrong_page.case",
                                            "case wrong\nin \"ab\" 0D 0A \"cd\"\n"
                                            "page 0 25x80\n00|ab\n01|cx\n");
    ASSERT_EQ(cases.size(), 1u);
    ASSERT_EQ(cases[0].error, "");
    for (Way way : {Way::Whole, Way::Split, Way::Bytes}) {
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            runFed(cases[0], way);
        }
        ASSERT_GT(failures.size(), 0) << wayName(way);
        const std::string message = failures.GetTestPartResult(0).message();
        EXPECT_NE(message.find("wrong_page.case:2 case \"wrong\" fed " + std::string(wayName(way))),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("- 01|cx\n+ 01|cd\n"), std::string::npos) << message;
    }
}

// A fault in a case file fails its case with the file and the line.
TEST(CaseFiles, AFaultInAFileNamesItsLine) {
    struct Fault {
        const char* text;
        const char* error;
    };
    const Fault faults[] = {
        {"case x\nin FC 2\n", "bad.case:2: a byte is two hex digits: 2"},
        {"case x\nin \"ab\n", "bad.case:2: a quoted text is not closed"},
        {"case x\nin \"\\q\"\n", "bad.case:2: bad escape in a quoted text"},
        {"case x\nin FC*\n", "bad.case:2: a count follows *"},
        {"case x\nin FC\nsnet 00\n", "bad.case:3: not a keyword: snet 00"},
        {"in FC\n", "bad.case:1: \"in\" before the first case"},
        {"case x\nsent 00\n", "bad.case:2: \"sent\" before the first \"in\""},
        {"case x\nin FC\nstate cursor\n", "bad.case:3: state cursor has no value"},
        {"case x\nin FC\npanel x\n", "bad.case:3: a panel number follows \"panel\""},
    };
    for (const Fault& f : faults) {
        const std::vector<Case> cases = casesOf("bad.case", f.text);
        ASSERT_EQ(cases.size(), 1u) << f.text;
        EXPECT_EQ(cases[0].error, f.error) << f.text;
    }
}
