// TProtocolConfigRunner: runs the protocol configuration dialog over the
// VX+ engine's parts: it hands the dialog the macros, the aux ports and the
// screen model, the texts and the language change, and writes the keys the
// dialog's own controls do not (a port's printer font). The dialog and the
// windows it opens stand over the main window and stay on top.
#pragma once

#include <QString>

#include <functional>
#include <string>

class PrintService;
class QWidget;
class QtPrintService;
class TAux;
class TEScreen;
class TGlobals;
class TLanguage;
class TMacros;

class TProtocolConfigRunner {
public:
    // What the runner asks of the main window.
    struct Hooks {
        QWidget* parent = nullptr;  // the main window
        std::function<std::string(int id)> loadStr;
        std::function<QString(const std::string& text)> fromAnsi;
        std::function<std::string(const QString& text)> toAnsi;
        // An information box standing over owner.
        std::function<void(const std::string& text, const std::string& caption, QWidget* owner)> message;
        // The operator's change of language; false when the file could not
        // be read.
        std::function<bool(const std::string& locale)> reloadLanguage;
        // The locale in use and the default one, which the dialog can save.
        TLanguage* language = nullptr;
    };

    TProtocolConfigRunner(TGlobals& globals, Hooks hooks) : globals_(&globals), hooks_(std::move(hooks)) {}

    // Runs the dialog until the operator closes it. printing: the aux
    // ports' printers (null: none); own: the same when it is the window's
    // own print service, whose print, save and preview windows then stand
    // over the dialog.
    void run(TMacros& macros, TAux& aux, TEScreen& screen, PrintService* printing, QtPrintService* own);

private:
    QString qs(const std::string& text) const { return hooks_.fromAnsi(text); }
    std::string ansi(const QString& text) const { return hooks_.toAnsi(text); }
    std::string loadStr(int id) const { return hooks_.loadStr(id); }
    bool reloadLanguage(const std::string& locale) const { return hooks_.reloadLanguage(locale); }

    TGlobals* globals_;
    Hooks hooks_;
};
