/*
 * Scripts a print system for tests: printer choice, dialogs and message boxes answer from fields
 * the test sets, and documents and raw jobs are kept so a test can read what was printed.
 * beginDocument opens a Document on the selected printer; textOut and newPage add to the last
 * document's last page, and endDocument marks it ended. Most operations log themselves in calls
 * and fail when failing names them; textOut and rawWrite fail without logging.
 */
#include "FakePrintService.h"

#include <algorithm>

void FakePrintService::selectPrinter(int index) {
    calls.push_back("selectPrinter " + std::to_string(index));
    selected = index;
}

bool FakePrintService::selectDefaultPrinter() {
    calls.push_back("selectDefaultPrinter");
    // With defaultPrinter at -1 the selection stays as it was and the call answers false.
    if (defaultPrinter < 0) return false;
    selected = defaultPrinter;
    return true;
}

void FakePrintService::setCopies(int copies) { copyCount = copies; }

PreviewAnswer FakePrintService::preview(const std::string& fileName) {
    calls.push_back("preview");
    previews.push_back(fileName);
    return previewAnswer;
}

PrintDialogChoice FakePrintService::printDialog(bool printToFile, const std::string& filePath) {
    calls.push_back("printDialog");
    dialogPrintToFile.push_back(printToFile);
    dialogFiles.push_back(filePath);
    copiesAtDialog.push_back(copyCount);
    // Only an accepted dialog changes the selection and, when dialogCopies is non-zero, the
    // copies; copiesAtDialog keeps the count from before.
    if (dialogChoice.accepted) {
        selected = dialogChoice.printerIndex;
        if (dialogCopies) copyCount = dialogCopies;
    }
    return dialogChoice;
}

std::optional<std::string> FakePrintService::saveDialog(const std::string& title,
                                                        const std::string& startPath) {
    calls.push_back("saveDialog " + title + " " + startPath);
    return saveAnswer;
}

bool FakePrintService::askYesNo(const std::string& text, const std::string& caption) {
    calls.push_back("askYesNo");
    messages.push_back(caption + ": " + text);
    return yesNoAnswer;
}

void FakePrintService::inform(const std::string& text, const std::string& caption) {
    calls.push_back("inform");
    messages.push_back(caption + ": " + text);
}

// Only the one operation whose name equals failing fails.
bool FakePrintService::fails(const char* operation) { return failing == operation; }

void FakePrintService::setPdfOutput(const std::string& path) {
    calls.push_back("setPdfOutput " + path);
    pdfOutput = path;
}

bool FakePrintService::beginDocument(const std::string& title, const PrinterFont& font) {
    calls.push_back("beginDocument");
    if (fails("beginDocument")) return false;
    // An out-of-range selection, such as the initial -1, records the document with an empty
    // printer name.
    const std::string printer = selected >= 0 && selected < static_cast<int>(printerNames.size())
                                    ? printerNames[selected]
                                    : "";
    // The document starts with one empty page, so textOut has somewhere to write before any
    // newPage; it takes the PDF path set so far.
    documents.push_back({title, font, printer, pdfOutput, {{}}, false});
    return true;
}

int FakePrintService::textHeight(const PrinterFont&, const std::string&) { return lineHeight; }

size_t FakePrintService::fittingLength(int x, const std::string& text) {
    // With an unknown width every byte fits; with pageWidth 10000, charWidth 10 and x 9950, five
    // characters fit, and none once x reaches the width.
    if (pageWidth == 0) return text.size();
    const int characters = pageWidth > x ? (pageWidth - x) / charWidth : 0;
    return std::min(text.size(), static_cast<size_t>(characters));
}

bool FakePrintService::textOut(int x, int y, const std::string& text) {
    if (fails("textOut") || documents.empty()) return false;
    documents.back().pages.back().push_back({x, y, text});
    return true;
}

bool FakePrintService::newPage() {
    calls.push_back("newPage");
    if (fails("newPage") || documents.empty()) return false;
    documents.back().pages.emplace_back();
    return true;
}

bool FakePrintService::endDocument() {
    calls.push_back("endDocument");
    if (fails("endDocument") || documents.empty()) return false;
    documents.back().ended = true;
    return true;
}

void FakePrintService::abortDocument() { calls.push_back("abortDocument"); }

bool FakePrintService::rawOpen(const std::string& printer) {
    calls.push_back("rawOpen " + printer);
    if (fails("rawOpen")) return false;
    rawPrinters.push_back(printer);
    return true;
}

bool FakePrintService::rawStartDocument(const std::string& name, const std::string& dataType) {
    calls.push_back("rawStartDocument " + name + " " + dataType);
    if (fails("rawStartDocument")) return false;
    rawJobs.emplace_back();
    return true;
}

bool FakePrintService::rawStartPage() {
    calls.push_back("rawStartPage");
    return !fails("rawStartPage");
}

bool FakePrintService::rawWrite(const uint8_t* bytes, int count, int& written) {
    if (fails("rawWrite") || rawJobs.empty()) {
        written = 0;
        return false;
    }
    // shortWrite bytes are held back from each write: count 8 with shortWrite 3 stores and reports
    // 5; a count not above shortWrite stores nothing yet still returns true.
    written = count > shortWrite ? count - shortWrite : 0;
    rawJobs.back().append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(written));
    return true;
}

bool FakePrintService::rawEndPage() {
    calls.push_back("rawEndPage");
    return !fails("rawEndPage");
}

bool FakePrintService::rawEndDocument() {
    calls.push_back("rawEndDocument");
    return !fails("rawEndDocument");
}

void FakePrintService::rawClose() { calls.push_back("rawClose"); }

// Each page becomes its line texts, each ending in a newline, in the order textOut added them;
// positions are dropped.
std::vector<std::string> FakePrintService::pageTexts() const {
    std::vector<std::string> out;
    if (documents.empty()) return out;
    for (const auto& page : documents.back().pages) {
        std::string text;
        for (const auto& line : page) text += line.text + "\n";
        out.push_back(text);
    }
    return out;
}
