// TMacros and TMacro: definition, lookup by name and number, the state
// machine, growth, flushing and the limits on what a host can store.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "fakes/FakeStatusDisplay.h"
#include "macros/Macros.h"
#include "platform/CodePage.h"

namespace {

// Each test gets a fresh fake status bar, a TGlobals that reports to it and a TMacros built on
// those globals. The members are built in declaration order, so statusBar exists before globals
// takes its address, and globals exists before macros takes it.
class MacrosTest : public ::testing::Test {
protected:
    // The cast to uint8_t passes bytes above 0x7F, such as 0xFC, as 128–255 even where char is
    // signed.
    void define(const std::string& name, const std::string& bytes) {
        macros.defineMacro(name);
        for (char c : bytes) macros.addtomacro(static_cast<uint8_t>(c));
        macros.endMacro();
    }
    // Runs a macro as the interpreter does and returns its bytes.
    std::string run(std::unique_ptr<TCmdBuffer> buffer) {
        if (!buffer) return "<none>";
        // The length is passed explicitly so that embedded NUL bytes survive the copy.
        std::string bytes(reinterpret_cast<const char*>(buffer->data()),
                          static_cast<size_t>(buffer->length()));
        // Replay ends here as it does in the interpreter. Without the reset the state stays
        // EXECUTING, and every later executeMacro returns null.
        macros.resetMacroState();
        return bytes;
    }
    std::string run(const std::string& name) {
        return run(std::unique_ptr<TCmdBuffer>(macros.executeMacro(name)));
    }
    std::string run(int number) { return run(std::unique_ptr<TCmdBuffer>(macros.executeMacro(number))); }

    FakeStatusDisplay statusBar;
    TGlobals globals{&statusBar};
    TMacros macros{globals};
};

}  // namespace

TEST_F(MacrosTest, NamesMatchWithoutCaseAndTheFirstOfTwinsWins) {
    // Addressed by number the twin has a position of its own; by name it
    // could never be found, so it takes none.
    struct Case {
        bool byNumber;
        int count;
        const char* second;
    };
    // Each case starts from a flushed table. With number addressing off, "MENU" after "Menu"
    // records nothing, so the count is 1 and number 1 finds nothing. Name lookups still find
    // "first".
    for (const Case c : {Case{true, 2, "second"}, Case{false, 1, "<none>"}}) {
        macros.flushMacros();
        macros.setAddressedByNumber(c.byNumber);
        define("Menu", "first");
        define("MENU", "second");
        EXPECT_EQ(macros.count(), c.count) << c.byNumber;
        EXPECT_EQ(run("menu"), "first");
        EXPECT_EQ(run("mEnU"), "first");
        EXPECT_EQ(run(1), c.second) << c.byNumber;
        EXPECT_EQ(run("other"), "<none>");
        EXPECT_EQ(macros.state(), TMacros::IDLE);
    }
}

// 2 * MaxMacros / 10 logins of ten definitions make 2 * MaxMacros defines in all. That would
// overrun the table if each repeat took a slot.
TEST_F(MacrosTest, DefinitionsRepeatedAtEveryLoginNeverFillTheTable) {
    // A host that defines the same ten menus at each of many logins: the
    // table keeps the first ten, records nothing of the repeats, and still
    // takes a new name afterwards.
    for (int login = 0; login < 2 * TMacros::MaxMacros / 10; ++login)
        for (int menu = 0; menu < 10; ++menu)
            define("menu" + std::to_string(menu), "login " + std::to_string(login));
    EXPECT_EQ(macros.count(), 10);
    EXPECT_EQ(run("MENU3"), "login 0");
    // Each kept body is "login 0", 7 bytes. Ten of them give 70, and the repeats add nothing.
    EXPECT_EQ(macros.tableBytes(), 10 * 7);
    define("new", "n");
    EXPECT_EQ(run("new"), "n");
    EXPECT_EQ(macros.count(), 11);
    // No refusal reached the operator, unlike in TheTableRefusesDefinitionsPastItsLimit.
    EXPECT_TRUE(statusBar.messages.empty());
}

