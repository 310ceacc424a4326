// TStringTable: the externalised texts of one language file ("Korvid.ENU",
// or a locale name + ".DLL"). The file is a text string table: one
// "number=text" per line, lines starting with '#' are comments, blank lines
// are skipped, and "\r" "\n" "\t" "\\" are escapes in the text. Text bytes
// are kept as they stand (ANSI code page). Knows nothing of windows or boxes.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

class TStringTable {
public:
    // Reads the file. False (and errorNumber set to the system's error
    // number) when it cannot be used as a language file: it is missing, is
    // not a regular file (a folder or a named pipe is never opened), cannot
    // be read, holds a NUL byte (a binary file) or not one "number=text"
    // line (ENOEXEC then). The table is then empty.
    bool load(const std::string& path, int* errorNumber = nullptr);
    // Parses text already in memory; lines that are not "number=text" are
    // skipped. Returns the number of entries read.
    int parse(const std::string& text);

    // The text of an identifier, or empty when the table has none.
    std::string get(int id) const;
    bool contains(int id) const { return texts_.count(id) != 0; }
    std::size_t size() const { return texts_.size(); }
    const std::string& path() const { return path_; }

private:
    std::map<int, std::string> texts_;
    std::string path_;
};

// A locale name is a plain name: letters, digits and "_", nothing else.
// Names come from the host and the configuration file and become part of
// a file name, so a separator or ".." must never get through.
bool isPlainLocaleName(std::string_view locale);

// "Korvid.ENU" for "EN_US", otherwise locale + ".DLL"; empty for a name
// that is not plain (no file is looked for then).
std::string languageFileName(const std::string& locale);

// The first of the folders that holds the file as a usable language file
// (see load), joined with the name, or empty when none does. Folders are
// tried in order; one whose file is unusable counts as one without it.
std::string findLanguageFile(const std::string& fileName, const std::vector<std::string>& folders);
