// IniFile: see IniFile.h. The file is read whole at every call; a write
// reads it again under the lock, changes the one line concerned, writes the
// result to a temporary file beside it and renames that over the original,
// so that a reader sees either the old or the new file, never a torn one.
#include "core/IniFile.h"

#include "core/Text.h"
#include "platform/FileLock.h"
#include "platform/SharedFile.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMaxValueBytes = 2047;  // a 2,048-byte buffer and its NUL

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// One line of the file: its text and the line end that followed it ("\r\n",
// "\n", "\r", or nothing for a last line without one).
struct Line {
    std::string text;
    std::string eol;
};

// The file as lines. As Windows reads these files, a UTF-8 byte order mark
// at the start (Notepad writes one) is not part of the first line, and
// every CR LF, LF or lone CR ends a line. The mark is kept aside so that a
// rewrite gives the file back with it.
struct Lines {
    std::string mark;
    std::vector<Line> lines;
};

Lines splitLines(const std::string& content) {
    Lines out;
    size_t start = 0;
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        out.mark = content.substr(0, 3);
        start = 3;
    }
    while (start < content.size()) {
        const size_t end = content.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            out.lines.push_back({content.substr(start), ""});
            break;
        }
        const size_t eolSize = content.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        out.lines.push_back({content.substr(start, end - start), content.substr(end, eolSize)});
        start = end + eolSize;
    }
    return out;
}

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // raw text after '=' (keys only)
};

Parsed parseLine(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty() || t[0] == ';') return {};
    if (t[0] == '[') {
        const size_t close = t.find(']');
        if (close == std::string_view::npos) return {};
        return {Kind::Section, trim(t.substr(1, close - 1)), {}};
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {};
    const std::string_view key = trim(t.substr(0, eq));
    if (key.empty()) return {};
    return {Kind::Key, key, t.substr(eq + 1)};
}

// How long this program last saw each file, so that a write can tell a
// file caught in the middle of an in-place save (emptied, then written
// again) from the file it read a moment ago.
class SeenSizes {
public:
    void note(const std::string& path, size_t size) {
        const std::lock_guard<std::mutex> hold(mutex_);
        sizes_[path] = size;
    }
    size_t last(const std::string& path) const {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto it = sizes_.find(path);
        return it == sizes_.end() ? 0 : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, size_t> sizes_;
};

SeenSizes& seenSizes() {
    static SeenSizes sizes;
    return sizes;
}

// The whole file; nullopt when it is missing or cannot be read.
std::optional<std::string> readWhole(const std::string& path) {
    std::string content;
    if (readSharedFile(path, content) != SharedRead::Read) return std::nullopt;
    seenSizes().note(path, content.size());
    return content;
}

// The file a write changes: a symbolic link is followed to the file it
// names (which need not exist yet), so that the link stays a link.
std::string writeTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path at(path);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec)) || ec) break;
        const fs::path to = fs::read_symlink(at, ec);
        if (ec) break;
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    return at.string();
}

// The lines of a section: its header and the lines up to the next header.
struct SectionSpan {
    size_t header;
    size_t end;
};

// Every section of that name, in file order. A hand-edited file may hold a
// section twice; its keys are then looked up in each, the first one winning.
std::vector<SectionSpan> findSections(const std::vector<Line>& lines, std::string_view section) {
    std::vector<SectionSpan> spans;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Parsed p = parseLine(lines[i].text);
        if (p.kind != Kind::Section || !sameTextIgnoringCase(p.name, section)) continue;
        size_t end = i + 1;
        while (end < lines.size() && parseLine(lines[end].text).kind != Kind::Section) ++end;
        spans.push_back({i, end});
        i = end - 1;
    }
    return spans;
}

