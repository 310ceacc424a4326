// The settings migration of VXP_inicopy: copies the host list and default
// host of the older product's "ZUZAvoz.ini", and its instance limit,
// auto-connect flag, locale and aux device names from "vxwin2.ini", into
// Korvid.ini. Each run appends the old hosts and aux names after the entries
// already there. Knows nothing but the settings files.
#pragma once

#include <string>

// Where an old INI file of that name is in the folder (the working directory
// when the folder is empty): the exact name, else a name that differs only
// in case (files copied over from a Windows machine); "" when there is none.
std::string findOldIni(const std::string& folder, const std::string& name);

// The sample host names of the old product's configuration, never copied.
bool isPlaceholderHost(const std::string& name);

enum class CopyResult {
    NothingToCopy,  // neither old file is there: nothing written
    Copied,         // every step with an old file was written
    WriteFailed,    // Korvid.ini (or its folder) could not be written
};

// Runs the migration from the old files in oldFolder into korvidIni, each
// step in one update of Korvid.ini. A step whose old file is missing writes
// nothing; with a Korvid.ini folder that is missing nothing is written.
CopyResult copyOldSettings(const std::string& oldFolder, const std::string& korvidIni);
