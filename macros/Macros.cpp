/*
 * Keeps the macro table and its state. defineMacro moves it from IDLE to DEFINING, addtomacro
 * records each byte into the macro being defined, and endMacro finishes that macro and returns to
 * IDLE. executeMacro, by name or number, moves to EXECUTING and returns a new TCmdBuffer copy of
 * the bytes; resetMacroState returns to IDLE. current_ points at a TMacro owned by entries_, so
 * every path that removes entries also clears it. tableBytes_ sums the bytes recorded across all
 * macros, capping the whole table.
 */
#include "macros/Macros.h"

#include <cstdio>
#include <exception>

#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "core/Logger.h"

TMacros::TMacros(TGlobals& globals) : globals_(globals), logger_(globals.loggerPtr()) {
    entries_.reserve(25);
}

TMacros::~TMacros() {
    logger_->TraceTLn(8, "in TMacros::~TMacros ");
    flushMacros();
}

int TMacros::defineMacro(const std::string& name) {
    if (logger_->wants(7)) logger_->TraceTLn(7, "in TMacros::defineMacro " + name);
    // While a definition or replay is under way, the name is ignored, but its length is still
    // returned, as on every path.
    if (state_ != IDLE) return static_cast<int>(name.size());
    logger_->TraceTLn(7, "Macros idle, continuing definition");
    // Duplicates are refused only when macros are addressed by name; by number every definition
    // gets the next position.
    if (!byNumber_ && find(name) >= 0) {
        // Lookups by name find the first definition; this one would only
        // take a slot. Its bytes still pass (and run) as the host sent them.
        if (logger_->wants(7))
            logger_->TraceTLn(7, "Macro " + name + " already defined, this definition is not kept");
        lastName_ = name;
        current_ = nullptr;
        notKept_ = true;
        state_ = DEFINING;
        return static_cast<int>(name.size());
    }
    // A refused definition leaves the state IDLE, so addtomacro drops its bytes, and the endMacro
    // that follows finds neither current_ nor notKept_ and logs a host error.
    if (entries_.size() >= static_cast<size_t>(MaxMacros)) {
        logger_->AddLn("Error in macro definition - halted");
        globals_.showErrorMessage("Error in macro definition - halted");
        return static_cast<int>(name.size());
    }
    auto macro = std::make_unique<TMacro>(logger_);
    macro->maxCapacity = MaxMacroCapacity;
    // The pointer is taken before the move; moving the unique_ptr into the vector leaves the
    // TMacro at the same address, even when the vector reallocates.
    TMacro* added = macro.get();
    entries_.push_back({name, std::move(macro)});
    lastName_ = name;
    if (logger_->wants(7)) {
        char line[80];
        // With three entries after the push, this reads "defining Macro #2 of 3": the new macro's
        // zero-based number, then the count.
        std::snprintf(line, sizeof line, "defining Macro #%d of %d", static_cast<int>(entries_.size()) - 1,
                      static_cast<int>(entries_.size()));
        logger_->TraceTLn(7, line);
    }
    current_ = added;
    state_ = DEFINING;
    return static_cast<int>(name.size());
}

void TMacros::addtomacro(uint8_t c) {
    if (logger_->wants(7)) {
        char line[64];
        std::snprintf(line, sizeof line, "in TMacros::addtomacro  adding char 0x%2.2X, %c", c, c);
        logger_->TraceTLn(7, line);
    }
    // A refused duplicate also lands here, since its current_ is null.
    if (state_ != DEFINING || !current_) return;
    if (tableBytes_ >= MaxTableBytes) {
        if (!tableFullLogged_) logger_->AddLn("reallocation error in TMacro::addtobuffer");
        tableFullLogged_ = true;
        return;
    }
    // Only bytes the macro actually stored are counted, so tableBytes_ stays equal to the sum of
    // the macros' lengths.
    if (current_->addtobuffer(c)) ++tableBytes_;
}

void TMacros::endMacro() {
    logger_->TraceTLn(7, "in TMacros::endMacro - macro definition complete");
    state_ = IDLE;
    // A set current_ means a kept definition, and notKept_ means a refused duplicate; with
    // neither, no definition was open.
    if (current_) {
        current_->finishDefinition();
        current_ = nullptr;
    } else if (notKept_) {
        notKept_ = false;
    } else {
        logger_->TraceTLn(2, "Error in host program - end macro called without macro in definition");
    }
}

