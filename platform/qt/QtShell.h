// QtShell: starts a program for the host (exeprog) the way the system's
// shell "open" does: an executable is started detached with the argument
// text split as a command line would be; any other existing file is opened
// with the desktop's application for it. Results use the shell's numbers:
// above 32 started, 2 file not found, 3 path not found, 5 access denied,
// 8 out of memory, 11 not a valid program (a file of no format the system
// runs, or a script whose interpreter is missing), 26 the file is being
// written, 31 no application for the file, 1 any other failure (on
// Windows a program that does not start reads 5, whatever the reason).
#pragma once

#include "platform/Shell.h"

class QtShell : public Shell {
public:
    int open(const std::string& program, const std::string& arguments) override;
};
