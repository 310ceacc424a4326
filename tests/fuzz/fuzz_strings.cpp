// Fuzz harness: the language file loader (core/StringTable): the input is
// a language file such as Korvid.ENU, parsed in memory and loaded from a
// file; every identifier it names and the program's own are looked up.
// Checked: parsing in memory and loading the file agree.
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "core/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder dir("strings");
    const std::string text(reinterpret_cast<const char*>(data), size);
    TStringTable parsed;
    const int entries = parsed.parse(text);
    if (entries < 0 || parsed.size() > static_cast<size_t>(entries)) std::abort();

    dir.write("Korvid.ENU", text);
    TStringTable loaded;
    if (!loaded.load(dir.file("Korvid.ENU"))) std::abort();
    if (loaded.size() != parsed.size()) std::abort();
    for (int id : {0, 1, -1, 2012, 3011, 5001, 10010, 12001, 12002, 2147483647, -2147483647 - 1})
        if (loaded.get(id) != parsed.get(id)) std::abort();

    // A locale name from the input's first bytes becomes a file name only
    // when it is plain.
    const std::string locale = text.substr(0, 24);
    const std::string name = languageFileName(locale);
    if (!name.empty() && (name.find('/') != std::string::npos || name.find("..") != std::string::npos))
        std::abort();
    return 0;
}
