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

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// ---- typed keys ------------------------------------------------------------------
// A key described once (core/IniKeys.h holds Korvid.ini's): its section,
// its name, the type of its value, what a missing or unreadable value
// gives and, for numbers, the values it may take. IniFile's read and write
// overloads take such a key.

// The values a number may take, and what a stored value outside them
// gives: the nearest bound, or the key's default.
struct IniRange {
    enum class Outside { Clamp, Default };
    int low = INT_MIN;
    int high = INT_MAX;
    Outside outside = Outside::Clamp;
};

// What a key's default is held as: strings as views of their text, so
// that a key can be a constant.
template <class T>
struct IniDefault {
    using type = T;
};
template <>
struct IniDefault<std::string> {
    using type = std::string_view;
};

// One key, its name ready to use. T is std::string, int or bool. A key
// built from a run-time section name (IniSectionKey::in) views that name:
// use it while the name lives.
template <class T>
struct IniKey {
    static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, int> || std::is_same_v<T, bool>);
    using Default = typename IniDefault<T>::type;

    std::string_view section;
    std::string_view name;
    Default def{};
    IniRange range{};             // numbers only
    std::optional<int> number{};  // written after the name: name<n>

    // The name as the file spells it.
    std::string fullName() const {
        return number ? std::string(name) + std::to_string(*number) : std::string(name);
    }
    // The same key with a default of the caller's, for a use that wants
    // another value when the key is missing.
    constexpr IniKey withDefault(Default other) const {
        IniKey key = *this;
        key.def = other;
        return key;
    }
    // The same key without its range: the value as the file holds it, for
    // a use that checks (and reports) the value itself.
    constexpr IniKey asStored() const {
        IniKey key = *this;
        key.range = {};
        return key;
    }
    // A stored number brought into the range.
    constexpr int fit(int value) const requires std::is_same_v<T, int> {
        if (value >= range.low && value <= range.high) return value;
        if (range.outside == IniRange::Outside::Default) return def;
        return value < range.low ? range.low : range.high;
    }
};

// Keys whose names end in a number (one per host, one per aux port):
// base + n.
template <class T>
struct IniKeyFamily {
    std::string_view section;
    std::string_view base;
    typename IniDefault<T>::type def{};
    IniRange range{};

    constexpr IniKey<T> at(int n) const { return {section, base, def, range, n}; }
};

// A key of sections named at run time (one per serial aux port, named
// after the port).
template <class T>
struct IniSectionKey {
    std::string_view name;
    typename IniDefault<T>::type def{};

    constexpr IniKey<T> in(std::string_view section) const { return {section, name, def}; }
};

// A value as a typed write takes it: exactly the key's type, so that an
// integer is never written as a flag by accident; any text for a string.
template <class T, class V>
inline constexpr bool kIniValueFits = std::is_same_v<T, std::string>
                                          ? std::is_convertible_v<const V&, std::string_view>
                                          : std::is_same_v<std::remove_cvref_t<V>, T>;

// Changes gathered to be written to an IniFile together (IniFile::apply),
// in the order they were added.
class IniChanges {
public:
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int value);
    void writeBool(const std::string& section, const std::string& key, bool value);
    void deleteKey(const std::string& section, const std::string& key);
    bool empty() const { return items_.empty(); }

    template <class T, class V>
    void write(const IniKey<T>& key, const V& value) {
        static_assert(kIniValueFits<T, V>, "the value is not of the key's type");
        if constexpr (std::is_same_v<T, std::string>)
            writeString(std::string(key.section), key.fullName(), std::string(std::string_view(value)));
        else if constexpr (std::is_same_v<T, int>)
            writeInteger(std::string(key.section), key.fullName(), value);
        else
            writeBool(std::string(key.section), key.fullName(), value);
    }
    template <class T>
    void deleteKey(const IniKey<T>& key) {
        deleteKey(std::string(key.section), key.fullName());
    }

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

// Files of defaults under a user's file: read-only files that an
// administrator keeps for every user of the machine (Korvid.ini under each
// folder of $XDG_CONFIG_DIRS). Reads:
// - a key that the user's file lacks is read from the first defaults file
//   that holds it (earlier files win);
// - a list is read whole from one file, never merged entry by entry: the
//   user's file when it holds any key of that list, else the first
//   defaults file that does. A list is, in a list section, its "count" key
//   and every key whose name ends in a digit (hostname0, hostport0, Name1,
//   allow2); the section's other keys (Aux preview, exeprog policy) are
//   single keys. Merging by number would give a list nobody wrote: the
//   user's hostname0 with the administrator's hostname1 and count.
// Writes go to the user's file only, and carry nothing over for nothing:
// - a value that the user's file lacks, set to what the defaults give
//   already, is not written (a dialog's OK does not copy the
//   administrator's values into the user's file);
// - a change to a list that the user's file lacks, when the defaults hold
//   that list and the change differs from it, first copies the defaults'
//   list into the user's file: from then on the list is the user's own.
// A user's file that deletes a key lets the defaults' value show again.
struct IniDefaults {
    std::vector<std::string> files;         // earlier ones win
    std::vector<std::string> listSections;  // sections that hold lists
};

