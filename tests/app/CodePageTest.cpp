// IconvCodePage's capitals: letters of a single-byte code page through
// Unicode, a double-byte code page's character pairs left alone.
#include <gtest/gtest.h>

#include "platform/qt/IconvCodePage.h"

TEST(CodePageTest, UpperCaseFollowsTheCodePagesLetters) {
    IconvCodePage codePage;
    struct Case {
        int codePage;
        std::string in, out;
    } cases[] = {
        {1252, "caf\xE9 na\xEFve", "CAF\xC9 NA\xCFVE"},
        {1252, "\xFF", "\x9F"},  // y with diaeresis has its capital at 0x9F
        {1252,
         "stra\xDF"
         "e",
         "STRA\xDF"
         "E"},                                  // sharp s has no one-letter capital
        {1252, "1-2_3 \xB5", "1-2_3 \xB5"},     // micro sign: its capital is not in 1252
        {437, "\x82\x87\x81", "\x90\x80\x9A"},  // e acute, c cedilla, u umlaut
        {1251, "\xE4\xE0", "\xC4\xC0"},         // Cyrillic
        // Shift-JIS: the trail byte of a pair may look like a letter.
        {932,
         std::string("a\x88"
                     "a") +
             "b",
         std::string("A\x88"
                     "a") +
             "B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codePage.upperCase(c.codePage, c.in), c.out) << c.codePage << " " << c.in;
    }
}