// A code page whose capitals are those of Windows-1252 for two letters.
class Latin1CodePage : public CodePage {
public:
    int oemCodePage() const override { return 850; }
    int ansiCodePage() const override { return 1252; }
    bool isLeadByte(int, uint8_t) const override { return false; }
    std::string toUtf8(int, const std::string& bytes) const override { return bytes; }
    std::string fromUtf8(int, const std::string& utf8) const override { return utf8; }
    // The check shows that name folding asks for the ANSI code page. After the base folding, 0xE9
    // and 0xF1 drop by 0x20 to 0xC9 and 0xD1.
    std::string upperCase(int codePage, const std::string& bytes) const override {
        EXPECT_EQ(codePage, 1252);
        std::string out = CodePage::upperCase(codePage, bytes);
        for (char& c : out)
            if (c == '\xE9' || c == '\xF1') c = static_cast<char>(c - 0x20);  // é Ñ
        return out;
    }
};

TEST_F(MacrosTest, AccentedLettersMatchWithoutCaseInTheAnsiCodePage) {
    Latin1CodePage codePage;
    define("caf\xE9", "coffee");
    // The literal is split because "\xF1a" would be read as one hex escape: 'a' is a hex digit.
    define(
        "Espa\xF1"
        "a",
        "spain");
    // Both names were defined before any code page was set. The lookup only finds them once
    // globals.codePage is set.
    EXPECT_EQ(run("CAF\xC9"), "<none>");  // without the code page: ASCII letters only
    globals.codePage = &codePage;
    EXPECT_EQ(run("CAF\xC9"), "coffee");
    // The split keeps 'A', a hex digit, out of the \xD1 escape.
    EXPECT_EQ(run("ESPA\xD1"
                  "A"),
              "spain");
    // Neither a prefix nor the unaccented spelling matches.
    EXPECT_EQ(run("caf"), "<none>");
    EXPECT_EQ(run("CAFE"), "<none>");
}

TEST_F(MacrosTest, NumbersFollowDefinitionOrder) {
    define("a", "A");
    define("b", "B");
    define("c", "C");
    struct Case {
        int number;
        const char* bytes;
    };
    // Numbers are zero-based in definition order. Numbers past the end and negative numbers give
    // no buffer.
    const Case cases[] = {{0, "A"}, {1, "B"}, {2, "C"}, {3, "<none>"}, {-1, "<none>"}, {255, "<none>"}};
    for (const auto& c : cases) EXPECT_EQ(run(c.number), c.bytes) << c.number;
    macros.flushMacros();
    EXPECT_EQ(macros.count(), 0);
    EXPECT_EQ(run(0), "<none>");
}

// A lookup that misses is kept as lastName. The next unnamed defineMacro takes it, and the later
// lookup finds it without regard to case.
TEST_F(MacrosTest, AMissedNameBecomesTheNameOfTheNextUnnamedDefinition) {
    EXPECT_EQ(run("later"), "<none>");
    EXPECT_EQ(macros.lastName(), "later");
    macros.defineMacro();
    macros.addtomacro('x');
    macros.endMacro();
    EXPECT_EQ(run("LATER"), "x");
}

TEST_F(MacrosTest, UnnamedDefinitionReusesTheLastDefinedName) {
    // With number addressing on, the second "top" is kept as a twin.
    macros.setAddressedByNumber(true);  // so that the twin is kept
    define("top", "1");
    macros.defineMacro();
    macros.addtomacro('2');
    macros.endMacro();
    EXPECT_EQ(macros.getMacroNames(), (std::vector<std::string>{"top", "top"}));
}

