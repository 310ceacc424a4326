// BaseFolderCheck: what Korvid needs in its base folder, looked at once at
// start: run/ (the instance locks), print/ (the aux ports' spool files) and
// Korvid.ini (the settings). Missing folders are made; each is then written
// to on trial (a file made and removed), so that a read-only folder, a
// read-only file system or a file in a folder's place all show here and not
// later as a lock, a spool file or a save that fails without a word. The
// window turns what is not writable into one message.
#pragma once

#include <string>

struct BaseFolderCheck {
    bool run = true;       // run/ can be made and written
    bool print = true;     // print/ can be made and written
    bool settings = true;  // Korvid.ini can be written (or made)
    bool allWritable() const { return run && print && settings; }
};

// checkRun false: the instance locks live elsewhere and run/ is not
// looked at.
BaseFolderCheck checkBaseFolder(const std::string& baseFolder, bool checkRun = true);
