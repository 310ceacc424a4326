// LanguageLoader: the language of the program's texts and the locale the
// host is told about, changed at run time by the host's setlocale command.
// The main window (TForm1) implements it and owns the locale; the VX+
// engine uses it.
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
    // The locale in use (upper case, "EN_US" style), as the host is told it.
    virtual std::string currentLocale() const = 0;
    // The locale in use becomes the configured default again; the texts in
    // use stay.
    virtual void useDefaultLocale() = 0;
};
