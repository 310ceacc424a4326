// TAux: closing a port and putting its spool file where Korvid.ini says:
// the preview, the print dialog, the default or the preset printer, raw
// jobs to the spooler, or a file the operator chose.
//
// Whatever fails (printer, spooler, file), the host's report is not lost:
// the failure is traced, written to the aux log and shown, and the spool
// file stays in the print folder, also for the "OUT DEFAULT" port. So does
// a report the operator cancelled in the preview: Re-Print can print it.
// After a print the status says where the report went: the printer, or
// the file written.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "auxports/Aux.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "core/Logger.h"
#include "core/Text.h"
#include "platform/CodePage.h"
#include "platform/SharedFile.h"

namespace fs = std::filesystem;

namespace {
constexpr int kPieceSize = 511;  // a 512-byte line buffer and its terminator
constexpr int kLeftMargin = 20;
constexpr uint8_t CR = 0x0D, LF = 0x0A, FF = 0x0C;

// Language file texts of the status after a print: "Printed REPORT to
// printer NAME", "Saved REPORT as FILE", "Print cancelled: REPORT stays for
// Re-Print".
constexpr int kPrinted = 3030;
constexpr int kToPrinter = 3031;
constexpr int kSaved = 3032;
constexpr int kSavedAs = 3033;
constexpr int kPrintCancelled = 3034;
constexpr int kStaysForReprint = 3035;

// One line of the spool file, as a 512-byte line buffer reads it: up to and
// including LF, at most 511 bytes. False at the end of the file. With a
// double-byte code page, a piece never ends in the middle of a character:
// a lead byte that would be its last byte starts the next piece instead.
bool readPiece(std::FILE* f, std::string& piece, const CodePage* codePage) {
    piece.clear();
    const int cp = codePage ? codePage->ansiCodePage() : 0;
    const bool doubleByte = codePage && isDoubleByteCodePage(cp);
    bool trailNext = false;  // the byte before was a lead byte
    int c;
    while (piece.size() < static_cast<size_t>(kPieceSize) && (c = std::fgetc(f)) != EOF) {
        const bool lead = doubleByte && !trailNext && c >= 0x80 &&
                          codePage->isLeadByte(cp, static_cast<uint8_t>(c));
        if (lead && piece.size() + 1 == static_cast<size_t>(kPieceSize)) {
            std::ungetc(c, f);
            break;
        }
        trailNext = lead;
        piece.push_back(static_cast<char>(c));
        if (c == LF) break;
    }
    return !piece.empty();
}

// Where a line wider than the page breaks, given how many of its leading
// bytes fit: the whole line when it fits; else after the last word that
// fits, the blanks at the break going with it (a continuation does not
// start with them); else, with no space to break at, after the last
// character that fits. Blanks past the margin with nothing after them are
// not carried onto a line of their own. shown: the bytes drawn on this
// line; next: where the continuation starts (the line's size: none).
struct LineBreak {
    size_t shown, next;
};

LineBreak breakLine(std::string_view line, size_t fitting) {
    // Not even one character fits: nothing better than the line as it stands.
    if (fitting >= line.size() || fitting == 0) return {line.size(), line.size()};
    const size_t after = line.find_first_not_of(' ', fitting);
    if (after == std::string_view::npos) return {fitting, line.size()};
    // A space at fitting is the first byte that does not fit: breaking
    // there draws nothing past the margin.
    for (size_t i = fitting; i > 0; --i)
        if (line[i] == ' ' && line[i - 1] != ' ') return {i, line.find_first_not_of(' ', i)};
    return {fitting, fitting};
}

bool isPdf(const std::string& path) {
    const std::string extension = fs::path(path).extension().string();
    return extension.size() == 4 && sameTextIgnoringCase(extension, ".pdf");
}

bool removeFile(const std::string& path) {
    std::error_code ec;
    const fs::perms perms = fs::status(path, ec).permissions();
    if (!ec && (perms & fs::perms::owner_write) == fs::perms::none)
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    return fs::remove(path, ec);
}

// Moves a file, copying it when a rename cannot cross file systems; with
// keep, copies it.
bool moveFile(const std::string& from, const std::string& to, bool keep, std::string& error) {
    std::error_code ec;
    if (keep) {
        if (fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return true;
        error = ec.message();
        return false;
    }
    fs::rename(from, to, ec);
    if (!ec) return true;
    std::error_code copyError;
    if (fs::copy_file(from, to, fs::copy_options::none, copyError)) {
        fs::remove(from, copyError);
        return true;
    }
    error = (copyError ? copyError : ec).message();
    return false;
}
}  // namespace

bool TAux::printFailed(const std::string& what) {
    trace(2, what);
    log(what);
    globals_.showErrorMessage(what);
    return false;
}

// ---- closing ----------------------------------------------------------------------------

void TAux::closeAux(int port) {
    trace(3, "Entering TAux::closeAux");
    log("closing auxport..");
    TAuxPort& p = ports_[port];
    const bool outDefault = portName(port) == OutDefaultName;
    // The print file's last page advance loses its CR LF and keeps its FF.
    if (outDefault && p.spoolFile && p.lastPageAdvance >= 0) {
        std::fseek(p.spoolFile, static_cast<long>(p.lastPageAdvance), SEEK_SET);
        std::fwrite("  ", 1, 2, p.spoolFile);
    }
    const bool wasOpen = p.spoolFile != nullptr;
    if (wasOpen) {
        const bool closeFailed = std::fclose(p.spoolFile) != 0;
        log(closeFailed ? "error in fclose!!" : "aux file closed");
        if (closeFailed) {
            trace(2, "TAux::closeAux - closing " + p.spoolFileName + " failed");
            globals_.showErrorMessage("The print data in " + p.spoolFileName + " may be incomplete");
        }
    } else {
        log(" aux file is invalid - close not possible!!");
    }
    p.spoolFile = nullptr;
    p.writeFailed = false;
    endOperation();  // no operation is current after a close
    if (!wasOpen) {
        globals_.showInfoMessage("Unable to print..");
        log("Unable to print..");
        return;
    }

    globals_.showInfoMessage("Printing...");
    if (!previewed(p.spoolFileName)) {
        // Cancelled in the preview: nothing is printed, and the report stays
        // (also the print file port's) for Re-Print.
        log("print cancelled in the preview, " + p.spoolFileName + " kept");
        return;
    }
    delivery_ = {};
    const Outcome outcome = printPort(port, p, outDefault);
    if (outcome == Outcome::Kept) {
        log("print data kept in " + p.spoolFileName);
        return;
    }
    if (outcome == Outcome::Delivered)
        showDelivery(p.spoolFileName);
    else
        globals_.showInfoMessage("Print complete..");
    auxLog_->Add("Print complete..");
    if (outDefault) {
        auxLog_->Add(" deleting file " + p.spoolFileName);
        removeFile(p.spoolFileName);
    }
    auxLog_->AddLn(" ");
}

bool TAux::previewed(const std::string& fileName) {
    if (!preview_) return true;
    const PreviewAnswer answer = print_ ? print_->preview(fileName) : PreviewAnswer::NotShown;
    if (answer == PreviewAnswer::NotShown) {
        trace(7, "TAux::closeAux - could not construct preview form");
        log("could not construct preview form");
        return true;
    }
    if (answer == PreviewAnswer::Print) return true;
    trace(3, "TAux - print of " + fileName + " cancelled in the preview");
    globals_.showInfoMessage(text(kPrintCancelled) + shownPath(fileName) + text(kStaysForReprint));
    return false;
}

// The path relative to the base folder; empty when it lies outside.
std::string TAux::inBaseFolder(const std::string& path) const {
    std::error_code ec;
    const fs::path file = fs::absolute(path, ec).lexically_normal();
    const fs::path base = fs::absolute(baseFolder_, ec).lexically_normal();
    const fs::path relative = file.lexically_relative(base);
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") return {};
    return relative.generic_string();
}

std::string TAux::shownPath(const std::string& path) const {
    const std::string relative = inBaseFolder(path);
    if (!relative.empty()) return relative;
    std::error_code ec;
    return fs::absolute(path, ec).lexically_normal().string();
}

std::string TAux::fileOf(const std::string& path) const {
    const fs::path file(path);
    if (path.empty() || file.is_absolute()) return path;
    return (fs::path(baseFolder_) / file).lexically_normal().string();
}

std::string TAux::offeredFile(const std::string& path) const {
    const std::string file = fileOf(path);
    makeOwnFolder(file);
    return file;
}

void TAux::makeOwnFolder(const std::string& file) const {
    // Korvid's own folders are made when missing (reports/ in the base
    // folder); a dialog offering a file there needs its folder.
    const fs::path folder = fs::path(file).parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::exists(folder, ec) && !inBaseFolder(folder.string()).empty())
        fs::create_directories(folder, ec);
}

