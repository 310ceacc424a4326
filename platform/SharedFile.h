// SharedFile: whole-file reads and atomic replacement of a file that several
// programs use at once (Korvid.ini), and the one way the program opens any
// other file by its path. Handles are never inherited by programs started
// meanwhile (an inherited handle would keep the file open, and so block its
// replacement, for as long as that program runs), readers let a writer
// rename a new copy over the file while they read it, and the moments when
// the file is being swapped are waited out rather than reported as a
// missing file.
// Only regular files are ever opened: a folder, a named pipe or a device in
// a file's place is refused after a look at it, before anything is opened
// (opening a named pipe waits for a program at its other end, for ever if
// none comes), and checked again on the handle.
// Several users may share the folder of such a file (a base folder set up
// for all operators): what is made in a folder that a group or everyone may
// write is theirs to read and write too.
// The implementation is the operating system's: platform/posix/ or
// platform/win/.
#pragma once

#include <cstdio>
#include <string>

enum class SharedRead { Read, Missing, Failed };

// Reads the whole file into content. Missing: there is no such file (or a
// folder on its path is missing); Failed: the file is there but cannot be
// read or is not a regular file (a folder, a named pipe, a device), or an
// error outlasted a short wait. errorNumber, when given, receives the
// system's number for the failure (0 when read).
SharedRead readSharedFile(const std::string& path, std::string& content, int* errorNumber = nullptr);

// True when the existing regular file can be opened for writing (not
// read-only).
bool sharedFileWritable(const std::string& path);

// Gives the file the content, so that a reader sees the old or the new
// file, never a part of one: the content goes into temporaryPath (beside
// the file), which is then renamed over it. An existing file keeps its
// owner, group and permissions; where the new copy cannot be given them (the
// file belongs to another user of a shared folder), or the folder does not
// let the rename happen, or the file has further names (hard links, which a
// rename would part from it), the content is written into the file itself
// instead. A new file is shared as its folder is. path must name the file
// itself, not a symbolic link to it. False (and no temporary file left) when
// it cannot be written.
bool replaceSharedFile(const std::string& path, const std::string& temporaryPath, const std::string& content);

// Makes the folder and any missing folders above it; each one made is
// shared as the folder it is made in. True when the folder exists after.
bool makeSharedFolder(const std::string& path);

// fopen() for a file the program reads or writes by its path (a spool
// file, a log, a language file): mode as fopen's ("rb", "wb", "w+b", "ab").
// Opens only a regular file, or makes a new one where the mode creates
// files; never waits on a named pipe or a device. nullptr with errno set
// when it cannot or must not be opened.
std::FILE* openRegularFile(const std::string& path, const char* mode);
