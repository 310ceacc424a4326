// QtShell: starts a program for the host (exeprog) the way the system's
// shell "open" does: an executable is started detached with the argument
// text split as a command line would be; any other existing file is opened
// with the desktop's application for it. Results use the shell's numbers:
// above 32 started, 2 file not found, 3 path not found, 5 access denied,
// 31 no application for the file.
#pragma once

#include "platform/Shell.h"

class QtShell : public Shell {
public:
    int open(const std::string& program, const std::string& arguments) override;
};