std::string TAux::selectedPrinterName() {
    const std::vector<std::string> printers = print_->printers();
    const int index = print_->printerIndex();
    if (index >= 0 && static_cast<size_t>(index) < printers.size())
        return printers[static_cast<size_t>(index)];
    return print_->deviceMode().deviceName;
}

void TAux::showDelivery(const std::string& report) {
    const std::string shown = shownPath(report);
    if (delivery_.toFile)
        globals_.showInfoMessage(text(kSaved) + shown + text(kSavedAs) + shownPath(delivery_.target));
    else
        globals_.showInfoMessage(text(kPrinted) + shown + text(kToPrinter) + delivery_.target);
}

bool TAux::printOn(int port, TAuxPort& p, const std::string& fileName, bool outDefault) {
    const bool ok = p.rawPrint ? raw_print(p, fileName) : print(port, p, fileName, outDefault);
    if (ok) delivery_ = {false, selectedPrinterName()};
    return ok;
}

TAux::Outcome TAux::printPort(int port, TAuxPort& p, bool outDefault) {
    const std::string& spool = p.spoolFileName;
    if (!print_) {
        printFailed("TAux::closeAux - no printing on this system, " + spool + " kept");
        return Outcome::Kept;
    }
    auto printIt = [&]() { return printOn(port, p, spool, outDefault) ? Outcome::Delivered : Outcome::Kept; };

    if (!p.usePresetSetup) {
        print_->setCopies(p.copies);
        if (configDialog_) {
            trace(7, "TAux::closeAux starting print dialog..");
            log("starting print dialog..");
            IniFile ini(iniPath_);
            print_->setCopies(ini.read(inikey::auxCopies.at(port)));
            const bool toFile = ini.read(inikey::auxPrinttofile.at(port));
            const PrintDialogChoice choice = print_->printDialog(toFile, offeredFile(p.printToFilePath));
            if (!choice.accepted) return Outcome::Cancelled;
            if (choice.printToFile) {
                // The file the print dialog named; a save dialog only when it
                // named none.
                std::string written = choice.fileName;
                if (written.empty()) {
                    const auto chosen = print_->saveDialog("Print to File:", fileOf(p.printToFilePath));
                    if (!chosen) return Outcome::Cancelled;
                    written = *chosen;
                }
                const Existing existing = !choice.fileName.empty() && choice.replaceConfirmed
                                              ? Existing::Replace
                                              : Existing::Ask;
                const Outcome moved = printToFile(port, p, spool, written, existing, outDefault, false);
                if (moved != Outcome::Delivered) return moved;
                p.printToFilePath = shownPath(written);
                ini.write(inikey::auxPrinttofile.at(port), true);
                ini.write(inikey::auxPrinttofilepath.at(port), p.printToFilePath);
                return Outcome::Delivered;
            }
            ini.write(inikey::auxPrinttofile.at(port), false);
            ini.write(inikey::auxSelectedprinter.at(port), choice.printerIndex);
            p.selectedPrinter = choice.printerIndex;
            const PrinterDeviceMode mode = print_->deviceMode();
            p.height = mode.pageHeight;
            p.width = mode.pageWidth;
            return printIt();
        }
        if (defaultPrinter_) {
            trace(7, "TAux::closeAux printing to default printer..");
            log("printing to default printer..");
            if (!print_->selectDefaultPrinter()) {
                printFailed("TAux::closeAux - there is no default printer, " + spool + " kept");
                return Outcome::Kept;
            }
            return printIt();
        }
        return Outcome::NothingDone;
    }

    trace(7, "TAux::closeAux printing to preset printer..");
    if (!p.printToFile) {
        const std::vector<std::string> printers = print_->printers();
        const auto found = std::find(printers.begin(), printers.end(), p.deviceName);
        if (found != printers.end()) print_->selectPrinter(static_cast<int>(found - printers.begin()));
        print_->setCopies(p.copies);
        return printIt();
    }
    if (p.printToFilePath.empty()) return Outcome::NothingDone;
    std::string destination = fileOf(p.printToFilePath);
    return printToFile(port, p, spool, destination, Existing::Number, outDefault, false);
}

