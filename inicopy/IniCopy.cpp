// VXP_inicopy's migration; see IniCopy.h.
#include "inicopy/IniCopy.h"

#include "core/IniKeys.h"
#include "core/Text.h"
#include "platform/SharedFile.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The old product's key numbering has two digits.
constexpr int kMaxOldHosts = 99;

// An old file that can be read: a regular file (a named pipe is never
// opened) that is there and readable.
bool readable(const std::string& path) {
    std::string content;
    return !path.empty() && readSharedFile(path, content) == SharedRead::Read;
}

bool folderOf(const std::string& file) {
    std::error_code ec;
    fs::path parent = fs::path(file).parent_path();
    if (parent.empty()) parent = ".";
    return fs::is_directory(parent, ec);
}

std::string twoDigits(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", i);
    return text;
}

// [hosts] from ZUZAvoz.ini: every real host, appended after Korvid's own,
// in one update of Korvid.ini. False when it could not be written.
bool copyHosts(const IniFile& old, IniFile& korvid) {
    IniChanges changes;
    changes.write(inikey::sixteenBitValues, "Copied");
    const std::string oldDefault = old.readString("Winsock Channel 00", "Host Name", "none");
    int n = old.readInteger("Hosts", "Number of hosts", 0);
    if (n > kMaxOldHosts) n = kMaxOldHosts;
    int k = korvid.read(inikey::hostCount);
    // A hand-edited count may leave no number for another host.
    for (int i = 1; i <= n && k < std::numeric_limits<int>::max(); ++i) {
        const std::string host = old.readString("hosts", "host" + twoDigits(i), "nothing");
        const std::string port = old.readString("hosts", "port" + twoDigits(i), "23");
        if (isPlaceholderHost(host)) continue;
        changes.write(inikey::hostname.at(k), host);
        changes.write(inikey::hostport.at(k), port);
        // The default host is only named when it was copied: a placeholder
        // default has no entry in the new list to point at.
        if (host == oldDefault) changes.write(inikey::hostnum, k);
        ++k;
    }
    changes.write(inikey::hostCount, k);
    return korvid.apply(changes);
}

// vxwin2.ini: instance limit, auto-connect, locale and the aux device names,
// in one update of Korvid.ini. False when it could not be written.
bool copyTerminal(const IniFile& old, IniFile& korvid) {
    IniChanges changes;
    changes.write(inikey::instancelimit, old.readInteger("instance limit", "max instance", 2));
    // The old number as it stands: any value but 0 is on.
    changes.writeInteger(std::string(inikey::autoconnect.section), inikey::autoconnect.fullName(),
                         old.readInteger("Config", "Auto Connect", 0));
    const std::string locale = old.readString("Locale", "Locale File", "EN_US");
    changes.write(inikey::defaultLocale, locale);
    changes.write(inikey::currentLocale, locale);

    int m = korvid.read(inikey::auxCount);
    for (int i = 0; i <= 9; ++i) {
        for (const char* prefix : {"File", "Lpt", "Com"}) {
            const std::string section = prefix + std::to_string(i);
            if (!old.sectionExists(section)) continue;
            const std::string name = old.readString(section, "Name", "none");
            if (name == "none" || m == std::numeric_limits<int>::max()) continue;
            changes.write(inikey::auxName.at(m), name);
            ++m;
        }
    }
    changes.write(inikey::auxCount, m);
    return korvid.apply(changes);
}

}  // namespace

std::string findOldIni(const std::string& folder, const std::string& name) {
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    std::error_code ec;
    const fs::path exact = dir / name;
    if (fs::is_regular_file(exact, ec)) return folder.empty() ? name : exact.string();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (sameTextIgnoringCase(entry, name) && fs::is_regular_file(it->path(), ec))
            return folder.empty() ? entry : it->path().string();
    }
    return {};
}

bool isPlaceholderHost(const std::string& name) {
    static const std::array<const char*, 9> placeholders = {
        "HOST", "host", "NONE", "none", "NOTHING", "nothing", "TIME", "time", "time.nist.gov"};
    for (const char* p : placeholders)
        if (name == p) return true;
    return false;
}

CopyResult copyOldSettings(const std::string& oldFolder, const std::string& korvidIni) {
    const std::string hosts = findOldIni(oldFolder, "ZUZAvoz.ini");
    const std::string terminal = findOldIni(oldFolder, "vxwin2.ini");
    const bool copyHostList = readable(hosts);
    const bool copyTerminalSettings = readable(terminal);
    if (!copyHostList && !copyTerminalSettings) return CopyResult::NothingToCopy;
    if (!folderOf(korvidIni)) return CopyResult::WriteFailed;

    IniFile korvid(korvidIni);
    bool written = true;
    if (copyHostList) written = copyHosts(IniFile(hosts), korvid);
    if (copyTerminalSettings) written = copyTerminal(IniFile(terminal), korvid) && written;
    return written ? CopyResult::Copied : CopyResult::WriteFailed;
}
