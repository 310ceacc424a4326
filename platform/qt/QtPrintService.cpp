// QtPrintService: see QtPrintService.h.
#include "platform/qt/QtPrintService.h"

#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

#ifndef _WIN32
#include <cups/cups.h>
#endif

#include "platform/CodePage.h"

namespace {
QFont fontOf(const PrinterFont& font) {
    QFont f(QString::fromLocal8Bit(font.name.c_str()), font.size > 0 ? font.size : 8);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

std::string bytesOf(const QString& text) { return text.toLocal8Bit().toStdString(); }
}  // namespace

QtPrintService::QtPrintService(QWidget* parent, const CodePage* codePage)
    : parent_(parent), codePage_(codePage), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

QtPrintService::~QtPrintService() {
    if (painter_ && painter_->isActive()) painter_->end();
    rawClose();
}

QString QtPrintService::unicode(const std::string& bytes) const {
    if (!codePage_) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromStdString(codePage_->toUtf8(codePage_->ansiCodePage(), bytes));
}

bool QtPrintService::fail(const std::string& error) {
    error_ = error;
    return false;
}

void QtPrintService::setPdfOutput(const std::string& path) {
    if (path.empty()) {
        printer_->setOutputFileName(QString());
        printer_->setOutputFormat(QPrinter::NativeFormat);
    } else {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(QString::fromLocal8Bit(path.c_str()));
    }
}

// ---- printers -----------------------------------------------------------------------------

std::vector<std::string> QtPrintService::printers() {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(bytesOf(name));
    return names;
}

int QtPrintService::printerIndex() {
    const QStringList names = QPrinterInfo::availablePrinterNames();
    return static_cast<int>(names.indexOf(printer_->printerName()));
}

void QtPrintService::selectPrinter(int index) {
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (index >= 0 && index < names.size()) printer_->setPrinterName(names[index]);
}

bool QtPrintService::selectDefaultPrinter() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return fail("there is no default printer");
    printer_->setPrinterName(info.printerName());
    return true;
}

int QtPrintService::copies() { return printer_->copyCount(); }

void QtPrintService::setCopies(int copies) { printer_->setCopyCount(copies > 0 ? copies : 1); }

namespace {
constexpr int kDriverOwn = 256;  // a size or source of the driver's own
}  // namespace

int QtPrintService::paperSizeNumber(const QPageSize& size) {
    const int number = size.windowsId();
    return number > 0 ? number : kDriverOwn;
}

int QtPrintService::paperSourceNumber(int source) {
    switch (source) {
    case QPrinter::Cassette: return 14;
    case QPrinter::FormSource: return 15;
    case QPrinter::MaxPageSource:
    case QPrinter::CustomSource: return kDriverOwn;
    default:  // upper (only one), lower, middle, manual, envelope, ... large capacity: 1 to 11
        return source >= QPrinter::OnlyOne && source <= QPrinter::LargeCapacity ? source + 1 : kDriverOwn;
    }
}

PrinterDeviceMode QtPrintService::deviceMode() {
    PrinterDeviceMode m;
    const QPageLayout layout = printer_->pageLayout();
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    m.pageHeight = static_cast<int>(mm.height() * 10 + 0.5);
    m.pageWidth = static_cast<int>(mm.width() * 10 + 0.5);
    m.orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    m.paperSize = paperSizeNumber(layout.pageSize());
    m.paperBin = paperSourceNumber(printer_->paperSource());
    m.collate = printer_->collateCopies() ? 1 : 0;
    m.formName = bytesOf(layout.pageSize().name());
    m.deviceName = bytesOf(printer_->printerName());
    return m;
}

// ---- dialogs --------------------------------------------------------------------------------

PreviewAnswer QtPrintService::preview(const std::string& fileName) {
    return previewer ? previewer(fileName, parent_) : PreviewAnswer::NotShown;
}

