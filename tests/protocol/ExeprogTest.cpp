// Which programs a host may start: the [exeprog] policy and list, the
// question to the operator and what waits for the answer, the refusal's
// reply, status text and log line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Harness.h"
#include "core/IniFile.h"
#include "core/IniKeys.h"
#include "core/TempDir.h"
#include "protocol/ExeprogPolicy.h"

namespace {

constexpr int L = 0xFC;
using Answer = ProgramConsent::Answer;

std::string exeprog(const std::string& line) { return B{L, 0x4B} + line + B{0}; }

// A harness on a Korvid.ini of its own, tracing to a log of its own.
struct ExeprogHarness {
    explicit ExeprogHarness(const std::string& iniText = "") {
        if (!iniText.empty()) std::ofstream(ini, std::ios::binary) << iniText;
        h.globals.iniPath = ini;
        h.link.host = "hostile.example";
        h.window.texts[2004] = "Access denied, cannot start ";
        h.globals.logger().Open(log);
        h.globals.logger().traceOn(true);
        h.globals.logger().settraceLevel(2);
    }
    std::string logText() { return readFileBytes(log); }
    std::string iniText() { return readFileBytes(ini); }
    std::vector<std::string> started() {
        std::vector<std::string> out;
        for (const auto& c : h.shell.calls) out.push_back(c.program + "|" + c.arguments);
        return out;
    }

    TempDir dir;
    std::string ini = dir.file("Korvid.ini");
    std::string log = dir.file("VX32.log");
    Harness h;
};

}  // namespace

