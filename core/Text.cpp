/*
 * Folds letter case for byte strings, touching only ASCII A–Z and a–z, so bytes above 127 never
 * change. The comparison lowers both sides byte by byte; upperCase raises a copy.
 */
#include "core/Text.h"

namespace {
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
    // Strings of different lengths can never match, so "abc" and "ABCD" return false before any
    // byte is folded.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::string upperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upperAscii(c);
    return result;
}
