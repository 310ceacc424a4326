// TKeyin: the description of a field: the attribute mask, the field mask
// and its per-position codes, the character and value checks, the numeric
// formatting and the justification of a finished value.
#include <algorithm>
#include <cctype>
#include <string>

#include "core/Globals.h"
#include "keyin/Keyin.h"

namespace {

struct AttributeName {
    uint32_t bit;
    const char* name;
};

// In the order the trace lists them.
constexpr AttributeName kAttributeNames[] = {
    {TKeyin::NoBackup, "NoBackup"},
    {TKeyin::EnterClear, "EnterClear"},
    {TKeyin::Required, "required"},
    {TKeyin::Done, "done"},
    {TKeyin::QueryTable, "querytable"},
    {TKeyin::Next, "next"},
    {TKeyin::Down, "down"},
    {TKeyin::Bypass, "bypass"},
    {TKeyin::AlphaContinue, "AlphaContinue"},
    {TKeyin::Continuous, "continuous"},
    {TKeyin::AllRequired, "AllRequired"},
    {TKeyin::WholeNum, "wholenum"},
    {TKeyin::Numeric, "numeric"},
    {TKeyin::TrailSpaces, "trailspaces"},
    {TKeyin::JustifyZeroes, "justifyzeroes"},
    {TKeyin::JustifySpaces, "justifyspaces"},
    {TKeyin::NoEraseLine24, "NoEraseLine24"},
    {TKeyin::Quiet, "quiet"},
    {TKeyin::FixedChars, "fixedchars"},
    {TKeyin::NoEraseUSL, "NoEraseUSL"},
    {TKeyin::Preclear, "Preclear"},
    {TKeyin::DollarSign, "DollarSign"},
    {TKeyin::Slash, "Slash"},
    {TKeyin::IgnoreAll, "IgnoreAll"},
};

// These helpers compare ASCII ranges only, with no dependence on the locale.
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Codes from CodeDigit to CodeSeparator mark enterable positions; any other byte in codes_ is a
// literal mask character.
bool isCode(uint8_t c) { return c >= TKeyin::CodeDigit && c <= TKeyin::CodeSeparator; }

}  // namespace

// Only the low 24 bits are kept. The names are built only when level 7 is traced.
void TKeyin::setFaStruct(uint32_t mask) {
    attributes_ = mask & 0xFFFFFFu;
    tracef(7, "TKeyin::setFaStruct - setting attribute mask - [0x%4.4X] =", attributes_);
    if (!globals_.logger().wants(7)) return;
    std::string names;
    for (const auto& a : kAttributeNames) {
        if (!(attributes_ & a.bit)) continue;
        if (!names.empty()) names += ' ';
        names += a.name;
    }
    trace(7, names);
}

