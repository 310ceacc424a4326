// FakePrintService: printers, dialogs and jobs as the test sets them up.
// Keeps a list of the calls in order (dialogs, documents, raw jobs), the
// pages of each document as text lines with their positions, and the bytes
// of raw jobs. Each operation can be made to fail.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/PrintService.h"

class FakePrintService : public PrintService {
public:
    struct Line {
        int x, y;
        std::string text;
    };
    struct Document {
        std::string title;
        PrinterFont font;
        std::string printer;
        std::string pdf;  // the PDF file it went into, if any
        std::vector<std::vector<Line>> pages;
        bool ended = false;
    };

    std::vector<std::string> printers() override { return printerNames; }
    int printerIndex() override { return selected; }
    void selectPrinter(int index) override;
    bool selectDefaultPrinter() override;
    int copies() override { return copyCount; }
    void setCopies(int copies) override;
    PrinterDeviceMode deviceMode() override { return mode; }

    PreviewAnswer preview(const std::string& fileName) override;
    PrintDialogChoice printDialog(bool printToFile, const std::string& filePath) override;
    std::optional<std::string> saveDialog(const std::string& title, const std::string& startPath) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;
    void inform(const std::string& text, const std::string& caption) override;

    void setPdfOutput(const std::string& path) override;
    bool beginDocument(const std::string& title, const PrinterFont& font) override;
    int textHeight(const PrinterFont& font, const std::string& text) override;
    int printableHeight() override { return pageHeight; }
    // Every byte is one character charWidth wide.
    size_t fittingLength(int x, const std::string& text) override;
    bool textOut(int x, int y, const std::string& text) override;
    bool newPage() override;
    bool endDocument() override;
    void abortDocument() override;

    bool rawOpen(const std::string& printer) override;
    bool rawStartDocument(const std::string& name, const std::string& dataType) override;
    bool rawStartPage() override;
    bool rawWrite(const uint8_t* bytes, int count, int& written) override;
    bool rawEndPage() override;
    bool rawEndDocument() override;
    void rawClose() override;

    std::string lastError() override { return "printer error"; }

    // What the operator chooses in the print dialog.
    static PrintDialogChoice choice(bool accepted, bool printToFile, int printer, std::string fileName = {},
                                    bool replaceConfirmed = false) {
        PrintDialogChoice c;
        c.accepted = accepted;
        c.printToFile = printToFile;
        c.printerIndex = printer;
        c.fileName = std::move(fileName);
        c.replaceConfirmed = replaceConfirmed;
        return c;
    }

    // The page texts of the last document, one string per page, lines
    // separated by '\n'.
    std::vector<std::string> pageTexts() const;

    // ---- set up by the test ----------------------------------------------------
    std::vector<std::string> printerNames{"Office", "Labels"};
    int defaultPrinter = 0;  // -1: none
    int selected = -1;
    int copyCount = 1;
    PrinterDeviceMode mode;
    PreviewAnswer previewAnswer = PreviewAnswer::Print;
    PrintDialogChoice dialogChoice = choice(true, false, 1);
    int dialogCopies = 0;  // non-zero: the operator changes the copies
    std::optional<std::string> saveAnswer;
    bool yesNoAnswer = true;
    int lineHeight = 10;
    int pageHeight = 1000;  // the printable height of a page; 0: unknown
    int charWidth = 10;
    int pageWidth = 10000;  // the printable width of a page; 0: unknown
    // Fail the named operation ("beginDocument", "textOut", "newPage",
    // "endDocument", "rawOpen", "rawStartDocument", "rawStartPage",
    // "rawWrite", "rawEndPage", "rawEndDocument").
    std::string failing;
    int shortWrite = 0;  // rawWrite takes this many bytes fewer

    // ---- recorded ---------------------------------------------------------------
    std::vector<std::string> calls;
    std::vector<std::string> previews;
    std::vector<bool> dialogPrintToFile;   // the box as the dialog was opened
    std::vector<std::string> dialogFiles;  // the file the dialog offered
    std::vector<int> copiesAtDialog;
    std::vector<std::string> messages;  // "caption: text" of boxes
    std::vector<Document> documents;
    std::vector<std::string> rawJobs;  // bytes of each raw document
    std::vector<std::string> rawPrinters;
    std::string pdfOutput;  // as last set

private:
    bool fails(const char* operation);
};