PrintDialogChoice QtPrintService::printDialog(bool printToFile, const std::string& filePath) {
    // The dialog takes the printer's file as the one it offers for print
    // to file as it is made.
    const QString file = QString::fromLocal8Bit(filePath.c_str());
    printer_->setOutputFileName(file);
    QPrintDialog dialog(printer_.get(), parent_);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // Making the dialog selects a printer when one is installed, which puts
    // the printer back to printing on paper; the preset is applied after
    // that, so that the dialog shows on print to file as it opens.
    if (printToFile) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        if (!file.isEmpty()) printer_->setOutputFileName(file);
    }
    PrintDialogChoice choice;
    choice.accepted = dialog.exec() == QDialog::Accepted;
    choice.printToFile = printer_->outputFormat() == QPrinter::PdfFormat;
    if (choice.accepted && choice.printToFile) {
        // The file named in the dialog is the one written: no save dialog
        // follows. The dialog has asked before naming an existing file.
        choice.fileName = bytesOf(printer_->outputFileName());
#ifndef _WIN32
        choice.replaceConfirmed = !choice.fileName.empty();
#endif
    }
    printer_->setOutputFileName(QString());
    printer_->setOutputFormat(QPrinter::NativeFormat);
    choice.printerIndex = printerIndex();
    return choice;
}

std::optional<std::string> QtPrintService::saveDialog(const std::string& title,
                                                      const std::string& startPath) {
    const QString chosen = QFileDialog::getSaveFileName(parent_, QString::fromLocal8Bit(title.c_str()),
                                                        QString::fromLocal8Bit(startPath.c_str()));
    if (chosen.isEmpty()) return std::nullopt;
    return bytesOf(chosen);
}

bool QtPrintService::askYesNo(const std::string& text, const std::string& caption) {
    return QMessageBox::question(parent_, unicode(caption), unicode(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtPrintService::inform(const std::string& text, const std::string& caption) {
    QMessageBox::information(parent_, unicode(caption), unicode(text));
}

// ---- documents through the driver -----------------------------------------------------------

void QtPrintService::keepMinimumMargins(QPrinter& printer) {
    const QMarginsF m = printer.pageLayout().margins(QPageLayout::Millimeter);
    const QMarginsF kept(std::max(m.left(), MinimumMarginMm), std::max(m.top(), MinimumMarginMm),
                         std::max(m.right(), MinimumMarginMm), std::max(m.bottom(), MinimumMarginMm));
    if (kept != m) printer.setPageMargins(kept, QPageLayout::Millimeter);
}

QPageLayout QtPrintService::pageLayout() const { return printer_->pageLayout(); }

bool QtPrintService::beginDocument(const std::string& title, const PrinterFont& font) {
    printer_->setDocName(unicode(title));
    // Text never starts at the paper's edge, whatever the driver offers.
    keepMinimumMargins(*printer_);
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        return fail("the printer " + bytesOf(printer_->printerName()) + " cannot start the document");
    }
    painter_->setFont(fontOf(font));
    painter_->setPen(Qt::black);
    return true;
}

int QtPrintService::textHeight(const PrinterFont& font, const std::string& text) {
    const QFontMetrics metrics(fontOf(font), printer_.get());
    (void)text;  // one line: the font's line height whatever its letters
    return metrics.height();
}

int QtPrintService::printableHeight() {
    // The painter's origin is the top left of the printable area (the page
    // less the margins beginDocument keeps), in printer resolution units.
    return printer_->pageLayout().paintRectPixels(printer_->resolution()).height();
}

size_t QtPrintService::fittingLength(int x, const std::string& text) {
    if (!painter_ || !painter_->isActive() || text.empty()) return text.size();
    const double room = printer_->pageLayout().paintRectPixels(printer_->resolution()).width() - x;
    // Widths as textOut draws them: the painter's font on the printer.
    const QFontMetricsF metrics(painter_->font(), painter_->device());
    const auto width = [&](size_t bytes) {
        return metrics.horizontalAdvance(unicode(text.substr(0, bytes)));
    };
    if (width(text.size()) <= room) return text.size();
    // Where each character ends: a double-byte character is never cut.
    const int codePage = codePage_ ? codePage_->ansiCodePage() : 0;
    const bool doubleByte = codePage_ && isDoubleByteCodePage(codePage);
    std::vector<size_t> ends;
    for (size_t i = 0; i < text.size();) {
        const bool lead = doubleByte && codePage_->isLeadByte(codePage, static_cast<uint8_t>(text[i]));
        i = std::min(text.size(), i + (lead ? 2 : 1));
        ends.push_back(i);
    }
    // The longest run of characters within the room (widths grow with the
    // run; the whole text does not fit, so the answer lies before its end).
    size_t fitting = 0, low = 0, high = ends.size() - 1;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (width(ends[middle]) <= room) {
            fitting = ends[middle];
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return fitting;
}

bool QtPrintService::textOut(int x, int y, const std::string& text) {
    if (!painter_ || !painter_->isActive()) return fail("no document is being printed");
    // x, y name the top left of the text; Qt draws on the baseline.
    painter_->drawText(x, y + painter_->fontMetrics().ascent(), unicode(text));
    return true;
}

bool QtPrintService::newPage() {
    if (!painter_ || !printer_->newPage()) return fail("the printer cannot start a new page");
    return true;
}

bool QtPrintService::endDocument() {
    if (!painter_) return fail("no document is being printed");
    const bool ok = painter_->end();
    painter_.reset();
    return ok ? true : fail("the printer cannot finish the document");
}

void QtPrintService::abortDocument() {
    if (!painter_) return;
    printer_->abort();
    painter_->end();
    painter_.reset();
}

// ---- raw jobs ---------------------------------------------------------------------------------

#ifndef _WIN32

bool QtPrintService::rawOpen(const std::string& printer) {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests(&dests);
    // The named printer, or the default one when none is named.
    const cups_dest_t* dest = cupsGetDest(printer.empty() ? nullptr : printer.c_str(), nullptr, count, dests);
    if (dest) rawPrinter_ = dest->name;
    cupsFreeDests(count, dests);
    if (!dest)
        return fail(printer.empty() ? "there is no default printer" : "there is no printer " + printer);
    return true;
}

bool QtPrintService::rawStartDocument(const std::string& name, const std::string& dataType) {
    (void)dataType;  // always raw: the spooler must not filter the bytes
    rawJob_ = cupsCreateJob(CUPS_HTTP_DEFAULT, rawPrinter_.c_str(), name.c_str(), 0, nullptr);
    if (rawJob_ == 0) return fail(cupsLastErrorString());
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, rawPrinter_.c_str(), rawJob_, name.c_str(), CUPS_FORMAT_RAW,
                          1) != HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, rawPrinter_.c_str(), rawJob_, 0);
        rawJob_ = 0;
        return fail(cupsLastErrorString());
    }
    return true;
}