// Returns the field length, or 0 for a refused mask. A leading 'D' takes the decimal point from
// byte 1 and the separator from byte 3; byte 2 is skipped. Example: "D,x." gives ',' as the point
// and '.' as the separator.
int TKeyin::buildMask(int length, std::string_view mask) {
    trace(7, "TKeyin::buildMask");
    decimalPoint_ = '.';
    separator_ = ',';
    if (!mask.empty() && mask[0] == 'D') {
        if (mask.size() > 1) decimalPoint_ = static_cast<uint8_t>(mask[1]);
        if (mask.size() > 3) separator_ = static_cast<uint8_t>(mask[3]);
        mask.remove_prefix(std::min<size_t>(4, mask.size()));
    }
    codes_.fill(CodeAny);
    fieldStart_ = 0;
    const bool numeric = numericField();
    const bool justify = has(JustifyZeroes) || has(JustifySpaces);

    // With no mask, every position takes any character; a length outside 1 to MaxMaskPositions - 1
    // gives 0.
    if (mask.empty()) {
        if (length <= 0 || length >= MaxMaskPositions) {
            fieldLength_ = 0;
            return 0;
        }
        fieldLength_ = length;
        return fieldLength_;
    }

    int n = 0;
    bool sawPoint = false;
    bool sawEnterable = false;
    bool refused = false;
    for (size_t i = 0; i < mask.size() && n < MaxMaskPositions; ++i) {
        int count = 1;
        uint8_t c = static_cast<uint8_t>(mask[i]);
        // '<' is followed by a raw count byte, not a digit, and then the character to repeat; a
        // mask cut short stops the scan.
        if (c == '<') {
            if (i + 1 >= mask.size()) break;
            count = static_cast<uint8_t>(mask[++i]);
            if (i + 1 >= mask.size()) break;
            c = static_cast<uint8_t>(mask[++i]);
        }
        bool fixed = false;
        // '%' makes the next character a literal even when it is a code letter.
        if (c == '%') {
            if (i + 1 >= mask.size()) break;
            c = static_cast<uint8_t>(mask[++i]);
            fixed = true;
        }
        uint8_t code = c;
        if (!fixed) {
            switch (c) {
            case '9': code = CodeDigit; break;
            // The sign position of a number is its first enterable one.
            case '#': code = (!numeric || !sawEnterable) ? CodeSigned : c; break;
            // In numeric fields these letters stay literal characters.
            case 'A': code = numeric ? c : CodeUpper; break;
            case 'a': code = numeric ? c : CodeLetter; break;
            case 'X': code = numeric ? c : CodeAny; break;
            case '!': code = numeric ? c : CodeAnyUpper; break;
            // In a text field '.' is a literal; a second point in a numeric field refuses the
            // mask.
            case '.':
                if (numeric) {
                    if (sawPoint) refused = true;
                    sawPoint = true;
                    code = CodePoint;
                }
                break;
            // A comma is a separator only before the point.
            case ',': code = (numeric && !sawPoint) ? CodeSeparator : c; break;
            default: break;
            }
        }
        // A repeated point is still a second point.
        if (code == CodePoint && count > 1) refused = true;
        for (int k = 0; k < count && n < MaxMaskPositions; ++k) {
            codes_[static_cast<size_t>(n)] = code;
            if (isCode(code) && !sawEnterable) {
                sawEnterable = true;
                fieldStart_ = n;
            }
            ++n;
        }
    }
    fieldLength_ = n;
    if (n == 0 && length > 0 && length < MaxMaskPositions) {
        // A mask of nothing but repeat counts of zero is no mask.
        fieldLength_ = length;
        codes_.fill(CodeAny);
        return fieldLength_;
    }
    // fieldLength_ keeps n even when 0 is returned.
    if (refused || !sawEnterable) return 0;
    // Justification moves characters across positions, so a justified text field whose enterable
    // positions carry mixed codes is refused.
    if (!numeric && justify) {
        uint8_t first = 0;
        for (int i = 0; i < n; ++i) {
            const uint8_t code = codes_[static_cast<size_t>(i)];
            if (!isCode(code)) continue;
            if (first == 0)
                first = code;
            else if (code != first)
                return 0;
        }
    }
    return fieldLength_;
}

// ch may be rewritten to upper case. Digit, point and separator positions take the decimal point
// only when the field has a decimal position. CodeAny takes every byte from 0x20 up, including
// those above 0x7F, and unknown codes take nothing.
bool TKeyin::bValidChar(uint8_t& ch, uint8_t code) const {
    const bool hasPoint = decimalPos_ > 0;
    switch (code) {
    case CodeDigit:
    case CodePoint:
    case CodeSeparator: return isDigit(ch) || (hasPoint && ch == decimalPoint_);
    case CodeSigned:
        return isDigit(ch) || ch == '-' || ch == '+' || ch == ' ' || (hasPoint && ch == decimalPoint_);
    case CodeUpper:
        if (!isLetter(ch)) return false;
        ch = static_cast<uint8_t>(std::toupper(ch));
        return true;
    case CodeLetter: return isLetter(ch);
    case CodeAny: return ch >= 0x20;
    case CodeAnyUpper:
        if (ch < 0x20) return false;
        if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
        return true;
    default: return false;
    }
}

// Blanks are trimmed at both ends, then an optional minus, digits mixed with separators, and with
// Numeric but not WholeNum a point and more digits. Example: " -1,234.50 " passes; "-" fails for
// lack of digits, and a WholeNum "000" fails for lack of a nonzero digit.
bool TKeyin::bValidNum(std::string_view value) const {
    size_t i = 0;
    const size_t n = value.size();
    auto at = [&](size_t k) { return static_cast<uint8_t>(value[k]); };
    while (i < n && at(i) == ' ') ++i;
    size_t end = n;
    while (end > i && at(end - 1) == ' ') --end;
    if (i < end && at(i) == '-') ++i;
    size_t digits = 0;
    bool nonZero = false;
    // Separators may stand anywhere among the whole digits; their grouping is not checked.
    while (i < end && (isDigit(at(i)) || at(i) == separator_)) {
        if (isDigit(at(i))) {
            ++digits;
            if (at(i) != '0') nonZero = true;
        }
        ++i;
    }
    if (has(Numeric) && !has(WholeNum) && i < end && at(i) == decimalPoint_) {
        ++i;
        while (i < end && isDigit(at(i))) {
            ++digits;
            if (at(i) != '0') nonZero = true;
            ++i;
        }
    }
    if (i != end || digits == 0) return false;  // "-" alone, or stray characters
    if (has(WholeNum) && !nonZero) return false;
    return true;
}

