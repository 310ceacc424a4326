// The interpreter allocates nothing per byte, per command or per block: a
// typical screen stream fed again, once the engine is warm, costs no
// allocations beyond the two that the screen model makes to save what lies
// under each window it opens.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "Harness.h"

// The replacement operator new below takes its memory from malloc, so
// free is the matching release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// Allocations of at least this many bytes fail while it is non-zero.
std::atomic<std::size_t> failFrom{0};
}  // namespace

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t limit = failFrom.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string typicalScreen(int n) {
    const int L = 0xFC;
    B s = B{L, 0x24, 0, 0x1E, L, 0x21, 1, 1, L, 0x35, 0x4F} + "ORDER ENTRY   screen " + std::to_string(n);
    s = s + B{L, 0x35, 0x1E, L, 0x2B, 3, 2, 20, 78, 0x1F, 0x1E, 5};
    for (int r = 4; r < 20; ++r) {
        s = s + B{L, 0x21, r + 1, 4, L, 0x35, 0x1B} + "Item" + B{L, 0x35, 0x1E} + "  Widget assembly";
        s = s + B{L, 0x21, r + 1, 60, L, 0x33, 0x2E, 0x1E} + "12.50" + B{0};
    }
    s = s + B{L, 0x21, 21, 3, L, 0x59} + std::string(74, '\xC4') + B{0x14};
    s = s + B{L, 0x2C, 8, 20, 14, 60, 0x4E, 5, L, 0x21, 10, 24} + "Confirm order? (Y/N)" + B{L, 0x2D, 0};
    s = s + B{L, 0x39, 1, L, 0x3B, 0x70, 0x0A} + "F1 Help  F3 Exit" + B{0, L, 0x22, L, 0x36, 5};
    return s;
}

}  // namespace

TEST(Allocation, NonePerByteOrCommandOnceWarm) {
    Harness h;
    std::string stream;
    for (int i = 0; i < 10; ++i) stream += typicalScreen(i);
    auto feedAll = [&] {
        for (size_t pos = 0; pos < stream.size(); pos += 2048)
            h.engine.dataAvailable(reinterpret_cast<const uint8_t*>(stream.data()) + pos,
                                   static_cast<int>(std::min<size_t>(2048, stream.size() - pos)));
    };
    feedAll();  // warm: buffers and reply storage reach their sizes
    h.link.sent.reserve(h.link.sent.size() * 4 + 100000);
    const long windows = 10;
    allocations = 0;
    counting = true;
    feedAll();
    counting = false;
    EXPECT_LE(allocations.load(), 2 * windows) << "over " << stream.size() << " bytes";
}

TEST(Allocation, ABlockThatCannotBeAddedIsDroppedAndLogged) {
    const std::string path = ::testing::TempDir() + "grow_failure.log";
    Harness h;
    h.globals.logger().Open(path);
    h.globals.logger().traceOn(true);
    h.feed(B{0xFC, 0x21, 2, 2} + "kept");
    // The buffer (32,767 bytes) would have to grow to 40,000 bytes at the
    // least (the engine asks for twice its size first, then for exactly
    // what it needs).
    const std::string block(40000, 'x');
    failFrom = 30000;
    h.feed(block);
    failFrom = 0;
    EXPECT_EQ(h.text(1), " kept");
    EXPECT_EQ(h.engine.commandBuffer().length(), 0);
    h.feed("on");
    EXPECT_EQ(h.text(1), " kepton");
    h.globals.logger().Close();
    std::ifstream in(path, std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("Fatal Error in CmdBuffer addition - data is lost."), std::string::npos);
    std::remove(path.c_str());
}

TEST(Allocation, AnIncompleteCommandSurvivesADroppedBlock) {
    Harness h;
    h.feed(B{0xFC, 0x3A} + "us");  // uslstring waiting for its NUL
    const std::string block(40000, 'x');
    failFrom = 30000;
    h.feed(block);
    failFrom = 0;
    EXPECT_EQ(h.engine.commandBuffer().remaining(), 4);
    h.feed(B{'l', 0});
    EXPECT_EQ(h.screen().getText(24, 0, 3), "usl");
}

TEST(Allocation, BlocksQueuedWhileBusyAreBounded) {
    Harness h;
    h.shell.whileOpening = [&h] {
        h.shell.whileOpening = nullptr;
        h.feed(std::string(TCustomProtocol::MaxQueuedBytes - 1, '\0'));  // kept
        h.feed("xy");                                                    // over the limit: lost
        h.feed("z");                                                     // kept
    };
    h.feed(B{0xFC, 0x4B} + "prog" + B{0});
    EXPECT_EQ(h.text(0), "z");
    EXPECT_EQ(h.engine.commandBuffer().length(), 0);
}