class IniFile {
public:
    // With the defaults set for this path (setDefaults), if any.
    explicit IniFile(std::string path);
    IniFile(std::string path, IniDefaults defaults);

    // The defaults every IniFile of this path reads under the file, from
    // now on in this program (a file equal to path itself is left out).
    static void setDefaults(const std::string& path, IniDefaults defaults);
    const IniDefaults& defaults() const { return defaults_; }
    // The defaults files that exist and can be read now, in their order.
    std::vector<std::string> defaultsFound() const;

    const std::string& path() const { return path_; }

    // The value as it stands after the '=', without surrounding blanks and
    // without one pair of enclosing quotes; at most 2,047 bytes (what a
    // 2,048-byte buffer holds with its terminator). The default when the
    // section or key is missing or the file cannot be read; the moment when
    // another program replaces the file is waited out, not taken for a
    // missing file.
    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    // "0x"/"0X" (values longer than two characters) or "$" (after an
    // optional sign) mark hexadecimal, up to 32 bits ("$FFFFFFFF" is -1);
    // otherwise signed decimal within the int range; the default when the
    // key is missing or its value does not convert.
    int readInteger(const std::string& section, const std::string& key, int def) const;
    bool readBool(const std::string& section, const std::string& key, bool def) const;

    // A typed key: its default when missing or unreadable; a number also
    // brought into the key's range.
    std::string read(const IniKey<std::string>& key) const;
    int read(const IniKey<int>& key) const;
    bool read(const IniKey<bool>& key) const;
    // The key stands in the file (with any value).
    template <class T>
    bool contains(const IniKey<T>& key) const {
        return containsKey(std::string(key.section), key.fullName());
    }

    // False when the file cannot be written (its folder is missing, the file
    // or folder is read-only) or when a name or value would break the file's
    // form (a line break or NUL anywhere, '=' in a key, ']' in a section,
    // an empty name). A false write leaves the file as it was.
    bool writeString(const std::string& section, const std::string& key, const std::string& value);
    bool writeInteger(const std::string& section, const std::string& key, int value);
    bool writeBool(const std::string& section, const std::string& key, bool value);
    template <class T, class V>
    bool write(const IniKey<T>& key, const V& value) {
        static_assert(kIniValueFits<T, V>, "the value is not of the key's type");
        if constexpr (std::is_same_v<T, std::string>)
            return writeString(std::string(key.section), key.fullName(),
                               std::string(std::string_view(value)));
        else if constexpr (std::is_same_v<T, int>)
            return writeInteger(std::string(key.section), key.fullName(), value);
        else
            return writeBool(std::string(key.section), key.fullName(), value);
    }
    // True also when there was nothing to delete.
    bool deleteKey(const std::string& section, const std::string& key);
    template <class T>
    bool deleteKey(const IniKey<T>& key) {
        return deleteKey(std::string(key.section), key.fullName());
    }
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
    bool containsKey(const std::string& section, const std::string& key) const;
    // apply() with the lock of target (the file path_ names, links
    // followed) held.
    bool applyHeld(const std::string& target, const IniChanges& changes);
    bool update(IniChanges::Kind kind, const std::string& section, const std::string& key,
                const std::string& value);

    // The changes as they go to the user's file (content: what it holds
    // now), under the rules of the defaults above.
    IniChanges overDefaults(const std::string& content, const IniChanges& changes) const;
    bool isList(std::string_view section, std::string_view key) const;

    std::string path_;
    IniDefaults defaults_;
    std::function<void()> beforeLockedRead_;
};

// The base folder: KORVID_HOME when set; on Windows the all-users
// application data folder; elsewhere $XDG_CONFIG_HOME/Korvid
// (~/.config/Korvid by default). No trailing separator.
std::string korvidBaseFolder();
// korvidBaseFolder() + "/Korvid.ini".
std::string korvidIniPath();

// The machine-wide defaults files for a value of XDG_CONFIG_DIRS (nullptr:
// the variable is unset): <folder>/Korvid/Korvid.ini for each folder of
// the colon-separated list, in its order (earlier ones win). Relative
// folders are not valid there and are skipped, as are repeats; an unset or
// empty value, or one that names no valid folder, means /etc/xdg.
std::vector<std::string> xdgDefaultsFiles(const char* xdgConfigDirs);
// The defaults files of this machine: xdgDefaultsFiles of the
// environment's value; none on Windows, whose base folder is the
// machine's already.
std::vector<std::string> korvidDefaultsFiles();
