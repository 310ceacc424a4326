#include "core/StringTable.h"

#include "platform/SharedFile.h"

#include <cerrno>
#include <cstdint>
#include <limits>

namespace {

// One pass: a backslash followed by r, n, t or another backslash becomes one character and the
// pair is skipped; a lone trailing backslash is copied as it stands. For example, "a\tb" gives
// 'a', a tab, 'b'.
std::string unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            switch (n) {
            case 'r':
                out += '\r';
                ++i;
                continue;
            case 'n':
                out += '\n';
                ++i;
                continue;
            case 't':
                out += '\t';
                ++i;
                continue;
            case '\\':
                out += '\\';
                ++i;
                continue;
            default: break;  // an unknown escape stays as written
            }
        }
        out += c;
    }
    return out;
}

// An identifier is decimal digits (blanks around them allowed) within the
// range of int; anything longer is refused rather than wrapped, so that no
// line can stand in for another identifier's text.
bool parseId(const std::string& s, int& id) {
    // Only the ends are trimmed, so "1 2" fails at the inner blank, and an empty or all-blank
    // identifier is refused.
    std::size_t b = s.find_first_not_of(" \t");
    std::size_t e = s.find_last_not_of(" \t");
    if (b == std::string::npos) return false;
    std::int64_t v = 0;
    for (std::size_t i = b; i <= e; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        // The 64-bit v catches the first step past INT_MAX before any wrap: "2147483648" reaches
        // 2147483648 and is refused.
        v = v * 10 + (s[i] - '0');
        if (v > std::numeric_limits<int>::max()) return false;
    }
    id = static_cast<int>(v);
    return true;
}

}  // namespace

int TStringTable::parse(const std::string& text) {
    int count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A last line without a newline ends at the text's end; pos then runs past the size and
        // the loop stops.
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::size_t eq = line.find('=');
        int id = 0;
        // The text starts after the first '=', so any later '=' belongs to it. count counts
        // accepted lines, so with a repeated identifier it exceeds size().
        if (eq == std::string::npos || !parseId(line.substr(0, eq), id)) continue;
        texts_[id] = unescape(line.substr(eq + 1));
        ++count;
    }
    return count;
}

bool TStringTable::load(const std::string& path, int* errorNumber) {
    // Clearing first leaves the table empty after any failure; path_ is recorded even then.
    texts_.clear();
    path_ = path;
    std::string text;
    int error = 0;
    switch (readSharedFile(path, text, &error)) {
    case SharedRead::Read: break;
    case SharedRead::Missing:
        if (errorNumber) *errorNumber = error ? error : ENOENT;
        return false;
    case SharedRead::Failed:
        if (errorNumber) *errorNumber = error ? error : EIO;
        return false;
    }
    // Text never holds a NUL byte: with one, this is a program, a picture
    // or a file in another encoding, not a language file, however many of
    // its lines happen to look like texts.
    if (text.find('\0') != std::string::npos || parse(text) == 0) {
        // Empties whatever parse may have added from a file that had a NUL byte.
        texts_.clear();
        if (errorNumber) *errorNumber = ENOEXEC;
        return false;
    }
    if (errorNumber) *errorNumber = 0;
    return true;
}

// An identifier with empty text and a missing one both give "", and contains tells them apart.
std::string TStringTable::get(int id) const {
    auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
}

bool isPlainLocaleName(std::string_view locale) {
    if (locale.empty()) return false;
    for (char c : locale) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_';
        if (!plain) return false;
    }
    return true;
}

std::string languageFileName(const std::string& locale) {
    if (!isPlainLocaleName(locale)) return {};
    // The comparison is case-sensitive: "en_us" gives "en_us.DLL".
    return locale == "EN_US" ? std::string("Korvid.ENU") : locale + ".DLL";
}

std::string findLanguageFile(const std::string& fileName, const std::vector<std::string>& folders) {
    if (fileName.empty()) return {};
    for (const auto& folder : folders) {
        // Skipping an empty folder keeps path.back() from being called on an empty string.
        if (folder.empty()) continue;
        std::string path = folder;
        if (path.back() != '/' && path.back() != '\\') path += '/';
        path += fileName;
        TStringTable table;
        // Each candidate is read and parsed in full; a file that is present but unusable moves the
        // search on to the next folder.
        if (table.load(path)) return path;
    }
    return {};
}
