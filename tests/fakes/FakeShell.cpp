/*
 * Logs each open request, runs whileOpening, then returns the scripted result.
 */
#include "FakeShell.h"

int FakeShell::open(const std::string& program, const std::string& arguments) {
    calls.push_back({program, arguments});
    if (whileOpening) whileOpening();
    return result;
}