// Every line of the key in those sections, in file order.
std::vector<size_t> findKeys(const std::vector<Line>& lines, const std::vector<SectionSpan>& spans,
                             std::string_view key) {
    std::vector<size_t> found;
    for (const SectionSpan& span : spans) {
        for (size_t i = span.header + 1; i < span.end; ++i) {
            const Parsed p = parseLine(lines[i].text);
            if (p.kind == Kind::Key && sameTextIgnoringCase(p.name, key)) found.push_back(i);
        }
    }
    return found;
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// What a read returns for the raw text after '='.
std::string valueOf(std::string_view raw) {
    std::string_view v = trim(raw);
    if (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    const size_t nul = v.find('\0');
    if (nul != std::string_view::npos) v = v.substr(0, nul);
    if (v.size() > kMaxValueBytes) v = v.substr(0, kMaxValueBytes);
    return std::string(v);
}

// What a write stores so that a read gives the value back unchanged: blanks
// at either end or enclosing quotes would be lost, so such a value gets one
// more pair of quotes.
std::string storedForm(const std::string& value) {
    const bool padded = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                           value.back() == ' ' || value.back() == '\t');
    const bool quoted = value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    if (padded || quoted) return '"' + value + '"';
    return value;
}

bool hasAny(std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != std::string_view::npos;
}

const std::string_view kBreakers("\r\n\0", 3);

bool validSection(std::string_view s) {
    const std::string_view t = trim(s);
    return !t.empty() && !hasAny(s, kBreakers) && !hasAny(s, "]");
}

bool validKey(std::string_view k) {
    const std::string_view t = trim(k);
    return !t.empty() && !hasAny(k, kBreakers) && !hasAny(k, "=") && t[0] != ';' && t[0] != '[';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits into 32 bits (so "$FFFFFFFF" is -1); false when empty,
// not hexadecimal or wider than 32 bits.
bool parseHex(std::string_view s, uint32_t& out) {
    if (s.empty()) return false;
    uint64_t v = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFull) return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

// The integer rules of the settings file: a value longer than two characters
// that starts with "0x" or "0X" is hexadecimal; otherwise an optional sign,
// then "$" and hexadecimal digits, or decimal digits.
bool parseInteger(std::string_view s, int& out) {
    uint32_t hex = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        if (!parseHex(s.substr(2), hex)) return false;
        out = static_cast<int>(static_cast<int32_t>(hex));
        return true;
    }
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (!s.empty() && s[0] == '$') {
        if (!parseHex(s.substr(1), hex)) return false;
        const uint32_t v = negative ? 0u - hex : hex;
        out = static_cast<int>(static_cast<int32_t>(v));
        return true;
    }
    if (s.empty()) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    out = static_cast<int>(v);
    return true;
}

// ---- machine-wide defaults ----------------------------------------------------------

// A key of a list (in a list section): "count", or a name ending in a digit.
bool isListKeyName(std::string_view key) {
    key = trim(key);
    return sameTextIgnoringCase(key, "count") || (!key.empty() && key.back() >= '0' && key.back() <= '9');
}

// The file holds a key of the section's list.
bool holdsList(const std::vector<Line>& lines, std::string_view section) {
    for (const SectionSpan& span : findSections(lines, trim(section)))
        for (size_t i = span.header + 1; i < span.end; ++i) {
            const Parsed p = parseLine(lines[i].text);
            if (p.kind == Kind::Key && isListKeyName(p.name)) return true;
        }
    return false;
}

// The value of the key in these lines, if it stands there.
std::optional<std::string> valueIn(const std::vector<Line>& lines, std::string_view section,
                                   std::string_view key) {
    const std::vector<size_t> at = findKeys(lines, findSections(lines, trim(section)), trim(key));
    if (at.empty()) return std::nullopt;
    return valueOf(parseLine(lines[at.front()].text).value);
}

// The defaults files as lines, those that can be read, in their order.
std::vector<std::vector<Line>> readDefaults(const std::vector<std::string>& files) {
    std::vector<std::vector<Line>> layers;
    for (const std::string& file : files) {
        std::string content;
        if (readSharedFile(file, content) == SharedRead::Read) layers.push_back(splitLines(content).lines);
    }
    return layers;
}

std::mutex& defaultsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, IniDefaults>& defaultsByPath() {
    static std::map<std::string, IniDefaults> byPath;
    return byPath;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    const std::lock_guard<std::mutex> hold(defaultsMutex());
    const auto it = defaultsByPath().find(path_);
    if (it != defaultsByPath().end()) defaults_ = it->second;
}

IniFile::IniFile(std::string path, IniDefaults defaults)
    : path_(std::move(path)), defaults_(std::move(defaults)) {
    std::erase(defaults_.files, path_);
}

void IniFile::setDefaults(const std::string& path, IniDefaults defaults) {
    std::erase(defaults.files, path);
    const std::lock_guard<std::mutex> hold(defaultsMutex());
    defaultsByPath()[path] = std::move(defaults);
}

std::vector<std::string> IniFile::defaultsFound() const {
    std::vector<std::string> found;
    for (const std::string& file : defaults_.files) {
        std::string content;
        if (readSharedFile(file, content) == SharedRead::Read) found.push_back(file);
    }
    return found;
}

bool IniFile::isList(std::string_view section, std::string_view key) const {
    for (const std::string& listSection : defaults_.listSections)
        if (sameTextIgnoringCase(trim(section), listSection)) return isListKeyName(key);
    return false;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    const std::optional<std::string> content = readWhole(path_);
    if (defaults_.files.empty()) {
        if (!content) return def;
        return valueIn(splitLines(*content).lines, section, key).value_or(def);
    }
    // The user's file, then the defaults, the first that holds the key (or,
    // for a list, the first that holds the list) giving it.
    std::vector<std::vector<Line>> layers = readDefaults(defaults_.files);
    layers.insert(layers.begin(), content ? splitLines(*content).lines : std::vector<Line>{});
    const bool list = isList(section, key);
    for (const std::vector<Line>& layer : layers) {
        if (list && !holdsList(layer, section)) continue;
        const std::optional<std::string> value = valueIn(layer, section, key);
        if (value || list) return value.value_or(def);
    }
    return def;
}

int IniFile::readInteger(const std::string& section, const std::string& key, int def) const {
    // A marker no value can hold tells a missing key from an empty one.
    static const std::string missing("\n");
    const std::string text = readString(section, key, missing);
    int value = 0;
    if (text == missing || !parseInteger(text, value)) return def;
    return value;
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

std::string IniFile::read(const IniKey<std::string>& key) const {
    return readString(std::string(key.section), key.fullName(), std::string(key.def));
}

int IniFile::read(const IniKey<int>& key) const {
    return key.fit(readInteger(std::string(key.section), key.fullName(), key.def));
}

bool IniFile::read(const IniKey<bool>& key) const {
    return readBool(std::string(key.section), key.fullName(), key.def);
}

bool IniFile::containsKey(const std::string& section, const std::string& key) const {
    static const std::string missing("\n");  // no value read back holds a line break
    return readString(section, key, missing) != missing;
}

bool IniFile::sectionExists(const std::string& section) const {
    const std::optional<std::string> content = readWhole(path_);
    if (content && !findSections(splitLines(*content).lines, trim(section)).empty()) return true;
    for (const std::vector<Line>& layer : readDefaults(defaults_.files))
        if (!findSections(layer, trim(section)).empty()) return true;
    return false;
}

IniChanges IniFile::overDefaults(const std::string& content, const IniChanges& changes) const {
    if (defaults_.files.empty()) return changes;
    using Change = IniChanges::Kind;
    const std::vector<Line> user = splitLines(content).lines;
    const std::vector<std::vector<Line>> layers = readDefaults(defaults_.files);
    // The defaults file whose list a list section reads while the user's
    // file has none of its own.
    const auto listFrom = [&](std::string_view section) -> const std::vector<Line>* {
        if (holdsList(user, section)) return nullptr;
        for (const std::vector<Line>& layer : layers)
            if (holdsList(layer, section)) return &layer;
        return nullptr;
    };
    // The list sections whose list a change makes different: copied first.
    std::vector<std::string> copy;
    for (const IniChanges::Item& c : changes.items()) {
        if (c.kind == Change::DeleteSection || !isList(c.section, c.key)) continue;
        const std::vector<Line>* from = listFrom(c.section);
        if (!from) continue;
        const std::optional<std::string> given = valueIn(*from, c.section, c.key);
        const bool differs = c.kind == Change::Set ? given != c.value : given.has_value();
        const auto same = [&](const std::string& s) {
            return sameTextIgnoringCase(trim(s), trim(c.section));
        };
        if (differs && std::none_of(copy.begin(), copy.end(), same)) copy.push_back(c.section);
    }
    IniChanges out;
    for (const std::string& section : copy) {
        const std::vector<Line>& from = *listFrom(section);
        std::vector<std::string> done;
        for (const SectionSpan& span : findSections(from, trim(section)))
            for (size_t i = span.header + 1; i < span.end; ++i) {
                const Parsed p = parseLine(from[i].text);
                if (p.kind != Kind::Key || !isListKeyName(p.name)) continue;
                const auto same = [&](const std::string& k) { return sameTextIgnoringCase(k, p.name); };
                if (std::any_of(done.begin(), done.end(), same)) continue;  // the first one reads
                done.emplace_back(p.name);
                out.items_.push_back({Change::Set, section, std::string(p.name), valueOf(p.value)});
            }
    }
    for (const IniChanges::Item& c : changes.items()) {
        if (c.kind != Change::DeleteSection && isList(c.section, c.key)) {
            // A list the defaults give and this change leaves as it is.
            const bool copied = std::any_of(copy.begin(), copy.end(), [&](const std::string& s) {
                return sameTextIgnoringCase(trim(s), trim(c.section));
            });
            if (!copied && listFrom(c.section)) continue;
        } else if (c.kind == Change::Set && !valueIn(user, c.section, c.key)) {
            std::optional<std::string> given;
            for (const std::vector<Line>& layer : layers)
                if ((given = valueIn(layer, c.section, c.key))) break;
            if (given == c.value) continue;  // what the defaults give already
        }
        out.items_.push_back(c);
    }
    return out;
}

void IniChanges::writeString(const std::string& section, const std::string& key, const std::string& value) {
    items_.push_back({Kind::Set, section, key, value});
}

void IniChanges::writeInteger(const std::string& section, const std::string& key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniChanges::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniChanges::deleteKey(const std::string& section, const std::string& key) {
    items_.push_back({Kind::DeleteKey, section, key, {}});
}

bool IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    return update(IniChanges::Kind::Set, section, key, value);
}

bool IniFile::writeInteger(const std::string& section, const std::string& key, int value) {
    return update(IniChanges::Kind::Set, section, key, std::to_string(value));
}

bool IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
    return update(IniChanges::Kind::Set, section, key, value ? "1" : "0");
}

bool IniFile::deleteKey(const std::string& section, const std::string& key) {
    return update(IniChanges::Kind::DeleteKey, section, key, {});
}

bool IniFile::deleteSection(const std::string& section) {
    return update(IniChanges::Kind::DeleteSection, section, {}, {});
}

bool IniFile::update(IniChanges::Kind kind, const std::string& section, const std::string& key,
                     const std::string& value) {
    IniChanges one;
    one.items_.push_back({kind, section, key, value});
    return apply(one);
}

namespace {

// How often a write looks at the file again while it changes, and how long
// it gives an editor that is in the middle of saving it.
constexpr int kLookRounds = 10;
constexpr int kSettleWaits = 4;
constexpr std::chrono::milliseconds kSettleStep(50);

// Applies one change to the file's lines; new lines end in eol. False when
// it had nothing to change (a key or section to delete that is not there).
bool applyChange(std::vector<Line>& lines, const IniChanges::Item& change, const std::string& eol);

// The file's new content with every change made, or nullopt when none of
// them changes anything.
std::optional<std::string> changed(const std::string& content, const IniChanges& changes) {
    // New lines take the line end the file already uses.
#ifdef _WIN32
    std::string eol = "\r\n";
#else
    std::string eol = "\n";
#endif
    if (content.find("\r\n") != std::string::npos)
        eol = "\r\n";
    else if (content.find('\n') != std::string::npos)
        eol = "\n";
    else if (content.find('\r') != std::string::npos)
        eol = "\r";

    Lines file = splitLines(content);
    bool any = false;
    for (const auto& c : changes.items()) any |= applyChange(file.lines, c, eol);
    if (!any) return std::nullopt;

    std::string out = file.mark;
    out.reserve(content.size() + 64);
    for (const Line& l : file.lines) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

// True when every change keeps the file's form.
bool validChanges(const IniChanges& changes) {
    using Change = IniChanges::Kind;
    for (const auto& c : changes.items()) {
        if (!validSection(c.section)) return false;
        if (c.kind != Change::DeleteSection && !validKey(c.key)) return false;
        if (c.kind == Change::Set && hasAny(c.value, kBreakers)) return false;
    }
    return true;
}

}  // namespace

bool IniFile::apply(const IniChanges& changes) {
    if (!validChanges(changes)) return false;
    if (changes.items_.empty()) return true;

    const std::string target = writeTarget(path_);
    const FileLock lock(target + ".lock");
    if (!lock.held()) return false;
    return applyHeld(target, changes);
}

bool IniFile::merge(const std::function<IniChanges()>& decide) {
    const std::string target = writeTarget(path_);
    const FileLock lock(target + ".lock");
    if (!lock.held()) return false;
    const IniChanges changes = decide();
    if (!validChanges(changes)) return false;
    if (changes.items_.empty()) return true;
    return applyHeld(target, changes);
}

bool IniFile::applyHeld(const std::string& target, const IniChanges& changes) {
    // One look at the file as it stands: whether it is there, and what it
    // holds.
    struct Look {
        SharedRead state = SharedRead::Missing;
        std::string content;
        bool operator==(const Look& o) const { return state == o.state && content == o.content; }
    };
    const auto look = [&] {
        if (beforeLockedRead_) beforeLockedRead_();
        Look l;
        l.state = readSharedFile(target, l.content);
        return l;
    };
    const size_t seen = seenSizes().last(path_);
    // An editor that saves in place empties the file and then writes it:
    // caught in between, the file reads empty or cut short.
    const auto cutShort = [seen](const Look& l) {
        const size_t size = l.state == SharedRead::Read ? l.content.size() : 0;
        return (l.state == SharedRead::Read && size == 0) ||
               (l.state != SharedRead::Failed && size * 2 < seen);
    };

    for (int round = 0; round < kLookRounds; ++round) {
        Look was = look();
        bool settled = !cutShort(was);
        for (int wait = 0; !settled && wait < kSettleWaits; ++wait) {
            std::this_thread::sleep_for(kSettleStep);
            Look now = look();
            settled = now == was || !cutShort(now);  // unchanged after a wait: that is the file
            was = std::move(now);
        }
        if (!settled) continue;
        if (was.state == SharedRead::Failed) return false;
        // A file we could not write in place is read-only: leave it alone.
        if (was.state == SharedRead::Read && !sharedFileWritable(target)) return false;
        const std::optional<std::string> out = changed(was.content, overDefaults(was.content, changes));
        if (!out) return true;  // nothing to delete: the file stays as it is
        // The file must still be the one the change was made to: a save
        // that came in between is kept, and the change made to it.
        if (!(look() == was)) continue;
        if (!replaceSharedFile(target, target + ".tmp", *out)) return false;
        seenSizes().note(path_, out->size());
        return true;
    }
    return false;  // the file kept changing under us
}

namespace {

bool applyChange(std::vector<Line>& lines, const IniChanges::Item& change, const std::string& eol) {
    using Change = IniChanges::Kind;
    const std::string_view sectionName = trim(change.section);
    const std::string_view keyName = trim(change.key);
    const std::vector<SectionSpan> spans = findSections(lines, sectionName);

    // Removes the lines at the given indices (in ascending order).
    const auto eraseLines = [&lines](const std::vector<size_t>& indices) {
        for (auto it = indices.rbegin(); it != indices.rend(); ++it)
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*it));
    };

    switch (change.kind) {
    case Change::DeleteSection: {
        std::vector<size_t> doomed;
        for (const SectionSpan& span : spans)
            for (size_t i = span.header; i < span.end; ++i) doomed.push_back(i);
        eraseLines(doomed);
        return !doomed.empty();
    }
    case Change::DeleteKey: {
        // Every occurrence, so that no older value shows through.
        const std::vector<size_t> at = findKeys(lines, spans, keyName);
        eraseLines(at);
        return !at.empty();
    }
    case Change::Set: break;
    }
    const std::string stored = storedForm(change.value);
    if (spans.empty()) {
        if (!lines.empty()) {
            if (lines.back().eol.empty()) lines.back().eol = eol;
            if (!trim(lines.back().text).empty()) lines.push_back({"", eol});
        }
        lines.push_back({"[" + std::string(sectionName) + "]", eol});
        lines.push_back({std::string(keyName) + "=" + stored, eol});
        return true;
    }
    const std::vector<size_t> at = findKeys(lines, spans, keyName);
    if (!at.empty()) {
        // The line that reads see; the key keeps its spelling.
        const std::string existing(parseLine(lines[at.front()].text).name);
        lines[at.front()].text = existing + "=" + stored;
        return true;
    }
    // After the first section's last key, so that comments and blank lines
    // that lead into the next section stay with it.
    const SectionSpan& span = spans.front();
    size_t insertAt = span.header + 1;
    for (size_t i = span.header + 1; i < span.end; ++i)
        if (parseLine(lines[i].text).kind == Kind::Key) insertAt = i + 1;
    if (lines[insertAt - 1].eol.empty()) lines[insertAt - 1].eol = eol;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                 Line{std::string(keyName) + "=" + stored, eol});
    return true;
}

}  // namespace