// ---- a spool file to a file of the operator's ----------------------------------------------

bool TAux::reprint(int port, const std::string& fileName) {
    trace(3, "Entering TAux::reprint " + fileName);
    if (port < 0 || port >= PortCount) return false;
    if (!print_) return printFailed("TAux::reprint - no printing on this system");
    TAuxPort& p = ports_[port];
    log("re-printing " + fileName);
    if (!previewed(fileName)) return false;
    print_->setCopies(p.copies);
    const PrintDialogChoice choice = print_->printDialog(false, offeredFile(p.printToFilePath));
    if (!choice.accepted) return false;
    const bool outDefault = portName(port) == OutDefaultName;
    delivery_ = {};
    if (choice.printToFile) {
        // Into the file the dialog named (or a save dialog's); the old
        // spool file stays where it is.
        std::string written = choice.fileName;
        if (written.empty()) {
            const auto chosen = print_->saveDialog("Print to File:", fileOf(p.printToFilePath));
            if (!chosen) return false;
            written = *chosen;
        }
        const Existing existing = !choice.fileName.empty() && choice.replaceConfirmed ? Existing::Replace
                                                                                      : Existing::Ask;
        if (printToFile(port, p, fileName, written, existing, outDefault, true) != Outcome::Delivered)
            return false;
    } else if (!printOn(port, p, fileName, outDefault)) {
        return false;
    }
    showDelivery(fileName);
    return true;
}