TEST_F(MacrosTest, StateMachine) {
    EXPECT_EQ(macros.state(), TMacros::IDLE);
    macros.defineMacro("one");
    EXPECT_EQ(macros.state(), TMacros::DEFINING);
    // The count is already 1 while "one" is still open, so the entry exists from defineMacro on.
    macros.defineMacro("two");  // ignored while a definition is open
    EXPECT_EQ(macros.count(), 1);
    EXPECT_EQ(macros.executeMacro("one"), nullptr);  // refused while defining
    macros.endMacro();
    EXPECT_EQ(macros.state(), TMacros::IDLE);

    std::unique_ptr<TCmdBuffer> buffer(macros.executeMacro("one"));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(macros.state(), TMacros::EXECUTING);
    // While a replay runs, lookups by name and by number are both refused.
    EXPECT_EQ(macros.executeMacro("one"), nullptr);  // no nested replay
    EXPECT_EQ(macros.executeMacro(0), nullptr);
    macros.defineMacro("three");  // ignored while executing
    EXPECT_EQ(macros.count(), 1);
    macros.resetMacroState();
    EXPECT_EQ(macros.state(), TMacros::IDLE);

    // An endMacro with nothing open leaves the state IDLE.
    macros.endMacro();  // without a definition: traced, stays IDLE
    EXPECT_EQ(macros.state(), TMacros::IDLE);
}

TEST_F(MacrosTest, GrowthInStepsOfAHundredKeepsRoomForTheNul) {
    struct Case {
        int bytes;
        int capacity;
    };
    // Capacity grows in steps of 100 and always stays above the length, so the NUL fits. 99 bytes
    // plus the NUL fill 100, while 100 bytes need 200.
    const Case cases[] = {{0, 100}, {99, 100}, {100, 200}, {199, 200}, {200, 300}, {250, 300}};
    for (const auto& c : cases) {
        TMacro macro(globals.loggerPtr());
        for (int i = 0; i < c.bytes; ++i) macro.addtobuffer(static_cast<uint8_t>('a' + i % 26));
        macro.finishDefinition();
        EXPECT_EQ(macro.length(), c.bytes);
        EXPECT_EQ(macro.capacity(), c.capacity) << c.bytes;
        EXPECT_LT(macro.length(), macro.capacity());
        EXPECT_EQ(macro.data()[macro.length()], 0);
        // The cycling letters make the last byte checkable. For 250 bytes, index 249 holds 'a' +
        // 249 % 26, which is 'p'. With no bytes, index 0 must hold the NUL.
        EXPECT_EQ(macro.data()[c.bytes > 0 ? c.bytes - 1 : 0], c.bytes > 0 ? 'a' + (c.bytes - 1) % 26 : 0);
    }
}

TEST_F(MacrosTest, RecordedBytesIncludeNulAndHighBytes) {
    // The length of 11 is given because the literal holds \x00, where a plain char* constructor
    // would stop.
    const std::string bytes("\xFC!\x01\x01text\x00\xFF\x14", 11);
    define("bin", bytes);
    EXPECT_EQ(run("bin"), bytes);
}

TEST_F(MacrosTest, ExecutionsAreCounted) {
    define("m", "abc");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run("m"), "abc");
    TMacros::MacroInfo info;
    // The lookup "M" shows that macroInfo also matches without regard to case.
    ASSERT_TRUE(macros.macroInfo("M", info));
    EXPECT_EQ(info.length, 3);
    EXPECT_EQ(info.executions, 3);
    // On a miss, macroInfo returns false and leaves the struct unchanged.
    TMacros::MacroInfo untouched{-7, -7};
    EXPECT_FALSE(macros.macroInfo("none", untouched));
    EXPECT_EQ(untouched.length, -7);
}

TEST_F(MacrosTest, EmptyMacroGivesAnEmptyBuffer) {
    define("empty", "");
    // An empty body gives a real, zero-length buffer, not the null of a missing macro.
    std::unique_ptr<TCmdBuffer> buffer(macros.executeMacro("empty"));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->length(), 0);
    macros.resetMacroState();
    EXPECT_EQ(macros.state(), TMacros::IDLE);
}

TEST_F(MacrosTest, FlushDuringADefinitionEndsIt) {
    macros.defineMacro("open");
    macros.addtomacro('a');
    // The flush drops the open entry and ends the definition. The addtomacro and endMacro that
    // follow do nothing, and lastName is cleared.
    macros.flushMacros();
    EXPECT_EQ(macros.state(), TMacros::IDLE);
    macros.addtomacro('b');  // nothing left to record into
    macros.endMacro();
    EXPECT_EQ(macros.count(), 0);
    EXPECT_EQ(macros.lastName(), "");
    define("next", "n");
    EXPECT_EQ(run("next"), "n");
}

