// QtPrintService: PrintService over QPrinter (the printers, documents drawn
// through the driver, PDF files), QPrintDialog, QFileDialog and QMessageBox;
// raw jobs go to the spooler through CUPS, in the "raw" format, so that the
// printer gets the host's bytes exactly as they were sent.
//
// The preview window belongs to the application: it is given as a
// callback. Text bytes are in the ANSI code page and converted for drawing
// through the CodePage given (Latin-1 without one).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/PrintService.h"

class CodePage;
class QPageLayout;
class QPageSize;
class QPainter;
class QPrinter;
class QString;
class QWidget;

class QtPrintService final : public PrintService {
public:
    // parent: the window the dialogs belong to (may be null).
    explicit QtPrintService(QWidget* parent = nullptr, const CodePage* codePage = nullptr);
    ~QtPrintService() override;
    QtPrintService(const QtPrintService&) = delete;
    QtPrintService& operator=(const QtPrintService&) = delete;

    // The window the dialogs, boxes and the preview belong to from now on:
    // a dialog that prints (the protocol configuration) gives its own while
    // it is open, so that they stand over it.
    void setParentWindow(QWidget* parent) { parent_ = parent; }
    QWidget* parentWindow() const { return parent_; }

    // Shows a spool file modally over owner (the parent window) and says
    // how the operator closed it; empty: there is no preview window.
    std::function<PreviewAnswer(const std::string& fileName, QWidget* owner)> previewer;

    // The least margin of a printed page, on every side.
    static constexpr double MinimumMarginMm = 10.0;

    std::vector<std::string> printers() override;
    int printerIndex() override;
    void selectPrinter(int index) override;
    bool selectDefaultPrinter() override;
    int copies() override;
    void setCopies(int copies) override;
    PrinterDeviceMode deviceMode() override;

    PreviewAnswer preview(const std::string& fileName) override;
    PrintDialogChoice printDialog(bool printToFile, const std::string& filePath) override;
    std::optional<std::string> saveDialog(const std::string& title, const std::string& startPath) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;
    void inform(const std::string& text, const std::string& caption) override;

    void setPdfOutput(const std::string& path) override;
    bool beginDocument(const std::string& title, const PrinterFont& font) override;
    int textHeight(const PrinterFont& font, const std::string& text) override;
    int printableHeight() override;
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

    std::string lastError() override { return error_; }

    // The page layout documents are printed with (margins included).
    QPageLayout pageLayout() const;
    // The numbers the device mode gives a paper size and a paper source
    // (a QPrinter::PaperSource).
    static int paperSizeNumber(const QPageSize& size);
    static int paperSourceNumber(int source);
    // Widens printer's margins to at least MinimumMarginMm on every side.
    static void keepMinimumMargins(QPrinter& printer);

private:
    QString unicode(const std::string& bytes) const;
    bool fail(const std::string& error);

    QWidget* parent_;
    const CodePage* codePage_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    std::string error_;
    std::string rawPrinter_;
    int rawJob_ = 0;
};
