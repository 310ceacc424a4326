// TPrintScreen: File > Print Screen. The displayed page goes to a printer
// or into a PDF file, drawn by the terminal area's own painter as on the
// screen (vector text, the line graphics as strokes), scaled to fit the page
// inside margins of at least 10 mm; in the screen's colours, or black on
// white (every background white paper, all text and lines black).
// It knows the window only as its terminal area.
#pragma once

#include <QString>

#include <string>

class QPrinter;
class QWidget;
class TTerminalArea;

class TPrintScreen {
public:
    struct Result {
        bool printed = false;  // false: cancelled, or failed (error says why)
        bool toFile = false;
        std::string target;  // the printer's name, or the file as shown
        QString error;
    };

    // baseFolder: Korvid's folder, where the PDF file offered goes
    // (reports/screen.pdf, numbered when taken) and relative to which a
    // file in it is shown.
    TPrintScreen(TTerminalArea& area, std::string baseFolder);

    // The print dialog over parent (a printer, or Print to File (PDF)),
    // then the page.
    Result run(QWidget* parent, bool blackOnWhite);
    // Draws the displayed page on one page of the printer; false when the
    // printer cannot start or finish it.
    bool paint(QPrinter& printer, bool blackOnWhite, QString& error);

    // The file the dialog offers: reports/screen.pdf in the base folder, or
    // screen1.pdf, screen2.pdf, ... when it is taken.
    std::string freePdfFile() const;
    // A file as the operator reads it: relative when it lies in the base folder.
    std::string shown(const std::string& file) const;

private:
    TTerminalArea& area_;
    std::string baseFolder_;
};