// Maps Windows virtual-key codes to the numbers 0 to 31 that index fkeyMask_, with -1 meaning no
// function key. With Ctrl, only P counts.
int TKeyin::functionKeyNumber(uint32_t vk, bool shift, bool ctrl) {
    if (ctrl) return vk == 0x50 ? 16 : -1;  // Ctrl+P
    switch (vk) {
    case 0x24: return shift ? -1 : 0;   // Home
    case 0x74: return shift ? 14 : 1;   // F5
    case 0x75: return shift ? 13 : 2;   // F6
    case 0x76: return shift ? 11 : 3;   // F7
    case 0x77: return shift ? 10 : 4;   // F8
    case 0x78: return shift ? 29 : 5;   // F9
    case 0x79: return shift ? 9 : 6;    // F10
    case 0x21: return shift ? -1 : 7;   // Page Up
    case 0x22: return shift ? -1 : 8;   // Page Down
    case 0x7B: return shift ? -1 : 12;  // F12
    case 0x72: return shift ? 19 : 17;  // F3
    case 0x73: return shift ? 15 : 18;  // F4
    case 0x70: return shift ? 21 : 31;  // F1
    case 0x71: return shift ? 20 : 27;  // F2
    case 0x7A: return shift ? 28 : 30;  // F11
    case 0x26: return shift ? -1 : 22;  // Up
    case 0x28: return shift ? -1 : 23;  // Down
    case 0x27: return shift ? -1 : 24;  // Right
    case 0x25: return shift ? -1 : 25;  // Left
    case 0x23: return shift ? -1 : 26;  // End
    default: return -1;
    }
}

// ---- formatting of a finished value ------------------------------------------------

bool TKeyin::formattedNumber() const {
    // Only numeric fields with a decimal position or a separator in the mask get laid out.
    if (!numericField()) return false;
    if (decimalPos_ > 0) return true;
    for (int i = 0; i < fieldLength_; ++i)
        if (codes_[static_cast<size_t>(i)] == CodeSeparator) return true;
    return false;
}

void TKeyin::vInsertFormat() {
    trace(7, "TKeyin::vInsertFormat");
    if (!formattedNumber()) return;
    // The value as typed: its sign, its digits, and where a point was typed.
    bool negative = false;
    std::string intDigits, fracDigits;
    bool point = false;
    // Separators and any other characters are dropped here; the layout below puts separators back
    // from the mask.
    for (int i = 0; i < fieldLength_; ++i) {
        if (!enterable(i)) continue;
        const uint8_t c = data_[static_cast<size_t>(i)];
        if (c == '-')
            negative = true;
        else if (decimalPos_ > 0 && c == decimalPoint_)
            point = true;
        else if (isDigit(c))
            (point ? fracDigits : intDigits) += static_cast<char>(c);
    }
    if (intDigits.empty() && fracDigits.empty()) return;  // nothing to format
    if (decimalPos_ > 0) {
        // Example with 2 decimals: "1234" typed without a point gives whole digits "12" and
        // decimals "34", while "5" gives no whole digits and decimals "05".
        if (!point) {
            // The last digits typed are the decimals.
            const size_t take = std::min(intDigits.size(), static_cast<size_t>(decimalDigits_));
            fracDigits = intDigits.substr(intDigits.size() - take);
            intDigits.resize(intDigits.size() - take);
            // Fewer digits than decimals: they are the last decimals.
            fracDigits.insert(0, static_cast<size_t>(decimalDigits_) - fracDigits.size(), '0');
        }
        // Decimal places left blank are zeros.
        if (fracDigits.size() < static_cast<size_t>(decimalDigits_))
            fracDigits.append(static_cast<size_t>(decimalDigits_) - fracDigits.size(), '0');
    }
    // Laid out on the mask, aligned on its decimal position: decimals to
    // the right of the point, whole digits right to left before it, a
    // separator wherever the mask has one and digits remain to its left.
    std::array<uint8_t, MaxData + 1> out = data_;
    for (int i = 0; i < fieldLength_; ++i)
        if (enterable(i)) out[static_cast<size_t>(i)] = ' ';
    // pointAt is zero-based; without a decimal position the whole digits end at the last position.
    const int pointAt = decimalPos_ > 0 ? decimalPos_ - 1 : fieldLength_;
    if (decimalPos_ > 0) {
        out[static_cast<size_t>(pointAt)] = decimalPoint_;
        size_t k = 0;
        for (int i = pointAt + 1; i < fieldLength_ && k < fracDigits.size(); ++i)
            if (enterable(i)) out[static_cast<size_t>(i)] = static_cast<uint8_t>(fracDigits[k++]);
        if (k < fracDigits.size()) intDigits += "?";  // cannot fit: fails validation below
    }
    int i = pointAt - 1;
    int left = static_cast<int>(intDigits.size());
    // Positions are filled right to left, and a separator position takes separator_ without using
    // up a digit. Example: "1234" on "9,999" gives "1,234", but "123" gives " 123", because no
    // digit is left for the separator.
    while (left > 0 && i >= 0) {
        if (enterable(i)) {
            if (codes_[static_cast<size_t>(i)] == CodeSeparator) {
                out[static_cast<size_t>(i)] = separator_;
            } else {
                out[static_cast<size_t>(i)] = static_cast<uint8_t>(intDigits[static_cast<size_t>(--left)]);
            }
        }
        --i;
    }
    while (i >= 0 && !enterable(i)) --i;
    if (left > 0 || (negative && i < 0)) {
        // The value does not fit the mask: left as typed, so that the check
        // of the value refuses it.
        data_[static_cast<size_t>(fieldStart_)] = '?';
        return;
    }
    if (negative) out[static_cast<size_t>(i)] = '-';
    data_ = out;
    // The layout rebuilds every byte, so the double-byte marks no longer apply.
    std::fill(marks_.begin(), marks_.end(), 0);
}

