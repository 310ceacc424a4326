// LanguageLoader: changes the language of the program's texts at run time
// (the host's setlocale command). The main window (TForm1) implements it;
// the VX+ engine uses it.
#pragma once

#include <string>

class LanguageLoader {
public:
    virtual ~LanguageLoader() = default;

    // Loads the language texts of a locale; on success the window reloads
    // its texts and those of the connection and the IPC link. False, with
    // the texts in use kept, when the locale's language file cannot be
    // opened.
    virtual bool reloadLanguage(const std::string& locale) = 0;
};
