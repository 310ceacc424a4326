// TLanguage: the window's texts. Finds the language file of a locale in the
// language folders, loads it (telling the operator in a box when a file is
// missing and English is used instead), answers texts by number, and swaps
// the file when the host changes the language. Knows nothing of the window
// but the hooks it is given.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TGlobals;
class TStringTable;

class TLanguage {
public:
    struct Hooks {
        // Folders searched for the language files; empty: beside the
        // program, then <prefix>/share/korvid.
        std::vector<std::string> folders;
        // The session's globals (the trace, double-byte input); may answer
        // null while start-up has not made them.
        std::function<TGlobals*()> globals;
        // Tells the operator that a language file could not be loaded.
        std::function<void(const std::string& text, const std::string& caption)> errorBox;
    };

    explicit TLanguage(Hooks hooks);
    ~TLanguage();

    std::vector<std::string> folders() const;
    // Loads the language file of a locale (empty: the program's own);
    // returns the table or null, and reports failures in boxes.
    std::unique_ptr<TStringTable> load(const std::string& locale);
    // The table the texts come from (null: none).
    void use(std::unique_ptr<TStringTable> table);
    bool loaded() const { return language_ != nullptr; }
    // A text by number; "not found" when there is none. Without a table
    // the program's own file is looked for, once.
    std::string text(int id);
    // The host's change of language: no boxes; a file that cannot be read
    // leaves the texts in use and answers false.
    bool reload(const std::string& locale, TGlobals& globals);
    // At exit: the texts are dropped and no file is looked for any more.
    void close();
    // The path of the file in use, empty without one.
    const std::string& file() const;
    // The locale in use, as the host is told it: set by start-up, by each
    // language file loaded, and by the host (setlocale; "C" names the
    // default again without loading anything).
    const std::string& locale() const { return locale_; }
    void setLocale(const std::string& locale) { locale_ = locale; }
    // The configured default locale ([Locale] default, and the settings).
    const std::string& defaultLocale() const { return defaultLocale_; }
    void setDefaultLocale(const std::string& locale) { defaultLocale_ = locale; }

private:
    Hooks hooks_;
    std::unique_ptr<TStringTable> language_;
    std::string locale_ = "EN_US";
    std::string defaultLocale_ = "EN_US";
    bool loadingLanguage_ = false;
    bool languageTried_ = false;
};
