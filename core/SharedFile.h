// SharedFile: whole-file reads and atomic replacement of a file that several
// programs use at once (Korvid.ini). Handles are never inherited by programs
// started meanwhile (an inherited handle would keep the file open, and so
// block its replacement, for as long as that program runs), readers let a
// writer rename a new copy over the file while they read it, and the
// moments when the file is being swapped are waited out rather than
// reported as a missing file.
// The implementation is the operating system's: platform/posix/ or
// platform/win/.
#pragma once

#include <string>

enum class SharedRead { Read, Missing, Failed };

// Reads the whole file into content. Missing: there is no such file (or a
// folder on its path is missing); Failed: the file is there but cannot be
// read (a folder, no rights, an error that outlasted a short wait).
SharedRead readSharedFile(const std::string& path, std::string& content);

// True when the existing file can be opened for writing (not read-only).
bool sharedFileWritable(const std::string& path);

// Writes content to temporaryPath and renames it over path in one step, so
// that a reader sees the old or the new file, never a part of one. An
// existing file keeps its permissions. False (and the temporary file
// removed) when any step fails.
bool replaceSharedFile(const std::string& path, const std::string& temporaryPath,
                       const std::string& content);