bool QtPrintService::rawStartPage() { return rawJob_ != 0 || fail("no raw document is open"); }

bool QtPrintService::rawWrite(const uint8_t* bytes, int count, int& written) {
    written = 0;
    if (rawJob_ == 0) return fail("no raw document is open");
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(bytes),
                             static_cast<size_t>(count)) != HTTP_STATUS_CONTINUE)
        return fail(cupsLastErrorString());
    written = count;
    return true;
}

bool QtPrintService::rawEndPage() { return rawJob_ != 0 || fail("no raw document is open"); }

bool QtPrintService::rawEndDocument() {
    if (rawJob_ == 0) return fail("no raw document is open");
    rawJob_ = 0;
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, rawPrinter_.c_str()) != IPP_STATUS_OK)
        return fail(cupsLastErrorString());
    return true;
}

void QtPrintService::rawClose() {
    if (rawJob_ != 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, rawPrinter_.c_str(), rawJob_, 0);
    rawJob_ = 0;
    rawPrinter_.clear();
}

#else

// Raw jobs through the Windows spooler are not built yet; they fail with a
// reason, and the report stays in the print folder.
bool QtPrintService::rawOpen(const std::string&) {
    return fail("raw printing is not available on this system");
}
bool QtPrintService::rawStartDocument(const std::string&, const std::string&) { return false; }
bool QtPrintService::rawStartPage() { return false; }
bool QtPrintService::rawWrite(const uint8_t*, int, int& written) {
    written = 0;
    return false;
}
bool QtPrintService::rawEndPage() { return false; }
bool QtPrintService::rawEndDocument() { return false; }
void QtPrintService::rawClose() {}

#endif