TEST(ExeprogPolicy, ArgumentPatterns) {
    const std::string longText(200, 'b');
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"", "", true},
        {"", "x", false},
        {"*", "", true},
        {"*", "anything at all", true},
        {"report.txt", "report.txt", true},
        {"report.txt", "report.txt; rm -rf /", false},
        {"*.txt", "a b.txt", true},
        {"*.txt", "a.txt.sh", false},
        {"?", "", false},
        {"a?c", "abc", true},
        {"a*b*c", "aXXbYYbZc", true},
        {"a*b*c", "aXXbYY", false},
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"\\?x", "?x", true},
        {"a\\\\b", "a\\b", true},
        {"**", "xy", true},
        {"*a", longText.c_str(), false},  // no match after trying every split
    };
    for (const Case& c : cases)
        EXPECT_EQ(TExeprogPolicy::globMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

TEST(ExeprogPolicy, EntriesNameTheProgramExactly) {
    struct Case {
        const char* entry;
        const char* program;
        const char* arguments;
        bool allows;
    };
    const Case cases[] = {
        {"viewer", "viewer", "", true},
        {"viewer", "viewer", "any text", true},  // no pattern: any arguments
        {"viewer", "/usr/bin/viewer", "", false},
        {"/usr/bin/viewer", "viewer", "", false},
        {"viewer", "viewer2", "", false},
        {"viewer", "Viewer", "", false},
        {"viewer *.pdf", "viewer", "report.pdf", true},
        {"viewer *.pdf", "viewer", "report.pdf --exec sh", false},
        {"viewer *.pdf", "viewer", "", false},
        {"", "", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TExeprogPolicy::entryAllows(c.entry, c.program, c.arguments), c.allows) << c.entry;
}

TEST(ExeprogPolicy, PolicyNames) {
    EXPECT_EQ(TExeprogPolicy::parseMode("allow"), TExeprogPolicy::Mode::Allow);
    EXPECT_EQ(TExeprogPolicy::parseMode("DENY"), TExeprogPolicy::Mode::Deny);
    EXPECT_EQ(TExeprogPolicy::parseMode("ask"), TExeprogPolicy::Mode::Ask);
    for (const char* unknown : {"", "yes", "allowed", "1"})
        EXPECT_EQ(TExeprogPolicy::parseMode(unknown), TExeprogPolicy::Mode::Ask) << unknown;
    for (auto m : {TExeprogPolicy::Mode::Ask, TExeprogPolicy::Mode::Allow, TExeprogPolicy::Mode::Deny})
        EXPECT_EQ(TExeprogPolicy::parseMode(TExeprogPolicy::modeName(m)), m);
}

// The entry "Always allow" writes, read back from the file, allows that
// argument text and no other, whatever bytes it holds; a program asked
// for without arguments is listed alone, which allows any arguments.
TEST(ExeprogPolicy, RememberedEntriesAllowExactlyTheirArguments) {
    const char* argumentTexts[] = {"", "a b", "*", "?x", "a\\b", " lead", "trail ", "\"quoted\"", "x*y?z"};
    for (const char* arguments : argumentTexts) {
        TempDir dir;
        const TExeprogPolicy policy(dir.file("Korvid.ini"));
        ASSERT_TRUE(policy.remember("prog", arguments)) << arguments;
        ASSERT_TRUE(policy.remember("prog", arguments));  // a second time adds nothing
        const std::vector<std::string> entries = policy.entries();
        ASSERT_EQ(entries.size(), 1u) << arguments;
        EXPECT_EQ(policy.decide("prog", arguments), TExeprogPolicy::Decision::Start) << entries[0];
        EXPECT_EQ(policy.decide("prog", std::string(arguments) + "x"),
                  *arguments ? TExeprogPolicy::Decision::Ask : TExeprogPolicy::Decision::Start)
            << entries[0];
        if (*arguments) {
            EXPECT_EQ(policy.decide("prog", ""), TExeprogPolicy::Decision::Ask) << entries[0];
        }
    }
}

TEST(ExeprogPolicy, RememberTakesTheFirstFreeNumberAndStopsWhenFull) {
    TempDir dir;
    const std::string ini = dir.file("Korvid.ini");
    std::ofstream(ini, std::ios::binary) << "[exeprog]\nallow0=a\nallow2=c\n";
    const TExeprogPolicy policy(ini);
    ASSERT_TRUE(policy.remember("b", ""));
    EXPECT_EQ(IniFile(ini).read(inikey::exeprogAllow.at(1)), "b");
    std::ofstream full(ini, std::ios::binary);
    full << "[exeprog]\n";
    for (int n = 0; n < TExeprogPolicy::MaxEntries; ++n) full << "allow" << n << "=p" << n << "\n";
    full.close();
    EXPECT_FALSE(policy.remember("extra", ""));
    EXPECT_EQ(policy.decide("extra", ""), TExeprogPolicy::Decision::Ask);
    EXPECT_EQ(policy.decide("p99", ""), TExeprogPolicy::Decision::Start);
}

// What each policy and list does with a request, before anyone answers.
TEST(Exeprog, PolicyAndListDecide) {
    struct Case {
        const char* name;
        const char* ini;
        const char* line;
        bool started, asked;
    };
    const Case cases[] = {
        {"no file: ask", "", "prog a", false, true},
        {"ask", "[exeprog]\npolicy=ask\n", "prog a", false, true},
        {"an unknown policy asks", "[exeprog]\npolicy=sometimes\n", "prog a", false, true},
        {"allow", "[exeprog]\npolicy=allow\n", "prog a", true, false},
        {"deny", "[exeprog]\npolicy=deny\n", "prog a", false, false},
        {"deny, listed", "[exeprog]\npolicy=deny\nallow5=prog\n", "prog a", true, false},
        {"ask, listed", "[exeprog]\nallow0=prog\n", "prog a", true, false},
        {"ask, pattern fits", "[exeprog]\nallow0=prog a*\n", "prog abc", true, false},
        {"ask, pattern does not fit", "[exeprog]\nallow0=prog a*\n", "prog xbc", false, true},
        {"deny, pattern does not fit", "[exeprog]\npolicy=deny\nallow0=prog a*\n", "prog x", false, false},
        {"another program", "[exeprog]\nallow0=prog\n", "prog2 a", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExeprogHarness e(c.ini);
        e.h.feed(exeprog(c.line));
        EXPECT_EQ(e.h.shell.calls.size(), c.started ? 1u : 0u);
        EXPECT_EQ(e.h.window.questions.size(), c.asked ? 1u : 0u);
        // A question holds the reply back until the answer.
        EXPECT_EQ(hex(e.h.sent()), c.asked ? "" : "F0 14");
        if (!c.started && !c.asked) {
            ASSERT_EQ(e.h.window.messages.size(), 1u);
            EXPECT_EQ(e.h.window.messages[0], "E:Access denied, cannot start prog");
        }
    }
}

TEST(Exeprog, TheQuestionNamesHostProgramAndArguments) {
    ExeprogHarness e;
    e.h.feed(exeprog("sh -c \"id > who\""));
    ASSERT_EQ(e.h.window.questions.size(), 1u);
    const ProgramConsent::Question& q = e.h.window.questions[0];
    EXPECT_EQ(q.host, "hostile.example");
    EXPECT_EQ(q.program, "sh");
    EXPECT_EQ(q.arguments, "-c \"id > who\"");
    EXPECT_TRUE(e.h.shell.calls.empty());
}

TEST(Exeprog, TheAnswers) {
    struct Case {
        Answer answer;
        bool started;
        bool listed;  // the next identical request starts without a question
    };
    const Case cases[] = {
        {Answer::AllowOnce, true, false},
        {Answer::AlwaysAllow, true, true},
        {Answer::Deny, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        ExeprogHarness e;
        e.h.feed(exeprog("viewer report.pdf"));
        ASSERT_TRUE(e.h.window.answer(c.answer));
        EXPECT_EQ(hex(e.h.sent()), "F0 14");
        EXPECT_EQ(e.started(),
                  c.started ? std::vector<std::string>{"viewer|report.pdf"} : std::vector<std::string>{});
        EXPECT_EQ(e.iniText().find("allow0=viewer report.pdf") != std::string::npos, c.listed) << e.iniText();
        EXPECT_EQ(e.h.window.messages.empty(), c.started);

        e.h.feed(exeprog("viewer report.pdf"));
        EXPECT_EQ(e.h.window.questions.size(), c.listed ? 1u : 2u);
        e.h.feed(exeprog("viewer other.pdf"));  // other arguments: never listed by the answer
        if (e.h.window.questionOpen()) e.h.window.answer(Answer::Deny);
        if (e.h.window.questionOpen()) e.h.window.answer(Answer::Deny);
        EXPECT_EQ(e.h.window.questions.size(), c.listed ? 2u : 3u);
    }
}

// A failed start after a yes answers as any failed start.
TEST(Exeprog, AllowedButFailedStartRepliesItsCode) {
    ExeprogHarness e;
    e.h.shell.result = Shell::BadFormat;
    e.h.window.texts[2003] = "The program file is not a valid program: ";
    e.h.feed(exeprog("notaprogram"));
    e.h.window.answer(Answer::AllowOnce);
    EXPECT_EQ(hex(e.h.sent()), "F3 14");
    EXPECT_EQ(e.h.window.messages,
              std::vector<std::string>{"E:The program file is not a valid program: notaprogram"});
}

// Nothing the host sends after the request is lost or run early while
// the operator thinks: it runs, in order, after the answer's reply, just
// as it runs after a request the list allows.
TEST(Exeprog, HostInputWaitsForTheAnswer) {
    const std::string stream = exeprog("prog") + B("after") + B{L, 0x22};  // text, then retncurspos
    const std::string later = B("more") + B{L, 0x22};
    ExeprogHarness listed("[exeprog]\nallow0=prog\n");
    listed.h.feed(stream + later);
    const std::string expected = hex(listed.h.sent());
    ASSERT_EQ(expected.substr(0, 5), "F0 14");
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        ExeprogHarness e;
        e.h.feed(stream.substr(0, cut));
        e.h.feed(stream.substr(cut));
        e.h.feed(later);  // a later block, queued
        ASSERT_TRUE(e.h.window.questionOpen());
        EXPECT_EQ(e.h.text(0), "");
        EXPECT_EQ(e.h.sent(), "");
        e.h.window.answer(Answer::AllowOnce);
        EXPECT_EQ(e.h.text(0), "aftermore");
        EXPECT_EQ(hex(e.h.sent()), expected);
        EXPECT_EQ(stateDump(e.h.screen()), stateDump(listed.h.screen()));
    }
}

// An exeprog in a macro stops the replay at that point; the rest of the
// macro, then the host's bytes after the exemacro, follow the answer. The
// macro's first commands fill more than a slice, so that the request is met
// in a posted slice or, without a window to post to, in the rest run at once.
TEST(Exeprog, AMacroReplayWaitsForTheAnswer) {
    std::string toggles;
    for (int i = 0; i < 40; ++i) toggles += B{L, 0x23, 1};
    for (bool posted : {false, true}) {
        SCOPED_TRACE(posted);
        ExeprogHarness e;
        e.h.window.acceptTasks = posted;
        e.h.engine.setReplaySlice(std::chrono::microseconds(0));
        e.h.feed(B{L, 0x3E} + "m" + B{0} + "one" + toggles + exeprog("prog") + "two" + B{L, 0x3F});
        ASSERT_TRUE(e.h.window.answer(Answer::Deny));  // the definition runs its commands too
        e.h.feed(B{L, 0x24, 0, 0x1E, L, 0x21, 1, 1});  // clear what the definition drew
        e.h.sent();
        e.h.feed(B{L, 0x3C} + "m" + B{0} + "three");
        e.h.window.runTasks();
        ASSERT_TRUE(e.h.window.questionOpen());
        EXPECT_EQ(e.h.text(0), "one");
        e.h.feed("four");
        e.h.window.runTasks();
        EXPECT_EQ(e.h.text(0), "one");
        e.h.window.answer(Answer::AllowOnce);
        e.h.window.runTasks();
        EXPECT_EQ(e.h.text(0), "onetwothreefour");
        EXPECT_EQ(e.started(), std::vector<std::string>{"prog|"});
        EXPECT_FALSE(e.h.engine.replayPending());
        EXPECT_EQ(hex(e.h.sent()), "F0 14 F0 14");  // exemacro's, then exeprog's
    }
}

// The host went away while the question was open: the question goes, the
// program does not start, nobody hears a reply and the next host is not
// held up.
TEST(Exeprog, ANewSessionDropsTheQuestion) {
    ExeprogHarness fresh;
    fresh.h.feed(B("new") + B{L, 0x22});
    ExeprogHarness e;
    e.h.feed(exeprog("prog") + "old host's");
    ASSERT_TRUE(e.h.window.questionOpen());
    e.h.engine.newSession();
    EXPECT_EQ(e.h.window.withdrawals, 1);
    EXPECT_FALSE(e.h.window.questionOpen());
    EXPECT_FALSE(e.h.engine.programQuestionOpen());
    e.h.feed(B("new") + B{L, 0x22});
    EXPECT_EQ(e.h.text(0), "new");
    EXPECT_EQ(hex(e.h.sent()), hex(fresh.h.sent()));
    EXPECT_TRUE(e.h.shell.calls.empty());
    EXPECT_NE(e.logText().find("not started"), std::string::npos);
}

TEST(Exeprog, WithNobodyToAskItIsRefused) {
    ExeprogHarness e;
    e.h.window.canAsk = false;
    e.h.feed(exeprog("prog") + "x");
    EXPECT_EQ(hex(e.h.sent()), "F0 14");
    EXPECT_TRUE(e.h.shell.calls.empty());
    EXPECT_EQ(e.h.text(0), "x");
}

// Every start is traced at level 2 with the host's name; every refusal is
// logged whatever the level.
TEST(Exeprog, StartsAndRefusalsAreLoggedWithTheHost) {
    ExeprogHarness e("[exeprog]\nallow0=listed\n");
    e.h.feed(exeprog("listed one"));
    e.h.feed(exeprog("asked two"));
    e.h.window.answer(Answer::AllowOnce);
    e.h.feed(exeprog("refused three"));
    e.h.window.answer(Answer::Deny);
    e.h.globals.logger().settraceLevel(1);
    std::ofstream(e.ini, std::ios::binary | std::ios::app) << "policy=deny\n";
    e.h.feed(exeprog("denied four"));
    const std::string log = e.logText();
    for (const char* line : {
             "host hostile.example starts program listed with arguments \"one\" (listed)",
             "host hostile.example starts program asked with arguments \"two\" (allowed once by the "
             "operator)",
             "refused (the operator said no): host hostile.example asked to start program refused with "
             "arguments \"three\"",
             "refused (policy deny): host hostile.example asked to start program denied with arguments "
             "\"four\"",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}
