// IniFile: the private-profile file behind Korvid.ini. Every read and write
// goes to the file (nothing is cached, so several programs can share it);
// sections and keys match without regard to case; every read names its
// default. Writes keep the file's other lines, comments and order, are
// atomic (a temporary file renamed over the old one) and are serialised
// between processes with a lock. A symbolic link in the file's place is
// written through: the file it names is changed and the link stays.
// An operator's editor may save the file in place (emptying it, then
// writing it) while a write is under way: a write never puts back what it
// read at such a moment, and never replaces a file that changed after it
// was read.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Changes gathered to be written to an IniFile together (IniFile::apply),
// in the order they were added.
class IniChanges {
public:
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int value);
    void writeBool(const std::string& section, const std::string& key, bool value);
    void deleteKey(const std::string& section, const std::string& key);
    bool empty() const { return items_.empty(); }

    enum class Kind { Set, DeleteKey, DeleteSection };
    struct Item {
        Kind kind;
        std::string section, key, value;
    };
    const std::vector<Item>& items() const { return items_; }

private:
    friend class IniFile;
    std::vector<Item> items_;
};

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // The value as it stands after the '=', without surrounding blanks and
    // without one pair of enclosing quotes; at most 2,047 bytes (what a
    // 2,048-byte buffer holds with its terminator). The default when the
    // section or key is missing or the file cannot be read; the moment when
    // another program replaces the file is waited out, not taken for a
    // missing file.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // "0x"/"0X" (values longer than two characters) or "$" (after an
    // optional sign) mark hexadecimal, up to 32 bits ("$FFFFFFFF" is -1);
    // otherwise signed decimal within the int range; the default when the
    // key is missing or its value does not convert.
    int readInteger(const std::string& section, const std::string& key, int def) const;
    bool readBool(const std::string& section, const std::string& key, bool def) const;

    // False when the file cannot be written (its folder is missing, the file
    // or folder is read-only) or when a name or value would break the file's
    // form (a line break or NUL anywhere, '=' in a key, ']' in a section,
    // an empty name). A false write leaves the file as it was.
    bool writeString(const std::string& section, const std::string& key, const std::string& value);
    bool writeInteger(const std::string& section, const std::string& key, int value);
    bool writeBool(const std::string& section, const std::string& key, bool value);
    // True also when there was nothing to delete.
    bool deleteKey(const std::string& section, const std::string& key);
    // Removes the section's header and every line up to the next section.
    bool deleteSection(const std::string& section);
    bool sectionExists(const std::string& section) const;

    // Every change in one update: under the lock, the file read and
    // replaced once, so that other programs see all of them or none. A file
    // that reads empty, or much shorter than this program last saw it, is
    // read again after a short wait (an editor may be saving it in place);
    // a file that changed between the read and the replacement is read
    // again and the changes made to what it holds now. False (and nothing
    // written) when one of them is not valid, the file cannot be written,
    // or it does not hold still long enough to be read.
    bool apply(const IniChanges& changes);
    // Changes worked out from the file as it stands, for a writer that
    // holds an older copy of some values (a dialog open for a while): under
    // the lock, decide reads what it needs from this file (no other writer
    // changes it meanwhile; decide must not write it) and returns the
    // changes, which are applied as apply() does, in the same update. False
    // when the lock cannot be taken, a change is not valid or the file
    // cannot be written.
    bool merge(const std::function<IniChanges()>& decide);

    // Runs before every read that a write makes under the lock, so that a
    // test can play another program changing the file at that moment.
    void setBeforeLockedRead(std::function<void()> hook) { beforeLockedRead_ = std::move(hook); }

private:
    // apply() with the lock of target (the file path_ names, links
    // followed) held.
    bool applyHeld(const std::string& target, const IniChanges& changes);
    bool update(IniChanges::Kind kind, const std::string& section, const std::string& key,
                const std::string& value);

    std::string path_;
    std::function<void()> beforeLockedRead_;
};

// The base folder: KORVID_HOME when set; on Windows the all-users
// application data folder; elsewhere $XDG_CONFIG_HOME/Korvid
// (~/.config/Korvid by default). No trailing separator.
std::string korvidBaseFolder();
// korvidBaseFolder() + "/Korvid.ini".
std::string korvidIniPath();