bool TAux::presetPrintConfig(int port, const std::string& portName) {
    trace(3, "Entering TAux::presetPrintConfig");
    if (port < 0 || port >= PortCount || !print_) return false;
    IniFile ini(iniPath_);
    print_->setCopies(ini.read(inikey::auxCopies.at(port)));
    // Without the key: the path the port table holds.
    const std::string start = ini.read(
        inikey::auxPrinttofilepath.at(port).withDefault(ports_[port].printToFilePath));
    const PrintDialogChoice choice = print_->printDialog(ini.read(inikey::auxPrinttofile.at(port)),
                                                         fileOf(start));
    if (!choice.accepted) return false;
    if (choice.printToFile) {
        // The file the print dialog named, or a save dialog's when it named none.
        std::string chosen = choice.fileName;
        if (chosen.empty()) {
            const auto saved = print_->saveDialog("Print to File Path for " + portName + ":", fileOf(start));
            if (!saved) return false;
            chosen = *saved;
        }
        chosen = shownPath(chosen);
        ini.write(inikey::auxPrinttofile.at(port), true);
        ini.write(inikey::auxPrinttofilepath.at(port), chosen);
        ports_[port].printToFilePath = chosen;
        ports_[port].printToFile = true;
        return true;
    }
    // The printer chosen becomes the port's preset printer.
    const std::vector<std::string> printers = print_->printers();
    const std::string device = choice.printerIndex >= 0 &&
                                       static_cast<size_t>(choice.printerIndex) < printers.size()
                                   ? printers[static_cast<size_t>(choice.printerIndex)]
                                   : print_->deviceMode().deviceName;
    ini.write(inikey::auxPrinttofile.at(port), false);
    ini.write(inikey::auxSelectedprinter.at(port), choice.printerIndex);
    ini.write(inikey::auxCopies.at(port), print_->copies());
    ini.write(inikey::auxDevicename.at(port), device);
    ports_[port].deviceName = device;
    ports_[port].printToFile = false;
    savePrinterSettings(port);
    return true;
}