TEST_F(MacrosTest, AnAbandonedDefinitionLeavesNoTrace) {
    define("kept", "k");
    macros.defineMacro("cut");
    macros.addtomacro('c');
    macros.abandonDefinition();
    EXPECT_EQ(macros.state(), TMacros::IDLE);
    EXPECT_EQ(macros.count(), 1);
    // Only the "k" of "kept" counts, so the abandoned byte left no trace in the total.
    EXPECT_EQ(macros.tableBytes(), 1);
    define("cut", "whole");  // the name is free for the definition that ends
    EXPECT_EQ(run("cut"), "whole");
    // Abandoning a definition that repeats a name still returns the state to IDLE and leaves the
    // table unchanged.
    macros.defineMacro("kept");  // a repeat, not kept anyway
    macros.abandonDefinition();
    EXPECT_EQ(macros.state(), TMacros::IDLE);
    EXPECT_EQ(macros.count(), 2);
    EXPECT_EQ(run("kept"), "k");
}

TEST_F(MacrosTest, FlushDuringAReplayLeavesTheReplaysCopy) {
    define("m", "abc");
    std::unique_ptr<TCmdBuffer> buffer(macros.executeMacro("m"));
    ASSERT_NE(buffer, nullptr);
    // The buffer is the replay's own copy. Its bytes stay readable after the flush, and the state
    // stays EXECUTING until the reset.
    macros.flushMacros();
    EXPECT_EQ(macros.state(), TMacros::EXECUTING);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data()), 3), "abc");
    macros.resetMacroState();
    EXPECT_EQ(macros.state(), TMacros::IDLE);
    EXPECT_EQ(macros.count(), 0);
}

TEST_F(MacrosTest, AMacroStopsGrowingAtItsLimit) {
    TMacro macro(globals.loggerPtr());
    // With maxCapacity 300, the macro keeps 299 bytes so the NUL still fits. After that,
    // addtobuffer returns false for each byte.
    macro.maxCapacity = 300;
    int kept = 0;
    for (int i = 0; i < 1000; ++i) kept += macro.addtobuffer('x') ? 1 : 0;
    EXPECT_EQ(kept, 299);
    EXPECT_EQ(macro.length(), 299);
    EXPECT_LT(macro.length(), macro.capacity());
}

TEST_F(MacrosTest, TheTableRefusesDefinitionsPastItsLimit) {
    for (int i = 0; i < TMacros::MaxMacros + 5; ++i) {
        macros.defineMacro("m" + std::to_string(i));
        macros.endMacro();
    }
    EXPECT_EQ(macros.count(), TMacros::MaxMacros);
    EXPECT_EQ(macros.state(), TMacros::IDLE);
    // The operator sees each refusal, not only the trace.
    EXPECT_EQ(statusBar.messages, std::vector<std::string>(5, "E:Error in macro definition - halted"));
}

TEST_F(MacrosTest, TheTableStopsRecordingAtItsTotalBudget) {
    int macrosDefined = 0;
    // Each macro offers more than MaxMacroCapacity bytes and is capped. The limit of 40 macros
    // stops the loop if the budget is never reached.
    while (macros.tableBytes() < TMacros::MaxTableBytes && macrosDefined < 40) {
        macros.defineMacro("big" + std::to_string(macrosDefined));
        for (int i = 0; i < TMacros::MaxMacroCapacity + 10; ++i) macros.addtomacro('x');
        macros.endMacro();
        ++macrosDefined;
    }
    EXPECT_EQ(macros.tableBytes(), TMacros::MaxTableBytes);
    macros.defineMacro("more");
    macros.addtomacro('y');
    macros.endMacro();
    // "more" still gets an entry, but with the budget spent it records nothing.
    EXPECT_EQ(macros.macroAt(macros.count() - 1)->length(), 0);
    macros.flushMacros();
    // The flush returns the whole byte budget, so new definitions record again.
    EXPECT_EQ(macros.tableBytes(), 0);
    define("again", "z");
    EXPECT_EQ(run("again"), "z");
}
