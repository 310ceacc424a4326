// VXP_inicopy: carries the older product's settings into Korvid.ini. No
// arguments and no output, exit code 0, when it copied or found nothing to
// copy; when Korvid.ini could not be written it says so in one line on
// standard error and exits with 1, so that a script that rolls it out can
// tell. The old files are looked up in the folder named by WINDIR, else in
// the working directory.
#include "core/IniFile.h"
#include "inicopy/IniCopy.h"
#include "platform/SharedFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
    std::string iniPath = "Korvid.ini";
    CopyResult result = CopyResult::WriteFailed;
    try {
        const char* windir = std::getenv("WINDIR");
        const std::string oldFolder = (windir && *windir) ? windir : "";
        iniPath = korvidIniPath();
        makeSharedFolder(korvidBaseFolder());
        result = copyOldSettings(oldFolder, iniPath);
    } catch (...) {
        result = CopyResult::WriteFailed;  // the copy did not run to its end
    }
    if (result != CopyResult::WriteFailed) return 0;
    std::fprintf(stderr, "VXP_inicopy: the settings could not be written to %s\n", iniPath.c_str());
    return 1;
}
