// Byte-string helpers shared below the toolkit line. Case folding is ASCII
// only, so names (INI sections and keys, macro names, locale names) compare
// the same way whatever the C library's locale is.
#pragma once

#include <string>
#include <string_view>

bool sameTextIgnoringCase(std::string_view a, std::string_view b);
std::string upperCase(std::string_view text);
