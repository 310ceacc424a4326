// The field description: attribute names in the trace, the mask codes of
// every mask character in each kind of field, repetition and escapes, the
// refusals, and what each position code accepts.
#include <fstream>
#include <sstream>

#include "KeyinFixture.h"

namespace {

using K = TKeyin;

// The codes of a built mask, one token a position: the code's mask
// character for enterable codes, the fixed character in quotes otherwise.
std::string codes(const TKeyin& k) {
    // Builds one token for each position up to fieldLength(). An enterable code is turned back
    // into its mask character, and any other code is shown quoted as the fixed byte it holds. For
    // example, "%9X" comes out as "'9'X": a fixed 9, then a position that takes any character.
    std::string out;
    for (int i = 0; i < k.fieldLength(); ++i) {
        const uint8_t c = k.maskCode(i);
        switch (c) {
        case K::CodeDigit: out += '9'; break;
        case K::CodeSigned: out += '#'; break;
        case K::CodeUpper: out += 'A'; break;
        case K::CodeLetter: out += 'a'; break;
        case K::CodeAny: out += 'X'; break;
        case K::CodeAnyUpper: out += '!'; break;
        case K::CodePoint: out += '.'; break;
        case K::CodeSeparator: out += ','; break;
        // A code outside the eight enterable ones is the literal screen character of a fixed
        // position. It is printed inside quotes so it cannot be mistaken for a mask character of
        // the same spelling.
        default: out += std::string("'") + static_cast<char>(c) + "'"; break;
        }
    }
    return out;
}

}  // namespace

TEST_F(KeyinTest, BuildMaskCodesForEveryMaskCharacter) {
    struct Case {
        uint32_t attributes;
        std::string mask;
        int length;
        int result;  // 0: refused
        const char* codes;
        // The index of the first enterable position, checked only when the mask was accepted. For
        // example, "(AAA)" gives 1 because position 0 is the fixed "(".
        int start;
    };
    // Notable cases: "<\x05X" repeats X five times, and "%" turns the next character into fixed
    // text. Any other character, such as "/" or "(", is also fixed text. An empty mask of length
    // 80 is refused, while length 79 (checked below) gives 79 any-character positions. Point,
    // separator and "#" are mask codes only under Numeric or WholeNum.
    const Case cases[] = {
        {K::Numeric, "999.99", 6, 6, "999.99", 0},
        {0, std::string("<\x05X"), 0, 5, "XXXXX", 0},
        {0, "%9X", 0, 2, "'9'X", 1},
        {0, "%9", 0, 0, "'9'", 0},  // nothing enterable
        {K::Numeric, "A99", 0, 3, "'A'99", 1},
        {K::Numeric, "A", 0, 0, "'A'", 0},
        {0, "", 80, 0, "", 0},
        {0, "", 0, 0, "", 0},
        {0, "Aa!X9#", 0, 6, "Aa!X9#", 0},
        {0, "XX.XX,", 0, 6, "XX'.'XX','", 0},  // point and separator are text here
        {K::WholeNum, "#9,999", 0, 6, "#9,999", 0},
        {K::Numeric, "9#99", 0, 4, "9'#'99", 0},      // "#" only as the sign position
        {K::Numeric, "99.9,9", 0, 6, "99.9','9", 0},  // no separator after the point
        {K::Numeric, "99.9.9", 0, 0, nullptr, 0},     // a second point
        {K::Numeric, std::string("<\x02.9"), 0, 0, nullptr, 0},
        {0, "99/99/99", 0, 8, "99'/'99'/'99", 0},
        {0, "(AAA)", 0, 5, "'('AAA')'", 1},
        {K::JustifySpaces, "AAA", 0, 3, "AAA", 0},
        {K::JustifyZeroes, "AXA", 0, 0, nullptr, 0},  // mixed codes cannot be justified
        {K::JustifyZeroes | K::Numeric, "#99.9", 0, 5, "#99.9", 0},
        {0, "---", 0, 0, nullptr, 0},
        {0, std::string(85, 'X'), 0, 80, nullptr, 0},  // 80 positions kept, the last with its code
        {0, "%%%<", 0, 0, "'%''<'", 0},
    };
    // Attributes are set before each build because they decide how '.', ',' and '#' are read. The
    // codes check is skipped for null expectations, and the start check is skipped for refusals.
    for (const auto& c : cases) {
        keyin.setFaStruct(c.attributes);
        EXPECT_EQ(keyin.buildMask(c.length, c.mask), c.result) << c.mask;
        if (c.codes) {
            EXPECT_EQ(codes(keyin), c.codes) << c.mask;
        }
        if (c.result) {
            EXPECT_EQ(keyin.fieldStart(), c.start) << c.mask;
        }
    }
    keyin.setFaStruct(0);
    keyin.buildMask(0, "");
    // With no mask, the length alone makes the field all CodeAny. At 79 it is one below the 80
    // that the table shows refused.
    EXPECT_EQ(keyin.buildMask(79, ""), 79);
    EXPECT_EQ(codes(keyin), std::string(79, 'X'));
    // Eighty-five X's are cut to 80 positions, and the last one kept is still an enterable CodeAny
    // rather than dropped.
    EXPECT_EQ(keyin.buildMask(0, std::string(85, 'X')), 80);
    EXPECT_EQ(keyin.maskCode(79), K::CodeAny);
}

