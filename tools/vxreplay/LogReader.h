// Reading the host's bytes back out of a VX32.log trace. The trace holds
// hex dumps ("XX XX ... | chars", 15 bytes a line) of three kinds: what was
// sent to the host (after a "Sent N bytes" text), a macro being replayed
// (after the "TDIVuze::processMacroCmds.." trace) and the engine's command
// buffer after each received block. Only the last kind is host data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The received-data dumps of a trace, in order. Each is the engine's whole
// command buffer at the time, so it may begin with bytes of an earlier
// dump that were still waiting to be read.
std::vector<std::string> readReceivedDumps(const std::string& logText);

// Parses one dump line starting at position start ("XX XX ... | ...");
// appends its bytes to out and returns true when it is one.
bool parseDumpLine(const std::string& line, size_t start, std::string& out);
