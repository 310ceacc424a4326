// IniFile: the private-profile file behind Korvid.ini. Every read and write
// goes to the file (nothing is cached, so several programs can share it);
// sections and keys match without regard to case; every read names its
// default. Writes keep the file's other lines, comments and order, are
// atomic (a temporary file renamed over the old one) and are serialised
// between processes with a lock.
#pragma once

#include <string>

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // Up to 2,048 bytes; the default when the key is missing.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // "0x"/"0X" (values longer than two characters) or "$" mark hexadecimal,
    // otherwise signed decimal; the default when it does not convert.
    int readInteger(const std::string& section, const std::string& key, int def) const;
    bool readBool(const std::string& section, const std::string& key, bool def) const;

    // False when the file cannot be written (e.g. its folder is missing).
    bool writeString(const std::string& section, const std::string& key, const std::string& value);
    bool writeInteger(const std::string& section, const std::string& key, int value);
    bool writeBool(const std::string& section, const std::string& key, bool value);
    bool deleteKey(const std::string& section, const std::string& key);

private:
    std::string path_;
};

// The base folder: KORVID_HOME when set; on Windows the all-users
// application data folder; elsewhere $XDG_CONFIG_HOME/Korvid
// (~/.config/Korvid by default). No trailing separator.
std::string korvidBaseFolder();
// korvidBaseFolder() + "/Korvid.ini".
std::string korvidIniPath();