TAux::Outcome TAux::printToFile(int port, TAuxPort& p, const std::string& source, std::string& destination,
                                Existing existing, bool outDefault, bool keepSource) {
    std::string target = destination;
    std::error_code ec;
    bool numbered = false;
    if (fs::exists(target, ec)) {
        if (existing == Existing::Ask && print_->askYesNo(text(3011), text(3012)))
            existing = Existing::Replace;
        if (existing == Existing::Replace) {
            removeFile(target);
        } else {
            log("print to file: " + target + " is not replaced");
            numbered = true;
        }
    }
    if (numbered) {
        // The first numbered name that does not exist yet: report1.txt,
        // report2.txt, ...
        const fs::path path(destination);
        const fs::path stem = path.parent_path() / path.stem();
        const std::string extension = path.extension().string();
        for (int k = 1;; ++k) {
            target = stem.string() + std::to_string(k) + extension;
            if (!fs::exists(target, ec)) break;
        }
    }
    makeOwnFolder(target);
    if (isPdf(target)) {
        // A PDF file: the report is printed into it through the driver, as
        // it would be on paper; the spool file stays as after printing.
        print_->setPdfOutput(target);
        const bool printed = print(port, p, source, outDefault);
        print_->setPdfOutput("");
        if (!printed) return Outcome::Kept;
        log("print data printed to " + target);
    } else {
        std::string error;
        if (!moveFile(source, target, keepSource, error)) {
            printFailed("TAux::printToFile - " + source + " could not be " +
                        (keepSource ? "copied" : "moved") + " to " + target + ": " + error);
            return Outcome::Kept;
        }
        log(std::string("print data ") + (keepSource ? "copied" : "moved") + " to " + target);
    }
    destination = target;
    delivery_ = {true, target};
    return Outcome::Delivered;
}

// ---- through the printer driver -------------------------------------------------------------

void TAux::savePrinterSettings(int port) {
    const PrinterDeviceMode m = print_->deviceMode();
    IniFile ini(iniPath_);
    ini.write(inikey::printerPageHeight.at(port), m.pageHeight);
    ini.write(inikey::printerPageWidth.at(port), m.pageWidth);
    ini.write(inikey::printerPaperBin.at(port), m.paperBin);
    ini.write(inikey::printerOrientation.at(port), m.orientation);
    ini.write(inikey::printerPaperSize.at(port), m.paperSize);
    ini.write(inikey::printerTTOption.at(port), m.ttOption);
    ini.write(inikey::printerCollate.at(port), m.collate);
    ini.write(inikey::printerDriverVersion.at(port), m.driverVersion);
    ini.write(inikey::printerSpecVersion.at(port), m.specVersion);
    ini.write(inikey::printerFormName.at(port), m.formName);
    ini.write(inikey::printerLastDeviceName.at(port), m.deviceName);
}

