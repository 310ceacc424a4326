// TExeprogPolicy: see ExeprogPolicy.h.
#include "protocol/ExeprogPolicy.h"

#include "core/IniFile.h"
#include "core/IniKeys.h"

namespace {

// Compares with ASCII case folding, A to Z only; other bytes must match exactly. "DENY" equals
// "deny", but " deny" differs in length and so parses as Ask.
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

TExeprogPolicy::Mode TExeprogPolicy::parseMode(std::string_view text) {
    if (sameLetters(text, "allow")) return Mode::Allow;
    if (sameLetters(text, "deny")) return Mode::Deny;
    return Mode::Ask;  // "ask", and anything unknown: never start silently
}

std::string_view TExeprogPolicy::modeName(Mode mode) {
    switch (mode) {
    case Mode::Allow: return "allow";
    case Mode::Deny: return "deny";
    case Mode::Ask: break;
    }
    return "ask";
}

// Builds a fresh IniFile from the path on each call, so the value reflects the file as it is at
// that moment.
TExeprogPolicy::Mode TExeprogPolicy::mode() const {
    return parseMode(IniFile(iniPath_).read(inikey::exeprogPolicy));
}

std::vector<std::string> TExeprogPolicy::entriesIn(const IniFile& ini) {
    std::vector<std::string> out;
    // Every key from allow0 to allow99 is read and gaps are skipped: values only in allow0 and
    // allow7 give a two-element list in key order.
    for (int n = 0; n < MaxEntries; ++n) {
        std::string entry = ini.read(inikey::exeprogAllow.at(n));
        if (!entry.empty()) out.push_back(std::move(entry));
    }
    return out;
}

std::vector<std::string> TExeprogPolicy::entries() const { return entriesIn(IniFile(iniPath_)); }

// Example: pattern "a*c" against "abc". 'a' matches; '*' records starP = 2 and starT = 1; 'c'
// fails on 'b', so the match restarts with p = 2, t = 2, and 'c' matches.
bool TExeprogPolicy::globMatch(std::string_view pattern, std::string_view text) {
    // Iterative matching with one backtrack point (the last '*'): linear
    // in practice, and never recursive on a host's text.
    size_t p = 0, t = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            char want = pattern[p];
            size_t width = 1;
            bool any = want == '?';
            // A backslash as the pattern's last byte has nothing to escape, so it is compared as a
            // literal '\'.
            if (want == '\\' && p + 1 < pattern.size()) {
                want = pattern[p + 1];
                width = 2;
                any = false;
            }
            if (any || want == text[t]) {
                p += width;
                ++t;
                continue;
            }
        }
        // On a mismatch, the last star absorbs one more text byte and matching resumes just after
        // it. With no star seen, a mismatch is final.
        if (starP == std::string_view::npos) return false;
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Once the text is used up, only trailing stars may remain: "ab*" matches "ab", while "ab?"
    // does not.
    return p == pattern.size();
}

bool TExeprogPolicy::entryAllows(std::string_view entry, std::string_view program,
                                 std::string_view arguments) {
    // The first space splits the program from the pattern, and the program comparison is exact and
    // case-sensitive. An empty entry never allows anything. "prog " with an empty pattern allows
    // only empty argument text.
    const size_t space = entry.find(' ');
    if (space == std::string_view::npos) return !entry.empty() && entry == program;
    return entry.substr(0, space) == program && globMatch(entry.substr(space + 1), arguments);
}

std::string TExeprogPolicy::entryFor(std::string_view program, std::string_view arguments) {
    std::string entry(program);
    if (arguments.empty()) return entry;
    entry += ' ';
    for (size_t i = 0; i < arguments.size(); ++i) {
        const char c = arguments[i];
        // The file drops blanks and enclosing quotes at a value's ends:
        // escaped, they stay.
        const bool end = i == 0 || i + 1 == arguments.size();
        if (c == '*' || c == '?' || c == '\\' || (end && (c == ' ' || c == '\t' || c == '"'))) entry += '\\';
        entry += c;
    }
    return entry;
}

TExeprogPolicy::Decision TExeprogPolicy::decide(std::string_view program, std::string_view arguments,
                                                Reason* reason) const {
    // The mode and the entries are both read through this one IniFile object.
    const IniFile ini(iniPath_);
    const Mode m = parseMode(ini.read(inikey::exeprogPolicy));
    Reason why = Reason::Policy;
    Decision decision = Decision::Start;
    // Under Allow the list is not consulted and the reason stays Policy. Otherwise the first
    // matching entry turns Ask or Refuse into Start.
    if (m != Mode::Allow) {
        decision = m == Mode::Ask ? Decision::Ask : Decision::Refuse;
        why = Reason::NotListed;
        for (const std::string& entry : entriesIn(ini))
            if (entryAllows(entry, program, arguments)) {
                decision = Decision::Start;
                why = Reason::List;
                break;
            }
    }
    if (reason) *reason = why;
    return decision;
}

bool TExeprogPolicy::remember(std::string_view program, std::string_view arguments) const {
    // A program with a space could not be split back out of an entry by entryAllows, so it is
    // refused before anything is read.
    if (program.empty() || program.find(' ') != std::string_view::npos) return false;
    const std::string entry = entryFor(program, arguments);
    IniFile ini(iniPath_);
    bool full = false;
    const bool written = ini.merge([&] {
        IniChanges changes;
        int free = -1;
        // All slots are scanned for a duplicate before the lowest-numbered empty one is used. A
        // duplicate returns no changes and leaves full false.
        for (int n = 0; n < MaxEntries; ++n) {
            const IniKey<std::string> key = inikey::exeprogAllow.at(n);
            const std::string stored = ini.read(key);
            if (stored == entry) return changes;  // already listed
            if (free < 0 && stored.empty()) free = n;
        }
        if (free < 0)
            full = true;
        else
            changes.write(inikey::exeprogAllow.at(free), entry);
        return changes;
    });
    return written && !full;
}
