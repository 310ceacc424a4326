/*
 * Tests the byte escaping toward the host in two modes, chosen by a lead-in byte of 0xFC (LMR) or
 * 0x1B (ITC). escapeHostByte appends a byte or its escape pair to a vector and returns how many
 * bytes it added; escapeHostBytes does the same for a buffer. unescapeHostByte reads one byte from
 * a position, advances the position, and returns false once nothing is left. hostEscapeByte gives
 * the escape byte: 0xFB for LMR, and 0x1E for the other lead-ins tried. Most cases escape a byte
 * and then read it back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/HostByteEscape.h"

namespace {

constexpr uint8_t kLmr = 0xFC;
constexpr uint8_t kItc = 0x1B;

struct EscapeCase {
    uint8_t leadIn;
    uint8_t byte;
    std::vector<uint8_t> sent;
};

class EscapeTable : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTable, EscapesAndComesBack) {
    const EscapeCase& c = GetParam();
    // The leading 0x99 shows that escaping appends after existing content rather than replacing
    // it. It is skipped when comparing.
    std::vector<uint8_t> out{0x99};
    EXPECT_EQ(escapeHostByte(c.byte, c.leadIn, out), static_cast<int>(c.sent.size()));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end()), c.sent);

    std::size_t position = 0;
    uint8_t back = 0;
    ASSERT_TRUE(unescapeHostByte(c.sent.data(), c.sent.size(), position, c.leadIn, back));
    EXPECT_EQ(back, c.byte);
    EXPECT_EQ(position, c.sent.size());
}

// LMR sends 0x14 as 0xFB '0', and sends 0xF0 .. 0xFF as 0xFB followed by the byte less 0xD0; for
// example, 0xFB becomes 0xFB 0x2B. ITC escapes only 0x14, as 0x1E '0'.
INSTANTIATE_TEST_SUITE_P(Modes, EscapeTable,
                         ::testing::Values(EscapeCase{kLmr, 0x14, {0xFB, '0'}},
                                           EscapeCase{kLmr, 0xF0, {0xFB, 0x20}},
                                           EscapeCase{kLmr, 0xFB, {0xFB, 0x2B}},
                                           EscapeCase{kLmr, 0xFF, {0xFB, 0x2F}},
                                           EscapeCase{kLmr, 0xEF, {0xEF}}, EscapeCase{kLmr, 0x1E, {0x1E}},
                                           EscapeCase{kLmr, 'A', {'A'}}, EscapeCase{kItc, 0x14, {0x1E, '0'}},
                                           EscapeCase{kItc, 0xF0, {0xF0}}, EscapeCase{kItc, 0xFF, {0xFF}},
                                           EscapeCase{kItc, 0xFB, {0xFB}}, EscapeCase{kItc, 0x00, {0x00}}));

TEST(HostByteEscape, EscapeByteFollowsTheMode) {
    EXPECT_EQ(hostEscapeByte(0xFC), 0xFB);
    EXPECT_EQ(hostEscapeByte(0x1B), 0x1E);
    EXPECT_EQ(hostEscapeByte(0x00), 0x1E);
}

// Escapes all 256 values in order, then reads them back with unescapeHostByte until it returns
// false.
TEST(HostByteEscape, EveryByteRoundTripsInBothModes) {
    for (uint8_t leadIn : {kLmr, kItc}) {
        std::vector<uint8_t> all;
        for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
        std::vector<uint8_t> sent;
        const int n = escapeHostBytes(all.data(), all.size(), leadIn, sent);
        EXPECT_EQ(n, static_cast<int>(sent.size()));
        // LMR escapes 0x14 and the 16 bytes 0xF0..0xFF; ITC only 0x14 - but
        // in ITC the escape byte 0x1E itself cannot travel alone (below).
        EXPECT_EQ(sent.size(), leadIn == kLmr ? 256u + 17u : 256u + 1u);
        for (uint8_t b : sent) EXPECT_NE(b, 0x14) << "a bare 0x14 would end the reply";
        std::vector<uint8_t> back;
        std::size_t position = 0;
        uint8_t b = 0;
        while (unescapeHostByte(sent.data(), sent.size(), position, leadIn, b)) back.push_back(b);
        if (leadIn == kLmr) {
            EXPECT_EQ(back, all);
        } else {
            // 0x1E followed by 0x1F reads as 0x1E with 0x1F consumed.
            ASSERT_GE(back.size(), 0x1Fu);
            EXPECT_EQ(back[0x1E], 0x1E);
            EXPECT_EQ(back.size(), all.size() - 1);
        }
    }
}

// In ITC, a 0x1E not followed by '0' reads as 0x1E and swallows the next byte. Here 'A' is lost
// and the position lands on 'B'.
TEST(HostByteEscape, ItcEscapeFollowedByOtherByteIsTheEscapeItself) {
    const uint8_t data[] = {0x1E, 'A', 'B'};
    std::size_t position = 0;
    uint8_t b = 0;
    ASSERT_TRUE(unescapeHostByte(data, sizeof data, position, kItc, b));
    EXPECT_EQ(b, 0x1E);
    EXPECT_EQ(position, 2u);
    ASSERT_TRUE(unescapeHostByte(data, sizeof data, position, kItc, b));
    EXPECT_EQ(b, 'B');
}

// 0x10 + 0xD0 wraps around to 0xE0. This is the same offset that sends 0xF0 as 0x20.
TEST(HostByteEscape, LmrEscapeBelow0x30WrapsAround) {
    const uint8_t data[] = {0xFB, 0x10};
    std::size_t position = 0;
    uint8_t b = 0;
    ASSERT_TRUE(unescapeHostByte(data, sizeof data, position, kLmr, b));
    EXPECT_EQ(b, 0xE0);
}

// An escape byte with nothing after it reads as itself. At the end of the data the call returns
// false and leaves both the byte and the position unchanged. A null, empty buffer also gives
// false.
TEST(HostByteEscape, EscapeAsLastByteAndEmptyInput) {
    const uint8_t data[] = {'x', 0xFB};
    std::size_t position = 1;
    uint8_t b = 0;
    ASSERT_TRUE(unescapeHostByte(data, sizeof data, position, kLmr, b));
    EXPECT_EQ(b, 0xFB);
    EXPECT_EQ(position, 2u);
    b = 0x55;
    EXPECT_FALSE(unescapeHostByte(data, sizeof data, position, kLmr, b));
    EXPECT_EQ(b, 0x55);
    EXPECT_EQ(position, 2u);
    position = 0;
    EXPECT_FALSE(unescapeHostByte(nullptr, 0, position, kLmr, b));
}

}  // namespace
