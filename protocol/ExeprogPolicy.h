// TExeprogPolicy: which programs a host may start on the operator's machine
// with exeprog, as Korvid.ini's [exeprog] section says. The section is read
// at each decision, so a change made in the settings dialog, by another
// Korvid or by an administrator's roll-out counts from the next request.
//
// policy=ask (the default, and what any unknown value means): a listed
// program starts, any other waits for the operator's answer. policy=deny: a
// listed program starts, any other is refused without a question.
// policy=allow: every program starts, as hosts that rely on exeprog expect.
//
// An entry allowN is the program exactly as the host names it (a name or a
// path; a program name never holds a space), optionally followed by one
// space and a pattern for the argument text: '*' matches any run of bytes,
// '?' any one byte, '\' takes the next byte as it stands; everything else
// matches itself. An entry without a pattern allows any argument text.
//
// Knows nothing of the window or of how the operator is asked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class IniFile;

class TExeprogPolicy {
public:
    enum class Mode { Ask, Allow, Deny };
    enum class Decision { Start, Ask, Refuse };
    // Why a start was decided, for the trace.
    enum class Reason { Policy, List, NotListed };

    // allow0 to allow(MaxEntries - 1) are read; others are ignored.
    static constexpr int MaxEntries = 100;

    explicit TExeprogPolicy(std::string iniPath) : iniPath_(std::move(iniPath)) {}

    Mode mode() const;
    // The entries as the file holds them, in key order, empty ones left out.
    std::vector<std::string> entries() const;
    Decision decide(std::string_view program, std::string_view arguments, Reason* reason = nullptr) const;
    // Adds the entry that allows this program with exactly this argument
    // text (the program alone, any arguments, when there is none) unless the file
    // already holds it. False when it could not be written (the file cannot
    // be written, the list is full, the text cannot stand in the file).
    bool remember(std::string_view program, std::string_view arguments) const;

    // ---- the forms, for the settings dialog and tests ----------------------------
    // The entries of the file, as entries() gives them.
    static std::vector<std::string> entriesIn(const IniFile& ini);
    static Mode parseMode(std::string_view text);
    static std::string_view modeName(Mode mode);
    // True when entry allows the program with the argument text.
    static bool entryAllows(std::string_view entry, std::string_view program, std::string_view arguments);
    // The pattern matches the whole text.
    static bool globMatch(std::string_view pattern, std::string_view text);
    // The entry remember() writes.
    static std::string entryFor(std::string_view program, std::string_view arguments);

private:
    std::string iniPath_;
};
