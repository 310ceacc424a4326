/*
 * Holds the string table the window's texts come from and loads it from a language file found in
 * the search folders. load() tries the requested locale's file and falls back to Korvid.ENU. It
 * logs each failure through the globals hook and reports it through the error-box hook. While it
 * runs, loadingLanguage_ is set, so the text() call made during the fallback cannot start a nested
 * load. text() loads the program's own file lazily, and languageTried_ limits that to one attempt;
 * close() sets it too. reload() swaps tables for the host without any box.
 */
#include "app/Language.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>

#include "core/Globals.h"
#include "core/Logger.h"
#include "core/StringTable.h"

namespace {

// The caption shared by every box that load() shows.
const char* const kLanguageBoxCaption = "Language Resource File Error";

}  // namespace

TLanguage::TLanguage(Hooks hooks) : hooks_(std::move(hooks)) {}

TLanguage::~TLanguage() = default;

void TLanguage::use(std::unique_ptr<TStringTable> table) { language_ = std::move(table); }

void TLanguage::close() {
    language_.reset();
    // Marks the lazy load as done, so a text() call after close() answers "not found" instead of
    // loading the file again.
    languageTried_ = true;
}

std::vector<std::string> TLanguage::folders() const {
    // Configured folders replace the default pair entirely.
    if (!hooks_.folders.empty()) return hooks_.folders;
    QString exe = QCoreApplication::applicationDirPath();
    // With the program in /opt/korvid/bin this gives /opt/korvid/bin and /opt/korvid/share/korvid;
    // absolutePath() resolves the "..".
    return {exe.toStdString(), QDir(exe + "/../share/korvid").absolutePath().toStdString()};
}

std::unique_ptr<TStringTable> TLanguage::load(const std::string& locale) {
    loadingLanguage_ = true;
    auto folders = this->folders();
    // Globals may be null early in start-up: log lines are then dropped and double-byte input is
    // left as it is.
    TGlobals* globals = hooks_.globals ? hooks_.globals() : nullptr;
    auto log = [globals](const std::string& line) {
        if (globals) globals->logger().AddLn(line);
    };
    auto box = [this](const std::string& text, const char* caption) {
        if (hooks_.errorBox) hooks_.errorBox(text, caption);
    };
    // error becomes ENOENT when no folder holds the file; otherwise it is whatever
    // TStringTable::load reports, and the half-loaded table is discarded.
    auto tryLoad = [&](const std::string& file, int& error) -> std::unique_ptr<TStringTable> {
        std::string path = findLanguageFile(file, folders);
        if (path.empty()) {
            error = ENOENT;
            return nullptr;
        }
        auto table = std::make_unique<TStringTable>();
        if (!table->load(path, &error)) return nullptr;
        return table;
    };
    std::unique_ptr<TStringTable> lib;
    int error = 0;
    if (locale.empty()) {
        // The program's own language file.
        lib = tryLoad("Korvid.ENU", error);
        if (!lib) {
            log("Error " + std::to_string(error) + " in FindResourceHInstance getting the resource handle.");
            box("Unable to find the program's language resource file.\r\nEnglish will be the default "
                "language.",
                kLanguageBoxCaption);
        }
    } else {
        std::string file = languageFileName(locale);
        // Double-byte input is switched on before loading, so it stays on even when the JA_JP file
        // then fails.
        if (locale == "JA_JP" && globals) globals->doubleByteInput = true;
        lib = tryLoad(file, error);
        if (!lib) {
            log("Error " + std::to_string(error) + " in LoadLibraryEx loading the resource DLL file" + file);
            box("Unable to load the language resource file " + file + "\r\n" +
                    "English will be the default language.",
                kLanguageBoxCaption);
        } else {
            // locale_ changes only when the requested file loaded.
            locale_ = locale;
        }
    }
    // Reached after a failure in either branch; for an empty locale this tries Korvid.ENU a second
    // time.
    if (!lib) {
        lib = tryLoad("Korvid.ENU", error);
        if (lib) {
            locale_ = "EN_US";
        } else {
            // loadingLanguage_ is set, so this text() call cannot recurse into load(). It answers
            // from the table already in use, or "not found" when there is none.
            locale_ = text(14051);
            log("Error " + std::to_string(error) +
                " in LoadLibraryEx loading the resource DLL fileKorvid.ENU");
            box("Unable to load the default English resource file Korvid.ENU.\r\nExternalized strings will "
                "not be found.",
                kLanguageBoxCaption);
        }
    }
    loadingLanguage_ = false;
    return lib;
}

std::string TLanguage::text(int id) {
    // The program's own file is looked for once; a missing file is not
    // reported again for every text.
    if (!language_ && !loadingLanguage_ && !languageTried_) {
        // Set before loading, so a failed load is not retried by later texts.
        languageTried_ = true;
        language_ = load("");
    }
    if (language_) {
        std::string s = language_->get(id);
        // Texts are capped at 254 bytes.
        if (s.size() > 254) s.resize(254);
        // An empty entry counts as missing.
        if (!s.empty()) return s;
    }
    return "not found";
}

bool TLanguage::reload(const std::string& locale, TGlobals& globals) {
    // The host changes the language while the session runs: no boxes here,
    // a file that cannot be read leaves the texts in use.
    std::string file = languageFileName(locale);
    std::string path = findLanguageFile(file, folders());
    auto table = std::make_unique<TStringTable>();
    // Preset so that a file missing from every folder logs ENOENT; table->load overwrites it on a
    // read failure.
    int error = ENOENT;
    if (path.empty() || !table->load(path, &error)) {
        globals.logger().AddLn("Error " + std::to_string(error) +
                               " in LoadLibraryEx loading the resource DLL file" + file);
        return false;
    }
    // The old table is replaced only after the new one loaded.
    language_ = std::move(table);
    locale_ = locale;
    if (locale == "JA_JP") globals.doubleByteInput = true;
    return true;
}

const std::string& TLanguage::file() const {
    // A static empty string lets a reference be returned when no table is loaded.
    static const std::string none;
    return language_ ? language_->path() : none;
}