TEST_F(KeyinTest, DecimalPrefixSetsPointAndSeparator) {
    keyin.setFaStruct(K::Numeric);
    // The four-character prefix "D,_." is consumed and not counted: 12 characters minus 4 leaves 8
    // positions. It swaps the characters the field uses for point and separator. The mask itself
    // still writes them as '.' and ','.
    EXPECT_EQ(keyin.buildMask(0, "D,_.9,999.99"), 8);
    EXPECT_EQ(keyin.decimalPoint(), ',');
    EXPECT_EQ(keyin.separator(), '.');
    EXPECT_EQ(codes(keyin), "9,999.99");
    // A build without the prefix brings back '.' and ',', so the prefix does not carry over to the
    // next mask.
    EXPECT_EQ(keyin.buildMask(0, "999.9"), 5);
    EXPECT_EQ(keyin.decimalPoint(), '.');
    EXPECT_EQ(keyin.separator(), ',');
}

// bValidChar takes the character by reference. "out" is the character after the call, which
// differs from "in" only where a code turns letters to upper case.
TEST_F(KeyinTest, ValidCharPerPositionCode) {
    struct Case {
        uint8_t code;
        uint8_t in;
        bool accepted;
        uint8_t out;
    };
    const Case withoutPoint[] = {
        {K::CodeDigit, '5', true, '5'},      {K::CodeDigit, 'a', false, 'a'},
        {K::CodeDigit, '.', false, '.'},     {K::CodeDigit, ' ', false, ' '},
        {K::CodeSigned, '-', true, '-'},     {K::CodeSigned, '+', true, '+'},
        {K::CodeSigned, ' ', true, ' '},     {K::CodeSigned, '.', false, '.'},
        {K::CodeSigned, 'x', false, 'x'},    {K::CodeUpper, 'q', true, 'Q'},
        {K::CodeUpper, 'Q', true, 'Q'},      {K::CodeUpper, '1', false, '1'},
        {K::CodeLetter, 'q', true, 'q'},     {K::CodeLetter, '-', false, '-'},
        {K::CodeAny, ' ', true, ' '},        {K::CodeAny, 0xE9, true, 0xE9},
        {K::CodeAny, 0x1F, false, 0x1F},     {K::CodeAnyUpper, 'z', true, 'Z'},
        {K::CodeAnyUpper, 0xE9, true, 0xE9}, {K::CodeAnyUpper, 0x09, false, 0x09},
        {K::CodeSeparator, '3', true, '3'},  {'/', '/', false, '/'},
    };
    // The field is started with attributes 0 and no point in the mask. The table below therefore
    // checks the codes as they behave without a decimal point.
    start(0, "XXX");
    for (const auto& c : withoutPoint) {
        uint8_t ch = c.in;
        EXPECT_EQ(keyin.bValidChar(ch, c.code), c.accepted) << int(c.code) << " " << int(c.in);
        EXPECT_EQ(ch, c.out) << int(c.code) << " " << int(c.in);
    }
    // With a decimal point in the mask, the digit codes take the point too.
    start(K::Numeric, "#9.99");
    // Once a Numeric mask holding a point has been started, '.' is taken by the digit, sign, point
    // and separator codes alike.
    for (uint8_t code : {K::CodeDigit, K::CodeSigned, K::CodePoint, K::CodeSeparator}) {
        uint8_t ch = '.';
        EXPECT_TRUE(keyin.bValidChar(ch, code)) << int(code);
    }
}

