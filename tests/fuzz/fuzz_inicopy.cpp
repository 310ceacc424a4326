// Fuzz harness: VXP_inicopy's migration (inicopy/): the input is the older
// product's two files, "ZUZAvoz.ini" up to a 0xFF byte and "vxwin2.ini"
// after it; they are copied into an empty Korvid.ini, which is then read.
#include <filesystem>
#include <string>

#include "FuzzFolder.h"
#include "FuzzInput.h"
#include "core/IniFile.h"
#include "inicopy/IniCopy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder dir("inicopy");
    FuzzInput in(data, size);
    dir.emptySubfolder("old");
    dir.emptySubfolder("new");
    const std::string old = (dir.path() / "old").string();
    dir.write("old/ZUZAvoz.ini", in.until(0xFF));
    dir.write("old/vxwin2.ini", in.rest());
    const std::string korvidIni = (dir.path() / "new" / "Korvid.ini").string();
    copyOldSettings(old, korvidIni);
    IniFile ini(korvidIni);
    const int hosts = ini.readInteger("hosts", "count", 0);
    for (int i = 0; i < hosts && i < 64; ++i)
        (void)ini.readString("hosts", "hostname" + std::to_string(i), "");
    const int aux = ini.readInteger("Aux", "count", 0);
    for (int i = 0; i < aux && i < 64; ++i) (void)ini.readString("Aux", "Name" + std::to_string(i), "");
    (void)ini.readString("locale", "current", "");
    return 0;
}
