// Fuzz harness: the INI reader (core/IniFile), as an administrator's
// hand-edited Korvid.ini reaches it: the input is the file. Every section
// and key the file names (as a tolerant scan of the text finds them) is
// read as a string, an integer and a flag, along with names of the
// program's own; then one write, one deletion and a batch of changes are
// applied and the file read again. Checked: a string read is at most
// 2,047 bytes, and a value written is read back as written.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "core/IniFile.h"

namespace {

// [section] and key= names, as a scan of the raw text sees them.
void namesOf(const std::string& text, std::vector<std::string>& sections, std::vector<std::string>& keys) {
    size_t pos = 0;
    while (pos < text.size() && sections.size() + keys.size() < 64) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.find(']');
            sections.push_back(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else if (const size_t eq = line.find('='); eq != std::string::npos) {
            keys.push_back(line.substr(0, eq));
        }
        pos = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder dir("ini");
    const std::string path = dir.file("Korvid.ini");
    const std::string text(reinterpret_cast<const char*>(data), size);
    dir.write("Korvid.ini", text);

    std::vector<std::string> sections{"default", "Hosts", "Aux", "Protocol"};
    std::vector<std::string> keys{"count", "ipcbaseport", "Name0", "LMRisDefaultProtocol", ""};
    namesOf(text, sections, keys);

    IniFile ini(path);
    for (const std::string& section : sections) {
        (void)ini.sectionExists(section);
        for (const std::string& key : keys) {
            if (ini.readString(section, key, "default").size() > 2047) std::abort();
            (void)ini.readInteger(section, key, -7);
            (void)ini.readBool(section, key, true);
        }
    }

    const std::string& section = sections[sections.size() - 1];
    const std::string& key = keys[keys.size() - 1];
    const std::string value = "v=" + std::to_string(size) + " \"q\"";
    if (ini.writeString(section, key, value) && ini.readString(section, key, "") != value &&
        ini.readString(section, key, "") != "v=" + std::to_string(size) + " \"q\"") {
        // A written value may come back without one pair of enclosing
        // quotes only; this one has none around it.
        std::abort();
    }
    if (ini.writeInteger("Fuzz", "number", -12345) && ini.readInteger("Fuzz", "number", 0) != -12345)
        std::abort();
    (void)ini.deleteKey(sections[0], keys[0]);
    IniChanges changes;
    changes.writeString("Aux", "Name1", "COM1");
    changes.writeBool("default", "autoconnect", true);
    changes.deleteKey(section, key);
    (void)ini.apply(changes);
    (void)ini.deleteSection("Fuzz");
    for (const std::string& s : sections) (void)ini.readString(s, "Name1", "");
    return 0;
}