bool TAux::print(int port, TAuxPort& p, const std::string& fileName, bool outDefault) {
    trace(7, "Entering TAux::print");
    savePrinterSettings(port);
    const int lineHeight = print_->textHeight(p.font, "W");
    int page = 1, line = 1;
    bool firstReportDate = true;
    enum class Eject { None, Before, After } eject = Eject::None;

    trace(6, "in TAux::print opening file " + fileName);
    if (outDefault) trace(6, "in TAux::printing FCTB data");
    log("in print function..");
    std::FILE* f = openRegularFile(fileName, "rb");
    if (!f) {
        const std::string error = std::strerror(errno);
        trace(2, "TAux::print - cannot open " + fileName + ": " + error);
        log("cannot open " + fileName + ": " + error);
        print_->inform(text(3013) + fileName, text(3014));
        return false;
    }
    if (!print_->beginDocument(fileName, p.font)) {
        std::fclose(f);
        const std::string error = print_->lastError();
        printFailed("TAux::print - " + error);
        print_->inform(error, text(3015));
        return false;
    }
    // Lines go one under the other from one line's height below the top of
    // the printable area. A line whose bottom would fall below that area
    // starts a new page, with or without the port's lines per page
    // (whichever is reached first): no line runs off the paper.
    const int printable = print_->printableHeight();
    // A page break waits until there is something to put on the new page,
    // so that a report ending in a form feed gives no blank last page.
    bool breakPending = false;
    bool ok = true;
    std::string piece;
    while (ok && readPiece(f, piece, globals_.codePage)) {
        std::string hexText;
        size_t cut = std::string::npos;
        // A line between two form feeds (the print file's last page) starts
        // a page and ends it: neither break is lost.
        bool leadingBreak = false, trailingBreak = false;
        const size_t length = piece.size();
        for (size_t i = 0; i < length && i < piece.size(); ++i) {
            const uint8_t c = static_cast<uint8_t>(piece[i]);
            char hex[4];
            std::snprintf(hex, sizeof hex, "%2.2X ", c);
            hexText += hex;
            if (c == FF && i == 0) {
                piece.erase(0, 1);
                if (line == 1 || (line == 2 && page == 1)) {
                    trace(6, "TAux::print - stripping leading formfeed from FCTB doc");
                    eject = Eject::None;
                } else {
                    trace(6, "TAux::print - leading formfeed in doc");
                    eject = Eject::Before;
                    leadingBreak = true;
                }
            } else if (c == FF) {
                cut = std::min(cut, i);
                trace(6, "TAux::print - trailing formfeed in doc");
                trailingBreak = true;
                if (!leadingBreak) eject = Eject::After;
            } else if (c == CR || c == LF) {
                cut = std::min(cut, i);
                tracef(6, "TAux::print - removed CR or LF from doc at pos %zu", i);
            }
        }
        trace(7, hexText);
        const std::string lineText = piece.substr(0, std::min(cut, piece.size()));

        if (lineText.compare(0, 11, "REPORT DATE") == 0) {
            if (firstReportDate) {
                firstReportDate = false;
            } else if (eject == Eject::None && line > 1) {
                trace(6, "Taux::print - REPORT DATE string found - ejecting page");
                eject = Eject::Before;
            }
        }
        // A line wider than the printable width goes on on the next lines;
        // each continuation is a line of the page like any other.
        std::string_view rest = lineText;
        for (bool continuation = false;; continuation = true) {
            // The first line of a page is printed whatever the page's height.
            const bool pageFull = line > 1 && printable > 0 && lineHeight * (line + 1) > printable;
            if (pageFull && eject != Eject::Before) trace(6, "TAux::print - page full, ejecting new page");
            if (eject == Eject::Before || pageFull) {
                if (eject == Eject::Before) trace(6, "TAux::print - ejecting new page before line in doc");
                breakPending = true;
                line = 1;
                ++page;
                if (eject == Eject::Before) eject = Eject::None;
            }
            const LineBreak at = breakLine(rest, print_->fittingLength(kLeftMargin, std::string(rest)));
            const std::string shown(rest.substr(0, at.shown));
            rest.remove_prefix(at.next);
            if (continuation) trace(6, "TAux::print - line wider than the page, wrapped");
            const int y = lineHeight * line;
            tracef(6, "printing page %d line %d in doc - at %d %d - %s", page, line, kLeftMargin, y,
                   shown.c_str());
            trace(6, "----------------------------------------");
            if (!shown.empty()) {
                if (breakPending) ok = print_->newPage();
                breakPending = false;
                ok = ok && print_->textOut(kLeftMargin, y, shown);
            }
            ++line;
            if (p.linesPerPage != 0 && p.linesPerPage < line) eject = Eject::Before;
            if (rest.empty() || !ok) break;
        }
        // A form feed after the line breaks the page after all of it (also
        // when the lines per page asked for a break before the next line).
        if (trailingBreak) {
            trace(6, "TAux::print - ejecting new page after line in doc");
            breakPending = true;
            line = 1;
            ++page;
            eject = Eject::None;
        }
    }
    std::fclose(f);
    if (!ok || !print_->endDocument()) {
        const std::string error = print_->lastError();
        if (!ok) print_->abortDocument();
        printFailed("TAux::print - " + error);
        print_->inform(error, text(3015));
        return false;
    }
    return true;
}

