// TMacros: the table of host-defined macros, in the order of definition (a
// macro's position is its number), looked up by name without regard to
// case; the first of several entries with the same name wins. It records
// the bytes of a definition the interpreter feeds it and hands out a copy of
// a macro's bytes for replay. Knows nothing of the interpreter or screen.
//
// While the host addresses macros by name, a definition of a name the table
// already holds takes no entry: lookups would never reach it, and a host
// that defines its menus at every login would otherwise fill the table.
// Addressed by number, every definition takes the next position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "macros/Macro.h"

class TCmdBuffer;
class TGlobals;
class TLogger;

class TMacros {
public:
    enum State : uint8_t { IDLE = 0, DEFINING = 1, EXECUTING = 2 };

    // Limits that keep a host from growing memory without bound.
    static constexpr int MaxMacros = 1024;
    static constexpr int32_t MaxMacroCapacity = 1 << 20;
    // All macros of the table together; bytes past it are not recorded.
    static constexpr int64_t MaxTableBytes = 16 << 20;

    struct MacroInfo {
        int32_t length = 0;
        int32_t executions = 0;
    };

    explicit TMacros(TGlobals& globals);
    ~TMacros();
    TMacros(const TMacros&) = delete;
    TMacros& operator=(const TMacros&) = delete;

    // Opens a definition (ignored unless IDLE); returns the name's length.
    // A definition the table refuses (it is full) is logged and shown in
    // the status bar; its bytes are not recorded. Addressed by name, a
    // definition of a name already in the table runs to its end but is
    // not recorded: the first definition stays the one found.
    int defineMacro(const std::string& name);
    // The unnamed definition of the definemacro command.
    int defineMacro() { return defineMacro(lastName_); }
    void endMacro();
    // A new buffer with the macro's bytes (the caller owns it), or null when
    // the table is not IDLE or no such macro exists.
    TCmdBuffer* executeMacro(const std::string& name);
    TCmdBuffer* executeMacro(int number);
    void resetMacroState();
    // Removes every macro. A definition in progress ends with it; a replay
    // in progress goes on with its own copy of the bytes.
    void flushMacros();
    void addtomacro(uint8_t c);
    // The host addresses macros by number (true) or by name (false, at
    // first). Only positions are kept apart by number: there, every
    // definition takes an entry, whatever its name.
    void setAddressedByNumber(bool byNumber) { byNumber_ = byNumber; }
    bool addressedByNumber() const { return byNumber_; }
    // A new session begins: a definition still open (its end never came)
    // is dropped with the bytes recorded so far, so that the next host's
    // bytes are not recorded into it and its name can be defined whole.
    void abandonDefinition();

    uint8_t state() const { return state_; }
    int count() const { return static_cast<int>(entries_.size()); }
    int64_t tableBytes() const { return tableBytes_; }
    const std::string& lastName() const { return lastName_; }
    std::vector<std::string> getMacroNames() const;
    // False for an unknown name (info is then left as it was).
    bool macroInfo(const std::string& name, MacroInfo& info);
    // The macro at a position, or null.
    const TMacro* macroAt(int number) const;
    // The macro being defined or executed (or last looked up), or null.
    const TMacro* current() const { return current_; }

private:
    int find(const std::string& name) const;
    TCmdBuffer* startExecution(int index);

    struct Entry {
        std::string name;
        std::unique_ptr<TMacro> macro;
    };
    TGlobals& globals_;
    std::vector<Entry> entries_;
    TMacro* current_ = nullptr;
    uint8_t state_ = IDLE;
    int lastIndex_ = -1;
    TLogger* logger_;
    std::string lastName_;
    int64_t tableBytes_ = 0;
    bool tableFullLogged_ = false;
    bool byNumber_ = false;
    // The open definition is of a name the table holds: nothing is recorded.
    bool notKept_ = false;
};