// As the cases show, Numeric takes leading spaces, one leading sign, separators, and a point at
// either end, but not a lone sign, inner spaces or blanks. WholeNum refuses any point and an
// all-zero value.
TEST_F(KeyinTest, ValidNumberValues) {
    struct Case {
        uint32_t attributes;
        const char* value;
        bool valid;
    };
    const Case cases[] = {
        {K::Numeric, "  12.50", true},  {K::Numeric, "-12.5", true},  {K::Numeric, "-", false},
        {K::Numeric, "1,234.00", true}, {K::Numeric, "12 3", false},  {K::Numeric, "12.", true},
        {K::Numeric, ".5", true},       {K::Numeric, "000", true},    {K::Numeric, "1-2", false},
        {K::WholeNum, "000", false},    {K::WholeNum, " 0010", true}, {K::WholeNum, "1.5", false},
        {K::Numeric, "   ", false},
    };
    for (const auto& c : cases) {
        // Validity depends on whether Numeric or WholeNum is set, so the attributes are set before
        // each value.
        keyin.setFaStruct(c.attributes);
        EXPECT_EQ(keyin.bValidNum(c.value), c.valid) << c.value;
    }
}

TEST_F(KeyinTest, AttributeNamesAreTracedFromLevelSeven) {
    const std::string path = ::testing::TempDir() + "keyin_trace.log";
    // The log is opened and closed for each level and read after Close. Level 6 must leave no
    // attribute names in it, while level 7 must list the mask line and the names.
    for (int level : {6, 7}) {
        globals.logger().Open(path);
        globals.logger().traceOn(true);
        globals.logger().settraceLevel(level);
        keyin.setFaStruct(0x000009);
        globals.logger().Close();
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string log = s.str();
        if (level == 7) {
            EXPECT_NE(log.find("TKeyin::setFaStruct - setting attribute mask - [0x0009] ="),
                      std::string::npos);
            EXPECT_NE(log.find("NoBackup done"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("NoBackup"), std::string::npos) << log;
        }
    }
    std::remove(path.c_str());
    // The high byte is all ones and is dropped. Only the Quiet bit is left in attributes().
    keyin.setFaStruct(0xFF000000u | K::Quiet);
    EXPECT_EQ(keyin.attributes(), static_cast<uint32_t>(K::Quiet));  // bits above 23 are not kept
}

TEST_F(KeyinTest, SmartKeysComeFromTheConfigurationAtEachStart) {
    // The fixture deleted the per-test ini file, so this start uses the default keys checked
    // below.
    start(K::Next, "XXXXX");
    EXPECT_EQ(keyin.smartKeys().next, '/');
    EXPECT_EQ(keyin.smartKeys().done, '\'');
    EXPECT_EQ(keyin.smartKeys().backup, '[');
    IniFile ini(iniPath);
    ASSERT_TRUE(ini.writeInteger("keys", "nextkey", 45));
    // 45 is '-', the new next key. The done key is written as 0x144, and its low byte, 'D', is
    // what takes effect.
    ASSERT_TRUE(ini.writeInteger("keys", "donekey", 0x100 + 'D'));  // only the low byte counts
    start(K::Next | K::Done, "XXXXX");
    EXPECT_EQ(keyin.smartKeys().done, 'D');
    box.press("/");
    // After the restart, "/" is no longer the next key, so typing it only fills the field and
    // nothing reaches the host.
    EXPECT_EQ(sent(), "");  // "/" is data now
    box.down(0x24);         // Home: back to the field start
    box.press("-");
    // The new next key, '-', pressed at the field start, sends an LMR reply to the host.
    EXPECT_EQ(sent(), lmr("6"));
}