// ---- raw to the spooler -----------------------------------------------------------------------

bool TAux::raw_print(TAuxPort& p, const std::string& fileName) {
    (void)p;
    const std::vector<std::string> printers = print_->printers();
    const int index = print_->printerIndex();
    const std::string printer = index >= 0 && static_cast<size_t>(index) < printers.size()
                                    ? printers[static_cast<size_t>(index)]
                                    : "";
    if (!print_->rawOpen(printer))
        return printFailed("raw_print - printer " + printer + " cannot be opened: " + print_->lastError());
    trace(7, "Entering TAux::raw_print");
    log("printing in raw_print");
    bool ok = true;
    const int copies = std::max(1, print_->copies());
    for (int copy = 0; copy < copies && ok; ++copy) {
        if (!print_->rawStartDocument("VXP output", "RAW")) {
            trace(7, "raw_print - StartDocPrinter call failed");
            ok = printFailed("raw_print - StartDocPrinter call failed: " + print_->lastError());
            break;
        }
        if (!print_->rawStartPage()) {
            trace(7, "raw_print - StartPagePrinter call failed");
            print_->rawEndDocument();
            ok = printFailed("raw_print - StartPagePrinter call failed: " + print_->lastError());
            break;
        }
        std::FILE* f = openRegularFile(fileName, "rb");
        if (!f) {
            print_->rawEndPage();
            print_->rawEndDocument();
            ok = printFailed("raw_print - cannot open " + fileName + ": " + std::strerror(errno));
            break;
        }
        // Every byte goes out as it stands: printer languages carry NULs.
        long bytesRead = 0, bytesWritten = 0;
        uint8_t chunk[kPieceSize];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            bytesRead += static_cast<long>(n);
            int written = 0;
            if (!print_->rawWrite(chunk, static_cast<int>(n), written)) {
                trace(7, "raw_print - WritePrinter call failed");
                print_->rawEndPage();
                print_->rawEndDocument();
                ok = printFailed("raw_print - WritePrinter call failed: " + print_->lastError());
                break;
            }
            bytesWritten += written;
        }
        std::fclose(f);
        if (!ok) break;
        if (!print_->rawEndPage()) {
            trace(7, "raw_print - EndPagePrinter call failed");
            print_->rawEndDocument();
            ok = printFailed("raw_print - EndPagePrinter call failed: " + print_->lastError());
            break;
        }
        if (!print_->rawEndDocument()) {
            trace(7, "raw_print - EndDocPrinter call failed");
            ok = printFailed("raw_print - EndDocPrinter call failed: " + print_->lastError());
            break;
        }
        if (bytesWritten != bytesRead) {
            trace(7, "raw_print byte count incorrect");
            ok = printFailed("raw_print byte count incorrect: " + std::to_string(bytesWritten) + " of " +
                             std::to_string(bytesRead) + " bytes printed");
        }
    }
    print_->rawClose();
    trace(7, "Exiting raw_print");
    return ok;
}
