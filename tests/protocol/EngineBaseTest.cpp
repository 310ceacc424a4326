// The protocol base (blocks, the auto-login script), the Zizede loop and
// the VT100 engine.
#include <gtest/gtest.h>

#include <type_traits>

#include "Harness.h"
#include "protocol/VT100.h"
#include "protocol/Zizede.h"
#include "screen/VT100Screen.h"

namespace {

// The VX+ engine gets the harnesses' aux folder, the others need none.
template <typename Engine>
Engine makeEngine(EngineWindow& window, TGlobals& globals) {
    // The branch is chosen at compile time, so each engine type only needs the constructor it is
    // called with: TDIVuze gets the window's ports, the globals and the harness aux files, and
    // every other engine gets the globals alone.
    if constexpr (std::is_same_v<Engine, TDIVuze>)
        return Engine(window.ports(), globals, harnessAuxFiles());
    else
        return Engine(globals);
}

// Members are built in the order they are declared: window, then link, then globals pointing at
// the window, then the engine made from both. Moving `engine` above `globals` or `window` would
// build it from members not yet constructed.
template <typename Engine>
struct Fixture {
    Fixture() {
        // The globals and the engine both point at the same RecordingLink, so every byte the
        // engine sends lands in `link.sent`.
        globals.connection = &link;
        engine.setConnection(&link);
        // The lambda captures `this`, so a copied Fixture would still count beeps in the original.
        engine.beep = [this] { ++beeps; };
    }
    void feed(const std::string& bytes) {
        engine.dataAvailable(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    std::string row(int r) { return engine.displayScreen().rowText(r); }
    std::string text(int r) {
        std::string t = row(r);
        // If the row is all blanks, `find_last_not_of` returns npos and npos + 1 wraps to 0, so
        // the whole row is erased and "" comes back.
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    }
    // The bytes add up over the whole fixture's life, which is why the auto-login checks compare
    // against an ever longer string.
    std::string sent() { return std::string(link.sent.begin(), link.sent.end()); }

    EngineWindow window;
    RecordingLink link;
    TGlobals globals{&window, &window};
    Engine engine = makeEngine<Engine>(window, globals);
    int beeps = 0;
};

}  // namespace

// Both overloads hand the block to the engine. After the first block, "hi" is shown and the
// command buffer is empty. The second block shows only its first byte, which gives "hih".
TEST(ProtocolBase, BlockTakenFromTheConnectionIsFreedAndProcessed) {
    Fixture<TDIVuze> f;
    const uint8_t bytes[] = {'h', 'i'};
    f.engine.dataAvailable(new TCmdBuffer(f.globals.loggerPtr(), bytes, 2));
    EXPECT_EQ(f.text(0), "hi");
    EXPECT_EQ(f.engine.commandBuffer().length(), 0);
    f.engine.dataAvailable(std::make_unique<TCmdBuffer>(f.globals.loggerPtr(), bytes, 1));
    EXPECT_EQ(f.text(0), "hih");
}

TEST(ProtocolBase, IdsOfTheEngines) {
    Fixture<TCustomProtocol> base;
    Fixture<TZizede> zizede;
    Fixture<TVT100> vt100;
    EXPECT_EQ(base.engine.protocolID(), "noID");
    EXPECT_EQ(zizede.engine.protocolID(), "Zizede");
    EXPECT_EQ(vt100.engine.protocolID(), "VT100");
}

TEST(ProtocolBase, SimpleTextLoop) {
    Fixture<TCustomProtocol> f;
    // Trace: 'a' and 'b' are written, BS steps back onto 'b', and 'c' overwrites it, giving "ac".
    // CR LF moves to row 1, where 'd' is written. BEL counts one beep. ESC, 0xFC and 200 leave row
    // 1 reading "d" once trailing blanks are trimmed.
    f.feed(B{'a', 'b', 8, 'c', 13, 10, 'd', 7, 0x1B, 0xFC, 200});
    EXPECT_EQ(f.text(0), "ac");
    EXPECT_EQ(f.text(1), "d");
    EXPECT_EQ(f.beeps, 1);
}

TEST(ZizedeEngine, ConsumesLeadInAndCodeAndNothingElse) {
    Fixture<TZizede> f;
    // The code bytes "!" and "p" are not shown; the parameters that follow
    // are ordinary bytes (here "x", and 5, a control character).
    f.feed(B{'a', 0xFC, 0x21, 'x', 5, 'b', 0xFC, 0x70, 'c', 0xFC});
    // 0xFC 0x21 and 0xFC 0x70 are consumed. 'x' and 5 pass on as ordinary bytes, and only 'x' is
    // visible. The lone 0xFC at the very end is not left waiting in the command buffer.
    EXPECT_EQ(f.text(0), "axbc");
    EXPECT_EQ(f.engine.commandBuffer().length(), 0);
}

class AutoLogin : public ::testing::Test {
protected:
    // The script pairs a prompt with an answer, separated by '|'. The answer " operator " is sent
    // as "operator" followed by CR, so its surrounding spaces are not sent.
    void SetUp() override { f.engine.startAutoLogin("login:| operator |Password:|secret"); }
    Fixture<TDIVuze> f;
};

TEST_F(AutoLogin, AnswersEachPromptInTurnAndThenStops) {
    // After the prompt is answered, the answered pair is removed from the front of the script.
    f.feed("Welcome\r\nlogin: ");
    EXPECT_EQ(f.sent(), "operator\r");
    EXPECT_EQ(f.engine.autoLoginScript(), "Password:|secret");
    // Text that does not hold the next prompt sends nothing and leaves the script unchanged.
    f.feed("\r\nnothing here");
    EXPECT_EQ(f.sent(), "operator\r");
    EXPECT_EQ(f.engine.autoLoginScript(), "Password:|secret");
    f.feed("\r\nPassword:");
    EXPECT_EQ(f.sent(), "operator\rsecret\r");
    EXPECT_EQ(f.engine.autoLoginScript(), "");
    // Once the script is empty, a prompt that was answered earlier is not answered again.
    f.feed("\r\nlogin: ");
    EXPECT_EQ(f.sent(), "operator\rsecret\r");
}

TEST_F(AutoLogin, PromptOnlyInAnEarlierLineIsNotAnswered) {
    f.feed("login: \r\nsomething else");
    EXPECT_EQ(f.sent(), "");
}

TEST_F(AutoLogin, WaitsWhileACommandIsIncomplete) {
    // 0xFC 0x21 still needs two parameter bytes, so the prompt is not answered until {1, 1}
    // completes the command.
    f.feed(B{'l', 'o', 'g', 'i', 'n', ':', 0xFC, 0x21});
    EXPECT_EQ(f.sent(), "");
    f.feed(B{1, 1});
    EXPECT_EQ(f.sent(), "operator\r");
}

TEST_F(AutoLogin, EmptyScriptsAndEmptyPromptsDoNothing) {
    f.engine.startAutoLogin("");
    f.feed("login: ");
    EXPECT_EQ(f.sent(), "");
    f.engine.startAutoLogin("|answer");  // an empty prompt never matches
    f.feed("login: ");
    EXPECT_EQ(f.sent(), "");
}

TEST(VT100Engine, TextAndLineEnds) {
    Fixture<TVT100> f;
    f.feed(B{'A', 'B', 13, 10, 'C'});
    EXPECT_EQ(f.text(0), "AB");
    EXPECT_EQ(f.text(1), "C");
    // The VT100 screen is 130 columns by 100 rows. Later tests depend on these sizes for wrapping
    // and scrolling.
    EXPECT_EQ(f.engine.vt100Screen().getColumns(), 130);
    EXPECT_EQ(f.engine.vt100Screen().getRows(), 100);
}

TEST(VT100Engine, EscDropsItselfAndOneByte) {
    Fixture<TVT100> f;
    // ESC drops itself and '['. Only "2J" is shown.
    f.feed(B{0x1B, '[', '2', 'J'});
    EXPECT_EQ(f.text(0), "2J");
    Fixture<TVT100> g;
    // The ESC is the block's last byte, so there is no following byte in this block for it to
    // drop.
    g.feed(B{'x', 0x1B});
    g.feed("yz");  // ESC ended the block: only itself is dropped
    EXPECT_EQ(g.text(0), "xyz");
}

TEST(VT100Engine, WrapScrollAndIgnoredBytes) {
    Fixture<TVT100> f;
    // 130 'a's fill row 0 exactly, so 'b' wraps to column 0 of row 1.
    f.feed(std::string(130, 'a') + "b");
    EXPECT_EQ(f.text(1), "b");
    // Of these bytes, only BEL, which beeps once, and BS change anything the test checks.
    f.feed(B{0x80, 0xFF, 0x09, 0x00, 0x0C, 7, 8});
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(f.text(1), "");  // the backspace blanked the b
    // 120 line feeds would run past the 100 rows. The screen scrolls instead, and the cursor stops
    // at row 98.
    for (int i = 0; i < 120; ++i) f.feed(B{10});
    EXPECT_EQ(f.engine.vt100Screen().getCursorRow(), 98);
    // None of the bytes fed above makes the VT100 engine reply.
    EXPECT_EQ(f.sent(), "");
}

TEST(Headless, EnginesWorkWithoutWindowOrConnection) {
    // An empty TDIVuzePorts and default globals mean the engine runs without a window.
    TGlobals globals;  // no main window: no translation table, no panels
    TDIVuze engine(TDIVuzePorts{}, globals, harnessAuxFiles());
    const std::string stream = B{0xFC, 0x5F, 1, 0xFC, 0x55, 0xFC, 0x56, 0xFC, 0x4B} + "prog" + B{0, 0x1E, 8} +
                               "de_de" + B{0, 0xFC, 0x21, 3, 3} + "text" +
                               B{0xFC, 0x22, 0xFC, 0x2C, 10, 2, 14, 20, 0x1E, 5};
    engine.dataAvailable(reinterpret_cast<const uint8_t*>(stream.data()), static_cast<int>(stream.size()));
    engine.configure();
    engine.showCaret();
    engine.hideCaret();
    engine.copyScreenToClipboard();
    uint32_t key = 3;
    // Key 3 with the third flag set is handled as a break. With no connection it is consumed, and
    // the key is set to 0.
    engine.handleDumbKeyin(key, {false, false, true});  // a break with no connection
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(engine.escreen().getColumns(), 90);
    EXPECT_EQ(engine.escreen().getText(2, 2, 4), "text");
    EXPECT_EQ(engine.currentLocale(), "EN_US");  // no language can be loaded
    EXPECT_EQ(engine.commandBuffer().length(), 0);

    // The same window-less globals serve a VT100 engine whose `beep` is never set, so BEL must be
    // ignored rather than called.
    TVT100 vt(globals);
    const uint8_t text[] = {'o', 'k', 7};
    vt.dataAvailable(text, 3);  // no beep handler: nothing happens
    EXPECT_EQ(vt.displayScreen().rowText(0).substr(0, 2), "ok");
}
