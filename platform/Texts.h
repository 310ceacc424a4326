// Texts: the program's externalised texts by number, in the operator's
// language. The main window (TForm1) implements it from the language file it
// has loaded; the globals, the connection and the engines ask it for every
// text they show or trace. Texts are bytes in the ANSI code page.
#pragma once

#include <string>

class Texts {
public:
    virtual ~Texts() = default;

    // The text of a string identifier; "not found" when the language file
    // has none.
    virtual std::string loadStr(int id) = 0;
};