// The enterable characters are gathered, trimmed, then right-aligned over the enterable slots with
// '0' or ' '; a value longer than the slots keeps its rightmost characters. Example: 5 slots,
// JustifyZeroes, "-12" gives "-0012".
void TKeyin::vJustifyField() {
    trace(7, "TKeyin::vJustifyField");
    const bool zeroes = has(JustifyZeroes);
    if (zeroes || has(JustifySpaces)) {
        std::string value;
        for (int i = 0; i < fieldLength_; ++i)
            if (enterable(i)) value += static_cast<char>(data_[static_cast<size_t>(i)]);
        const size_t first = value.find_first_not_of(' ');
        // An all-blank field is left as it is.
        if (first == std::string::npos) return;
        value = value.substr(first, value.find_last_not_of(' ') - first + 1);
        int slots = 0;
        for (int i = 0; i < fieldLength_; ++i) slots += enterable(i) ? 1 : 0;
        std::string out(static_cast<size_t>(slots) - std::min(value.size(), static_cast<size_t>(slots)),
                        zeroes ? '0' : ' ');
        // A minus sign stays in front of the zeros that fill a number.
        if (zeroes && !value.empty() && value[0] == '-' && !out.empty()) {
            out[0] = '-';
            value.erase(0, 1);
            out += '0';
        }
        out += value;
        out = out.substr(out.size() - static_cast<size_t>(slots));
        size_t k = 0;
        for (int i = 0; i < fieldLength_; ++i)
            if (enterable(i)) data_[static_cast<size_t>(i)] = static_cast<uint8_t>(out[k++]);
        std::fill(marks_.begin(), marks_.end(), 0);
        return;
    }
    // TrailSpaces applies only to text fields that are not justified: positions after dataEnd()
    // are blanked.
    if (numericField()) return;
    if (has(TrailSpaces)) {
        for (int i = dataEnd(); i < fieldLength_; ++i)
            if (enterable(i)) data_[static_cast<size_t>(i)] = ' ';
    }
}

// Numeric fields are checked as one string by bValidNum, and text fields character by character.
// Blanks inside the text pass here; iProcessField checks them separately for AllRequired.
bool TKeyin::validate() {
    const int end = fieldLength_;
    if (numericField()) {
        std::string value;
        for (int i = 0; i < end; ++i)
            if (enterable(i)) value += static_cast<char>(data_[static_cast<size_t>(i)]);
        return bValidNum(value);
    }
    // Every character between the leading and trailing blanks must be one
    // its position takes (a double-byte second byte goes with its first).
    int first = 0;
    while (first < end && (!enterable(first) || data_[static_cast<size_t>(first)] == ' ')) ++first;
    const int last = dataEnd();
    for (int i = first; i < last; ++i) {
        if (!enterable(i) || marks_[static_cast<size_t>(i)] == 2) continue;
        uint8_t c = data_[static_cast<size_t>(i)];
        if (c == ' ') continue;
        if (!bValidChar(c, codes_[static_cast<size_t>(i)])) return false;
    }
    return true;
}