int TMacros::find(const std::string& name) const {
    // Names match whatever the case of their letters, accented ones too.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (globals_.sameAnsiText(entries_[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Callers have already checked that index is a valid position.
TCmdBuffer* TMacros::startExecution(int index) {
    lastIndex_ = index;
    state_ = EXECUTING;
    current_ = entries_[static_cast<size_t>(index)].macro.get();
    current_->exeInit();
    logger_->TraceTLn(8, "Macro execution setup.");
    try {
        return current_->getMac();
    } catch (const std::exception&) {
        // No memory for the copy: the macro is not run.
        logger_->AddLn("Error - no memory to execute macro");
        state_ = IDLE;
        return nullptr;
    }
}

TCmdBuffer* TMacros::executeMacro(const std::string& name) {
    if (logger_->wants(7)) logger_->TraceTLn(7, "in TMacros::executeMacro by name " + name + " ");
    if (state_ != IDLE) {
        logger_->AddLn("Error - attempt to execute Macro while not IDLE");
        return nullptr;
    }
    int index = find(name);
    if (index < 0) {
        logger_->AddLn("Error - macro not found");
        // The unfound name becomes lastName_, which the unnamed defineMacro() then defines.
        lastName_ = name;
        return nullptr;
    }
    return startExecution(index);
}

TCmdBuffer* TMacros::executeMacro(int number) {
    if (logger_->wants(7))
        logger_->TraceTLn(7, "in TMacros::executeMacro by number = " + std::to_string(number));
    if (state_ != IDLE) {
        logger_->AddLn("Error - attempt to execute macro while not IDLE");
        return nullptr;
    }
    if (number < 0 || number >= count()) {
        logger_->AddLn("Error - Macro number out of range");
        return nullptr;
    }
    return startExecution(number);
}

void TMacros::resetMacroState() {
    logger_->TraceTLn(7, "TMacros::resetMacroState - macros IDLE.. ");
    // In DEFINING the current macro is kept, so a later endMacro still finishes it.
    if (state_ == EXECUTING) current_ = nullptr;
    state_ = IDLE;
}

void TMacros::flushMacros() {
    logger_->TraceTLn(7, "in TMacros::flushMacros ");
    lastName_.clear();
    logger_->AddLn("flushing macros");
    // The macro being defined or replayed is destroyed with the others: a
    // definition ends here; a replay goes on with its own copy of the bytes.
    if (state_ == DEFINING) state_ = IDLE;
    // Cleared before the entries go, since it points into them.
    current_ = nullptr;
    notKept_ = false;
    entries_.clear();
    tableBytes_ = 0;
    tableFullLogged_ = false;
}

void TMacros::abandonDefinition() {
    if (state_ != DEFINING) return;
    logger_->TraceTLn(7, "in TMacros::abandonDefinition - the open definition is dropped");
    // The macro being defined is the last entry: nothing else is added
    // while a definition is open.
    if (current_ && !entries_.empty() && entries_.back().macro.get() == current_) {
        // Subtracting the length undoes exactly what addtomacro counted for this macro.
        tableBytes_ -= current_->length();
        entries_.pop_back();
    }
    current_ = nullptr;
    notKept_ = false;
    state_ = IDLE;
}

std::vector<std::string> TMacros::getMacroNames() const {
    logger_->TraceTLn(7, "in TMacros::getMacroNames ");
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& entry : entries_) names.push_back(entry.name);
    return names;
}

bool TMacros::macroInfo(const std::string& name, MacroInfo& info) {
    int index = find(name);
    if (index < 0) return false;
    // Unlike a replay, only lastIndex_ changes; current_ and state_ are left as they are.
    lastIndex_ = index;
    // Looking a macro up for the dialog must not disturb a definition or a
    // replay, so the current macro is left as it is.
    const TMacro& macro = *entries_[static_cast<size_t>(index)].macro;
    info.length = macro.length();
    info.executions = macro.executions();
    return true;
}

const TMacro* TMacros::macroAt(int number) const {
    if (number < 0 || number >= count()) return nullptr;
    return entries_[static_cast<size_t>(number)].macro.get();
}
