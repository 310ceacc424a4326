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

// Runs the migration from the old files in oldFolder into korvidIni. A step
// whose old file is missing, or whose Korvid.ini folder is missing, writes
// nothing.
void copyOldSettings(const std::string& oldFolder, const std::string& korvidIni);
