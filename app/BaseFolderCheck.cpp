// BaseFolderCheck: see BaseFolderCheck.h.
#include "app/BaseFolderCheck.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/SharedFile.h"

namespace {

// A file of this program's own is made in the folder and removed again.
bool writableFolder(const std::string& folder) {
    const std::string probe = folder + "/.korvid-write-test-" +
                              std::to_string(QCoreApplication::applicationPid());
    std::FILE* f = openRegularFile(probe, "wb");
    if (!f) return false;
    std::fclose(f);
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    return true;
}

bool usableFolder(const std::string& folder) { return makeSharedFolder(folder) && writableFolder(folder); }

}  // namespace

BaseFolderCheck checkBaseFolder(const std::string& baseFolder, bool checkRun) {
    BaseFolderCheck check;
    // Shared as the base folder is: every operator of a shared base folder
    // spools and takes instance numbers in them.
    check.print = usableFolder(baseFolder + "/print");
    if (checkRun) check.run = usableFolder(baseFolder + "/run");
    const std::string ini = baseFolder + "/Korvid.ini";
    std::error_code ec;
    if (std::filesystem::exists(ini, ec))
        check.settings = sharedFileWritable(ini);
    else
        check.settings = makeSharedFolder(baseFolder) && writableFolder(baseFolder);
    return check;
}
