// Bad input: random bytes and truncated commands, in blocks of random
// sizes, for a bounded long run. The engine must neither crash nor stop
// consuming, and what it keeps between blocks stays under the cap. SEED and
// ROUNDS in the environment pick another random run or a longer one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "Harness.h"
#include "macros/Macros.h"

namespace {

// The most the command buffer may hold between blocks: an incomplete
// command up to the cap, the finished bytes before it until they are
// compacted away, and one more block.
constexpr int32_t kMaxHeld = TDIVuze::MaxIncompleteCommand + TCustomProtocol::CompactThreshold + 2048;

// Random bytes leaning towards what makes the interpreter work: lead-ins,
// command codes, small parameters, NULs and 0x14.
std::string hostileStream(std::mt19937& rng, size_t length) {
    std::string s;
    s.reserve(length);
    std::uniform_int_distribution<int> kind(0, 9), byte(0, 255), code(0x20, 0x5F), small(0, 30);
    while (s.size() < length) {
        switch (kind(rng)) {
        case 0:
            s += static_cast<char>(0xFC);
            s += static_cast<char>(code(rng));
            break;
        case 1:
            s += '\x1B';
            s += static_cast<char>(code(rng));
            break;
        case 2:
            s += '\x1E';
            s += static_cast<char>(small(rng) % 10);
            break;
        case 3: s += static_cast<char>(small(rng)); break;
        case 4: s += '\0'; break;
        case 5: s += '\x14'; break;
        default: s += static_cast<char>(byte(rng)); break;
        }
    }
    return s;
}

}  // namespace

TEST(Robustness, RandomBytesInRandomBlocks) {
    std::mt19937 rng(std::getenv("SEED") ? std::atoi(std::getenv("SEED")) : 20261212);
    Harness h;
    std::uniform_int_distribution<size_t> blockSize(1, 2048);
    size_t fed = 0;
    for (int round = 0; round < (std::getenv("ROUNDS") ? std::atoi(std::getenv("ROUNDS")) : 40); ++round) {
        const std::string stream = hostileStream(rng, 50000);
        size_t pos = 0;
        while (pos < stream.size()) {
            const size_t n = std::min(blockSize(rng), stream.size() - pos);
            h.feed(stream.substr(pos, n));
            pos += n;
            fed += n;
            ASSERT_LE(h.engine.commandBuffer().length(), kMaxHeld) << "after " << fed << " bytes";
        }
        h.sent();  // replies are not checked here, only that the run goes on
    }
    // The engine still works normally afterwards.
    // End any open string, block or aux port write (up to 65,535 bytes),
    // then go back to LMR mode.
    h.feed(std::string(70000, '\0') + std::string(1, '\x14'));
    h.feed(B{0x1E, 0});
    h.feed(B{0xFC, 0x5F, 0, 0xFC, 0x25, 0xFC, 0x21, 1, 1} + "alive");
    EXPECT_EQ(h.text(0), "alive");
}

TEST(Robustness, RandomBlocksArrivingInsideCommands) {
    // Each program the host starts lets another random block arrive while
    // its command runs, as a window's message loop would.
    std::mt19937 rng(std::getenv("SEED") ? std::atoi(std::getenv("SEED")) : 5);
    Harness h;
    std::uniform_int_distribution<size_t> blockSize(1, 2048);
    int inside = 0;
    h.shell.whileOpening = [&] {
        ++inside;
        h.feed(hostileStream(rng, blockSize(rng)));
    };
    for (int round = 0; round < 10; ++round) {
        const std::string stream = hostileStream(rng, 50000);
        for (size_t pos = 0; pos < stream.size();) {
            const size_t n = std::min(blockSize(rng), stream.size() - pos);
            h.feed(stream.substr(pos, n) + std::string(B{0xFC, 0x4B}) + "prog" + std::string(1, '\0'));
            pos += n;
            ASSERT_LE(h.engine.commandBuffer().length(), kMaxHeld);
        }
        h.sent();
    }
    EXPECT_GT(inside, 20);
    h.shell.whileOpening = nullptr;
    h.feed(std::string(70000, '\0') + std::string(1, '\x14'));
    h.feed(B{0x1E, 0});
    h.feed(B{0xFC, 0x5F, 0, 0xFC, 0x25, 0xFC, 0x21, 1, 1} + "alive");
    EXPECT_EQ(h.text(0), "alive");
}

TEST(Robustness, EveryCommandTruncatedAtEveryLength) {
    // Each command cut after 0 .. 6 parameter bytes, followed by junk and a
    // recovery sequence. Nothing may crash and nothing may be left waiting
    // once the strings and blocks are closed.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int lead : {0xFC, 0x1B}) {
        for (int code = 0x20; code <= 0x5F; ++code) {
            for (int cut = 0; cut <= 6; ++cut) {
                Harness h;
                if (lead == 0x1B) h.feed(B{0x1E, 1});
                std::string s = B{lead, code};
                for (int i = 0; i < cut; ++i) s += static_cast<char>(byte(rng));
                h.feed(s);
                h.feed(std::string(300, '\0') + std::string(300, '\x14'));
                ASSERT_EQ(h.engine.commandBuffer().length(), 0)
                    << std::hex << "lead-in " << lead << " code " << code << " cut " << std::dec << cut;
            }
        }
    }
}

TEST(Robustness, OversizedIncompleteCommandsAreDroppedEachTime) {
    Harness h;
    const std::string never = std::string(B{0xFC, 0x59}) + std::string(2048, '\xB0');  // no 0x14
    for (int i = 0; i < 200; ++i) {
        h.feed(i % 40 == 0 ? never : never.substr(2));
        ASSERT_LE(h.engine.commandBuffer().length(), TDIVuze::MaxIncompleteCommand + 2048);
    }
}

TEST(Robustness, LongMacroDefinitionsStayBounded) {
    Harness h;
    h.feed(B{0xFC, 0x3E} + "big" + B{0});
    const std::string chunk(2048, 'x');
    for (int i = 0; i < 600; ++i) h.feed(chunk);  // 1.2 MB of text while defining
    h.feed(B{0xFC, 0x3F});
    const TMacro* m = h.engine.macros().macroAt(0);
    ASSERT_NE(m, nullptr);
    EXPECT_LE(m->capacity(), TMacros::MaxMacroCapacity);
    EXPECT_LT(m->length(), m->capacity());
}
