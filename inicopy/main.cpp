// VXP_inicopy: carries the older product's settings into Korvid.ini. No
// arguments, no output; the exit code is always 0. The old files are looked
// up in the folder named by WINDIR, else in the working directory.
#include "core/IniFile.h"
#include "inicopy/IniCopy.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main() {
    try {
        const char* windir = std::getenv("WINDIR");
        const std::string oldFolder = (windir && *windir) ? windir : "";
        std::error_code ec;
        std::filesystem::create_directories(korvidBaseFolder(), ec);
        copyOldSettings(oldFolder, korvidIniPath());
    } catch (...) {
        // Nothing is reported: the tool ends quietly whatever happened.
    }
    return 0;
}
