// PrintService: what the aux engine needs to put a spool file on paper or
// in a file chosen by the operator: the installed printers and the one
// selected, the preview, print and save dialogs, message boxes, documents
// drawn a text line at a time through the printer driver, and raw jobs
// handed to the print spooler byte for byte. Standard C++ only; the toolkit
// implements it below platform/qt/, the tests with a recording fake.
//
// Every dialog and every job runs modally: the call returns when the
// operator has answered or the job has been handed to the spooler. Texts are
// bytes in the ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A font for printing: its face name and size in points; always fixed pitch.
struct PrinterFont {
    std::string name = "Lucidia Console";
    int size = 8;
    bool operator==(const PrinterFont&) const = default;
};

// The selected printer's page and job settings as the driver reports them.
struct PrinterDeviceMode {
    int pageHeight = 0;   // paper length, tenths of a millimetre
    int pageWidth = 0;    // paper width, tenths of a millimetre
    int paperBin = 0;     // the paper source: 1 upper, 2 lower, ... 7 automatic, 256 the driver's own
    int orientation = 0;  // 1 portrait, 2 landscape
    int paperSize = 0;    // 1 Letter, 5 Legal, 8 A3, 9 A4, ...; 256 a size of the driver's own
    int ttOption = 0;
    int collate = 0;
    int driverVersion = 0;
    int specVersion = 0;
    std::string formName;
    std::string deviceName;
};

// What the operator chose in the print dialog.
struct PrintDialogChoice {
    bool accepted = false;     // false: cancelled
    bool printToFile = false;  // the print-to-file box was ticked
    int printerIndex = -1;     // the printer chosen
    // With printToFile: the file named in the dialog; empty when the dialog
    // names none (a save dialog then asks for it).
    std::string fileName;
    // The dialog itself asked the operator before naming an existing file.
    bool replaceConfirmed = false;
};

// How the operator left the print preview.
enum class PreviewAnswer {
    Print,     // OK: the report is printed as the port is set up
    Cancel,    // Cancel or the close box: nothing is printed
    NotShown,  // no preview window could be made
};

class PrintService {
public:
    virtual ~PrintService() = default;

    // ---- printers ------------------------------------------------------------
    // Names of the installed printers; an index into this list names one.
    virtual std::vector<std::string> printers() = 0;
    // The selected printer, -1 when there is none.
    virtual int printerIndex() = 0;
    virtual void selectPrinter(int index) = 0;
    // Selects the system's default printer; false when there is none.
    virtual bool selectDefaultPrinter() = 0;
    virtual int copies() = 0;
    virtual void setCopies(int copies) = 0;
    virtual PrinterDeviceMode deviceMode() = 0;

    // ---- dialogs ---------------------------------------------------------------
    // Shows the file in the preview window until the operator closes it.
    virtual PreviewAnswer preview(const std::string& fileName) = 0;
    // The print dialog for the selected printer and copies, with its
    // print-to-file box preset and filePath as the file it offers (empty:
    // its own choice); on acceptance the chosen printer and copies become
    // the selected ones.
    virtual PrintDialogChoice printDialog(bool printToFile, const std::string& filePath) = 0;
    // A save dialog with that title starting at startPath; the chosen path,
    // or nothing when cancelled.
    virtual std::optional<std::string> saveDialog(const std::string& title, const std::string& startPath) = 0;
    virtual bool askYesNo(const std::string& text, const std::string& caption) = 0;
    virtual void inform(const std::string& text, const std::string& caption) = 0;

    // ---- documents through the driver, on the selected printer ----------------
    // Documents go into a PDF file at that path instead of to the printer;
    // an empty path goes back to the selected printer. Pages keep margins
    // of at least 10 mm, on paper and in a PDF file.
    virtual void setPdfOutput(const std::string& path) = 0;
    // Every call below returns false on failure, with lastError() saying why.
    virtual bool beginDocument(const std::string& title, const PrinterFont& font) = 0;
    // Height of the text in device units in that font on the selected printer.
    virtual int textHeight(const PrinterFont& font, const std::string& text) = 0;
    // Height of the part of a page that can be printed on (the paper less
    // its margins) in the document begun, in the device units of textOut:
    // a line whose bottom would fall below it is lost on paper. 0 when the
    // driver cannot say.
    virtual int printableHeight() = 0;
    // How many leading bytes of text fit on the line when textOut draws it
    // at x in the document begun, in its font: the most whole characters
    // whose drawn width ends at or before the right edge of the printable
    // area. text.size() when all of it fits or the driver cannot say; 0
    // when not even its first character fits.
    virtual size_t fittingLength(int x, const std::string& text) = 0;
    virtual bool textOut(int x, int y, const std::string& text) = 0;
    virtual bool newPage() = 0;
    virtual bool endDocument() = 0;
    // Abandons a document begun and not ended, after a failure.
    virtual void abortDocument() = 0;

    // ---- raw jobs to the spooler --------------------------------------------------
    virtual bool rawOpen(const std::string& printer) = 0;
    virtual bool rawStartDocument(const std::string& name, const std::string& dataType) = 0;
    virtual bool rawStartPage() = 0;
    // Hands count bytes to the spooler; written receives how many it took.
    virtual bool rawWrite(const uint8_t* bytes, int count, int& written) = 0;
    virtual bool rawEndPage() = 0;
    virtual bool rawEndDocument() = 0;
    virtual void rawClose() = 0;

    virtual std::string lastError() = 0;
};