std::string korvidBaseFolder() {
    std::string folder;
    const char* home = std::getenv("KORVID_HOME");
    if (home && *home) {
        folder = home;
    } else {
#ifdef _WIN32
        const char* programData = std::getenv("ProgramData");
        folder = (programData && *programData)
                     ? std::string(programData) + "\\Korvid"
                     : std::string("c:\\Documents and Settings\\All Users\\Application Data\\Korvid");
#else
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* userHome = std::getenv("HOME");
        if (xdg && *xdg)
            folder = std::string(xdg) + "/Korvid";
        else if (userHome && *userHome)
            folder = std::string(userHome) + "/.config/Korvid";
        else
            folder = ".config/Korvid";
#endif
    }
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

std::string korvidIniPath() { return korvidBaseFolder() + "/Korvid.ini"; }

std::vector<std::string> xdgDefaultsFiles(const char* xdgConfigDirs) {
    std::vector<std::string> files;
    std::string_view rest = xdgConfigDirs ? xdgConfigDirs : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (folder.empty() || folder.front() != '/') continue;  // relative: not valid here
        std::string file = (folder == "/" ? "" : folder) + "/Korvid/Korvid.ini";
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
    }
    if (files.empty()) files.push_back("/etc/xdg/Korvid/Korvid.ini");
    return files;
}

std::vector<std::string> korvidDefaultsFiles() {
#ifdef _WIN32
    return {};
#else
    return xdgDefaultsFiles(std::getenv("XDG_CONFIG_DIRS"));
#endif
}
