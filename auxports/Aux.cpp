// TAux: the port table, opening ports, writes, serial reads and keyin mode,
// the replies to the host and the aux log. Closing and printing are in
// AuxPrint.cpp, the carriage-control decoder in AuxDecoder.cpp.
#include "auxports/Aux.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/Globals.h"
#include "core/HostByteEscape.h"
#include "core/IniKeys.h"
#include "core/Logger.h"
#include "core/Text.h"
#include "platform/SerialPort.h"
#include "platform/SharedFile.h"
#include "platform/Texts.h"

namespace fs = std::filesystem;

namespace {
constexpr int kOpenAttempts = 5;
constexpr uint8_t kReplyEnd = 0x14;
constexpr uint8_t kCancelled = 0xF5;
constexpr uint8_t kWriteFailed = 0xF1;

// The per-port keys of [Aux] besides Name: what the port table reads and
// what printing and Preset Print Config write. They move with their port
// when the port list is renumbered. (orientation and Orientation are one
// key: key names are compared without regard to case.)
constexpr std::string_view kPortKeys[] = {
    inikey::auxFontname.base,
    inikey::auxFontsize.base,
    inikey::auxRawPrint.base,
    inikey::auxUsePrePrintSetup.base,
    inikey::auxPrinttofile.base,
    inikey::auxSelectedprinter.base,
    inikey::auxOrientation.base,
    inikey::auxWidth.base,
    inikey::auxHeight.base,
    inikey::auxLinesPerPage.base,
    inikey::auxCopies.base,
    inikey::auxPrinttofilepath.base,
    inikey::auxDevicename.base,
    inikey::printerPageHeight.base,
    inikey::printerPageWidth.base,
    inikey::printerPaperBin.base,
    inikey::printerPaperSize.base,
    inikey::printerTTOption.base,
    inikey::printerCollate.base,
    inikey::printerDriverVersion.base,
    inikey::printerSpecVersion.base,
    inikey::printerFormName.base,
    inikey::printerLastDeviceName.base,
};

// Port n's key of that name, whatever its type: the keys move as text.
IniKey<std::string> portKey(std::string_view name, int port) {
    return IniKeyFamily<std::string>{inikey::kAux, name}.at(port);
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// A spool file: what openAux makes in the print folder, a name ending in
// ".txt" (in any case: on Windows "A.TXT" is that file).
bool isSpoolFile(const fs::path& path) { return sameTextIgnoringCase(path.extension().string(), ".txt"); }

struct SpoolUsage {
    uint64_t files = 0;
    uint64_t bytes = 0;
};

// The spool files of the print folder, but the one named except (the file
// an open is about to replace).
SpoolUsage spoolUsage(const std::string& folder, const std::string& except) {
    SpoolUsage usage;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!isSpoolFile(it->path()) || !it->is_regular_file(entryError)) continue;
        if (it->path().filename() == except) continue;
        ++usage.files;
        const uintmax_t size = it->file_size(entryError);
        if (!entryError) usage.bytes += size;
    }
    return usage;
}

std::string megabytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Clears a read-only file's protection; true when it had some.
bool makeWritable(const std::string& path) {
    std::error_code ec;
    const fs::perms perms = fs::status(path, ec).permissions();
    if (ec || (perms & fs::perms::owner_write) != fs::perms::none) return false;
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    return !ec;
}
}  // namespace

TAux::TAux(TGlobals& globals, TAuxFiles files, Texts* texts)
    : globals_(globals), texts_(texts), logger_(globals.logger()), auxLog_(std::make_unique<TLogger>()) {
    trace(7, "Entering TAux::constructor");
    auxLog_->Open(files.logPath);
    auxLog_->AddLn("VXP32 auxport log file - version 1.4.5.444");
    baseFolder_ = files.baseFolder.empty() ? korvidBaseFolder() : files.baseFolder;
    printFolder_ = baseFolder_ + "/print/";
    iniPath_ = baseFolder_ + "/Korvid.ini";
    readBuffer_.reserve(ReadBufferSize);
    currentPort_ = -1;
    initAuxNames();
    keyinMode_ = false;
    trace(8, "XComm constructed in TAux");
    cleanupPrintFiles();
}

TAux::~TAux() {
    trace(7, "Entering TAux::destructor");
    closeSerial();
    if (serial_) serial_->onDataReceived = nullptr;
    for (TAuxPort& p : ports_)
        if (p.spoolFile) std::fclose(p.spoolFile);
    auxLog_->AddLn("closing auxport log");
    auxLog_->Close();
}

void TAux::setSerialPort(SerialPort* serialPort) {
    if (serial_) serial_->onDataReceived = nullptr;
    serial_ = serialPort;
    if (serial_) serial_->onDataReceived = [this] { onSerialData(); };
}

// ---- helpers -----------------------------------------------------------------------

void TAux::trace(int level, const std::string& line) const {
    if (logger_.wants(level)) logger_.TraceLn(level, line);
}

void TAux::tracef(int level, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    logger_.TraceLnV(level, false, format, args);
    va_end(args);
}

void TAux::log(const std::string& line) { auxLog_->AddLn(line); }

std::string TAux::text(int id) const { return texts_ ? texts_->loadStr(id) : std::string("not found"); }

std::string TAux::portName(int port) const {
    return port >= 0 && static_cast<size_t>(port) < names_.size() ? names_[static_cast<size_t>(port)]
                                                                  : std::string();
}

TAuxPort* TAux::current() {
    if (currentPort_ >= 0 && currentPort_ < PortCount) return &ports_[currentPort_];
    return &discard_;
}

// ---- the port table ---------------------------------------------------------------------

void TAux::initAuxNames() {
    trace(7, "Entering TAux::initAuxNames");
    names_.clear();
    if (std::FILE* f = openRegularFile(iniPath_, "rb"))
        std::fclose(f);
    else
        return;
    IniFile ini(iniPath_);
    cleanupDays_ = ini.read(inikey::cleanupdays);
    preview_ = ini.read(inikey::preview);
    configDialog_ = ini.read(inikey::configdialog);
    defaultPrinter_ = ini.read(inikey::defaultprinter);
    maxSpoolFiles_ = ini.read(inikey::maxspoolfiles);
    maxSpoolMb_ = ini.read(inikey::maxspoolmb);
    // As the file holds it: the log tells of a count below zero.
    int count = ini.read(inikey::auxCount.asStored());
    log("initializing " + std::to_string(count) + " auxports");
    if (count > PortCount) {
        // Only 16 ports exist; the names after them are not used.
        tracef(2, "TAux::initAuxNames - %d ports configured, ports from %d on are ignored", count, PortCount);
        log("only " + std::to_string(PortCount) + " auxports are used");
        count = PortCount;
    }
    for (int n = 0; n < count; ++n) {
        names_.push_back(ini.read(inikey::auxName.at(n)));
        TAuxPort& p = ports_[n];
        p.font.name = ini.read(inikey::auxFontname.at(n));
        p.font.size = ini.read(inikey::auxFontsize.at(n));
        p.rawPrint = ini.read(inikey::auxRawPrint.at(n));
        p.usePresetSetup = ini.read(inikey::auxUsePrePrintSetup.at(n));
        p.printToFile = ini.read(inikey::auxPrinttofile.at(n));
        p.selectedPrinter = ini.read(inikey::auxSelectedprinter.at(n));
        p.orientation = ini.read(inikey::auxOrientation.at(n));
        p.width = ini.read(inikey::auxWidth.at(n));
        p.height = ini.read(inikey::auxHeight.at(n));
        p.linesPerPage = ini.read(inikey::auxLinesPerPage.at(n));
        p.copies = ini.read(inikey::auxCopies.at(n));
        p.printToFilePath = ini.read(inikey::auxPrinttofilepath.at(n));
        p.deviceName = ini.read(inikey::auxDevicename.at(n));
    }
}

void TAux::movePortKeys(const IniFile& ini, const std::vector<int>& from, int end, IniChanges& changes) {
    // No value read back can hold a line break: this one stands for a
    // missing key.
    const std::string missing("\n");
    for (size_t n = 0; n < from.size(); ++n) {
        if (from[n] == static_cast<int>(n)) continue;
        for (const std::string_view name : kPortKeys) {
            const std::string value = ini.read(portKey(name, from[n]).withDefault(missing));
            const IniKey<std::string> to = portKey(name, static_cast<int>(n));
            if (value == missing)
                changes.deleteKey(to);
            else
                changes.write(to, value);
        }
    }
    for (int n = static_cast<int>(from.size()); n < end; ++n) deletePortKeys(n, changes);
}

void TAux::deletePortKeys(int port, IniChanges& changes) {
    for (const std::string_view name : kPortKeys) changes.deleteKey(portKey(name, port));
}

PrinterFont TAux::getPortFont(int port) const {
    if (port < 0 || port >= PortCount) return {};
    return ports_[port].font;
}

void TAux::setPortFont(int port, const PrinterFont& font) {
    if (port >= 0 && port < PortCount) ports_[port].font = font;
}

int TAux::getAuxNames(std::vector<uint8_t>& out) {
    trace(7, "Entering TAux::getAuxNames");
    initAuxNames();
    int written = 0;
    std::string shown;
    for (size_t n = 0; n < names_.size() && n < static_cast<size_t>(PortCount); ++n) {
        out.insert(out.end(), names_[n].begin(), names_[n].end());
        out.push_back(0);
        written += static_cast<int>(names_[n].size()) + 1;
        shown += names_[n];
        shown += ' ';
    }
    trace(8, "Returning from TAux::getAuxNames " + shown);
    return written + 1;
}

void TAux::cleanupPrintFiles() {
    using std::chrono::duration_cast;
    using std::chrono::hours;
    const auto now = fs::file_time_type::clock::now();
    // The age is taken in hours, where no number of days overflows. An age
    // the file clock cannot reach back to (a hand-edited cleanupdays of tens
    // of thousands) finds no file that old: subtracted from now it would
    // wrap round into the future and take every file, the newest included.
    const hours age = hours(24) * std::max(0, cleanupDays_);
    const hours reach = duration_cast<hours>(now.time_since_epoch()) -
                        duration_cast<hours>(fs::file_time_type::duration::min());
    if (age >= reach) return;
    const auto cutoff = now - age;
    std::error_code ec;
    for (fs::directory_iterator it(printFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        // Spool files are left by prints that failed, and by every print of
        // a port other than "OUT DEFAULT" (kept for Re-Print).
        if ((path.extension() != ".prt" && !isSpoolFile(path)) || !it->is_regular_file(ec)) continue;
        const auto modified = fs::last_write_time(path, ec);
        if (!ec && modified <= cutoff) fs::remove(path, ec);
    }
}

// ---- opening a port for output -------------------------------------------------------------

uint8_t TAux::config(int port, uint8_t option1, uint8_t option2, uint8_t flag, int length,
                     const uint8_t* data) {
    (void)flag;  // carries no meaning for the port
    trace(3, "Entering TAux::config");
    if (port < 0 || port >= PortCount || length == 0) return 0xF1;
    if (option1 == 0xFF && option2 == 0xFF && length == 0xFF) {
        closeAux(port);
        return 0xF0;
    }
    uint8_t status = 0xF1;
    if (openAux(port)) {
        firstPageAdvance_ = true;
        // In ITC mode the first byte of a job is text, not a carriage control.
        ports_[port].state = globals_.replyLeadIn == 0x1B ? NORMAL_CHAR : NEW_LINE;
        status = 0xF0;
    }
    if (length != 0xFF && data) {
        const size_t n = std::min(static_cast<size_t>(length), HostConfigLimit);
        ports_[port].hostConfig.assign(data, data + n);
    }
    return status;
}

bool TAux::openAux(int port) {
    trace(3, "Entering TAux::openAux");
    log("------------------------------------");
    log("Opening aux port");
    if (port < 0 || port >= PortCount) return false;
    if (static_cast<size_t>(port) >= names_.size()) {
        // No name in the port table for this number: nothing says where its
        // output should go, so the host is told the port cannot be opened.
        tracef(2, "TAux::openAux - aux port %d is not configured", port);
        log("aux port " + std::to_string(port) + " is not configured");
        log("exiting OpenAux");
        return false;
    }
    TAuxPort& p = ports_[port];
    if (p.spoolFile) {
        // Opened again before it was closed: the earlier job stays in its
        // spool file, unprinted.
        std::fclose(p.spoolFile);
        p.spoolFile = nullptr;
        log("previous job kept in " + p.spoolFileName);
    }
    std::string name = names_[static_cast<size_t>(port)];
    const bool outDefault = name == OutDefaultName;
    if (name.empty()) name = "temp";
    // The print file replaces its own spool file: that one does not count.
    if (!spoolRoomFor(port, outDefault ? name + ".txt" : std::string())) {
        p.writeFailed = true;
        log("exiting OpenAux");
        return false;
    }
    int k = 0;
    bool opened = false;
    for (int attempt = 1; attempt <= kOpenAttempts && !opened; ++attempt) {
        std::string fileName = printFolder_ + name + ".txt";
        while (fileExists(fileName)) {
            if (outDefault) {
                log("deleting fctb print file " + fileName);
                if (makeWritable(fileName)) log("marked file R/W");
                std::error_code ec;
                // A file that cannot be deleted makes the open below fail.
                if (!fs::remove(fileName, ec)) break;
            } else {
                fileName = printFolder_ + name + std::to_string(k++) + ".txt";
            }
        }
        trace(8, "in TAux::openAux Opening file " + fileName);
        log("    using file " + fileName);
        p.spoolFile = openRegularFile(fileName, outDefault ? "w+b" : "wb");
        p.lastPageAdvance = -1;
        p.writeFailed = false;
        if (p.spoolFile) {
            globals_.showInfoMessage("Spooling printer data...");
            p.spoolFileName = fileName;
            opened = true;
            break;
        }
        const int error = errno;
        const std::string message = std::to_string(error) + " = " + std::strerror(error) + " : " +
                                    " Error in TAux::openAux()";
        globals_.showErrorMessage(message);
        const std::string detail = message + " on fopen call for " + fileName + "(" + std::to_string(50) +
                                   " max file handles)";
        trace(2, detail);
        log(detail);
        std::error_code ec;
        const fs::space_info space = fs::space(printFolder_, ec);
        log(std::to_string(ec ? 0 : space.available) + " space remaining on disk");
        log(std::string(std::strerror(error)) + " : GetLastError code = " + std::to_string(error));
    }
    p.writeFailed = !opened;
    log("exiting OpenAux");
    return opened;
}

bool TAux::spoolRoomFor(int port, const std::string& replaced) {
    // What the open ports have spooled so far is in their files when they
    // are counted.
    for (TAuxPort& p : ports_)
        if (p.spoolFile) std::fflush(p.spoolFile);
    const SpoolUsage usage = spoolUsage(printFolder_, replaced);
    spoolBytes_ = usage.bytes;
    std::string why;
    if (usage.files >= static_cast<uint64_t>(maxSpoolFiles_))
        why = "the print folder holds " + std::to_string(usage.files) +
              " spool files, the limit set by [Aux] maxspoolfiles is " + std::to_string(maxSpoolFiles_);
    else if (usage.bytes >= maxSpoolBytes())
        why = "the print folder's spool files take " + megabytes(usage.bytes) +
              ", the limit set by [Aux] maxspoolmb is " + megabytes(maxSpoolBytes());
    else
        return true;
    tracef(2, "TAux::openAux - port %d refused: %s", port, why.c_str());
    log("port " + std::to_string(port) + " refused: " + why);
    globals_.showErrorMessage("Unable to spool printer data: " + why);
    return false;
}

void TAux::spoolLimitReached(TAuxPort& p) {
    p.writeFailed = true;
    const std::string why = "the print folder's spool files reached the limit set by [Aux] maxspoolmb, " +
                            megabytes(maxSpoolBytes()) + "; the report is cut short";
    trace(2, "TAux::output - " + p.spoolFileName + ": " + why);
    log("stopped writing " + p.spoolFileName + ": " + why);
    globals_.showErrorMessage("Unable to spool printer data: " + why);
}

// ---- writes ------------------------------------------------------------------------------------

void TAux::writeAux(int port, int length) {
    tracef(3, "Entering TAux::writeAux with port = %d & len = %d", port, length);
    char line[80];
    std::snprintf(line, sizeof line, "Entering TAux::writeAux with port = %d & len = %d", port, length);
    log(line);
    endOperation();
    closeSerial();
    currentPort_ = port;
    keyinMode_ = false;
    cancel_ = false;
    TAuxPort& p = *current();
    if (&p == &discard_) {
        // The data still follows in the stream; it is taken and dropped.
        tracef(2, "TAux::writeAux - there is no aux port %d, its data is dropped", port);
        log("no aux port " + std::to_string(port) + " - data dropped");
        p.state = NORMAL_CHAR;
    } else if (!p.spoolFile && length > 0) {
        tracef(2, "TAux::writeAux - aux port %d is not open, its data is dropped", port);
        log("aux port not open - data dropped");
    }
    p.readFlag = 0;
    p.bytesRemaining = length;
    p.bytesTransferred = 0;
}

int TAux::OpInProgress(uint8_t b) {
    if (currentPort_ < 0 || keyinMode_) return NOT_AUX;
    TAuxPort& p = *current();
    tracef(7, " TAux::OpInProgress port = %d; count = %d", currentPort_, p.bytesTransferred);
    if (p.readFlag == 0) {
        if (output(b)) {
            trace(8, "TAux::OpInProgress - Writing");
            return AUX_WRITING;
        }
        trace(3, "TAux::OpInProgress - Write Block Done");
        log("Write Block Done");
        if (p.spoolFile) std::fflush(p.spoolFile);
        return AUX_DONE;
    }
    // A serial read completes from the device's side; meanwhile the host's
    // bytes are ordinary host data.
    trace(8, "TAux::OpInProgress - Reading");
    return AUX_READING;
}

int TAux::getAuxReturn(std::vector<uint8_t>& out) {
    trace(7, "Entering TAux::getAuxReturn");
    const size_t start = out.size();
    const TAuxPort& p = *current();
    out.push_back(0xFC);  // the caller puts the session's lead-in here
    // A write whose data did not all reach the spool file failed.
    out.push_back(cancel_ ? kCancelled : p.writeFailed ? kWriteFailed : 0x00);
    cancel_ = false;
    const uint32_t count = static_cast<uint32_t>(p.bytesTransferred);
    escapeHostByte(static_cast<uint8_t>(count >> 8), globals_.replyLeadIn, out);
    escapeHostByte(static_cast<uint8_t>(count), globals_.replyLeadIn, out);
    out.push_back(kReplyEnd);
    endOperation();
    return static_cast<int>(out.size() - start);
}

void TAux::endOperation() {
    if (currentPort_ >= 0 && currentPort_ < PortCount) ports_[currentPort_].readFlag = 0;
    currentPort_ = -1;
}

bool TAux::abortOp() {
    if (currentPort_ < 0 || keyinMode_) return false;
    trace(3, "TAux::abortOp - aux operation cancelled");
    log("operation cancelled by the operator");
    cancel_ = true;
    // A read waits on a device that may never send: it ends now with what
    // has arrived. A write ends when the host's data has all been taken.
    if (current()->readFlag) completeRead();
    return true;
}

void TAux::newSession() {
    if (currentPort_ < 0 && !keyinMode_) return;
    tracef(3, "TAux::newSession - operation on port %d ended with the session", currentPort_);
    log("operation ended with the session");
    if (TAuxPort* p = current(); p->spoolFile) std::fflush(p->spoolFile);
    closeSerial();
    keyinMode_ = false;
    cancel_ = false;
    readBuffer_.clear();
    endOperation();
}

// ---- serial input -----------------------------------------------------------------------------

void TAux::loadPortSettings(int port) {
    const std::string section = portName(port);
    TAuxPort& p = ports_[port];
    IniFile ini(iniPath_);
    p.serialPortName = ini.read(inikey::serialPort.in(section));
    p.baudRate = ini.read(inikey::serialBaudRate.in(section));
    p.handshaking = ini.read(inikey::serialHandshaking.in(section));
}

bool TAux::openPort(int port) {
    tracef(7, "Entering TAux::openPort  port = %d", port);
    currentPort_ = port;
    loadPortSettings(port);
    TAuxPort& p = ports_[port];
    int baud = 0;
    const char* first = p.baudRate.data();
    std::from_chars(first, first + p.baudRate.size(), baud);
    const bool hardware = p.handshaking == "CTS/RTS";
    bool opened = false;
    if (serial_) {
        serial_->close();
        opened = serial_->open(p.serialPortName, baud,
                               hardware ? SerialPort::FlowControl::Hardware : SerialPort::FlowControl::None);
    }
    if (opened) {
        tracef(8, "TAux::openPort %s %d opened", p.serialPortName.c_str(), port);
        log("serial port " + p.serialPortName + " opened");
    } else {
        tracef(8, "TAux::openPort  %s %d open error", p.serialPortName.c_str(), port);
        const std::string why = serial_ ? serial_->lastErrorText() : std::string("no serial device support");
        trace(2, "TAux::openPort - " + p.serialPortName + ": " + why);
        log("serial port " + p.serialPortName + " open error: " + why);
        globals_.showErrorMessage("Unable to open serial port " + p.serialPortName + ": " + why);
    }
    return opened;
}

void TAux::closeSerial() {
    if (serial_ && serial_->isOpen()) serial_->close();
}

void TAux::readAux(int port, int length) {
    trace(3, "Entering TAux::readAux");
    if (port < 0 || port >= PortCount) {
        tracef(2, "TAux::readAux - there is no aux port %d", port);
        log("no aux port " + std::to_string(port) + " - read ignored");
        return;
    }
    endOperation();
    keyinMode_ = false;
    cancel_ = false;
    readBuffer_.clear();
    openPort(port);
    TAuxPort& p = ports_[port];
    p.bytesRemaining = length;
    p.bytesTransferred = 0;
    p.readFlag = 1;
    // Nothing to wait for: answered at once, as a write of no bytes is.
    if (length <= 0) completeRead();
}

void TAux::keyorAuxin(int port) {
    trace(3, "Entering TAux::keyorAuxin");
    if (port < 0 || port >= PortCount) {
        tracef(2, "TAux::keyorAuxin - there is no aux port %d", port);
        log("no aux port " + std::to_string(port) + " - keyin ignored");
        return;
    }
    endOperation();
    cancel_ = false;
    readBuffer_.clear();
    openPort(port);
    TAuxPort& p = ports_[port];
    p.bytesTransferred = 0;
    p.readFlag = 0;
    keyinMode_ = true;
}

bool TAux::readPending() const {
    if (currentPort_ < 0 || currentPort_ >= PortCount) return false;
    const TAuxPort& p = ports_[currentPort_];
    return p.readFlag != 0 && p.bytesTransferred < p.bytesRemaining &&
           readBuffer_.size() < static_cast<size_t>(ReadBufferSize);
}

void TAux::onSerialData() {
    if (!serial_) return;
    uint8_t chunk[ReadBufferSize];
    if (keyinMode_) {
        // Each byte is typed, in order, as the operator would type it.
        while (serial_->bytesAvailable() > 0) {
            const int n = serial_->read(chunk, ReadBufferSize);
            if (n <= 0) break;
            if (currentPort_ >= 0) ports_[currentPort_].bytesTransferred += n;
            for (int i = 0; i < n; ++i)
                if (typeKey) typeKey(chunk[i]);
            if (currentPort_ >= 0) ports_[currentPort_].bytesTransferred = 0;
        }
        readBuffer_.clear();
        return;
    }
    if (!readPending()) {
        // Nobody asked for these bytes; they are left with the device.
        trace(8, "TAux::onSerialData - no read pending");
        return;
    }
    TAuxPort& p = ports_[currentPort_];
    while (readPending() && serial_->bytesAvailable() > 0) {
        // Only what the read asked for is taken; anything after it stays
        // with the device for the next read.
        const int want = std::min<int>(p.bytesRemaining - p.bytesTransferred,
                                       ReadBufferSize - static_cast<int>(readBuffer_.size()));
        const int n = serial_->read(chunk, want);
        if (n <= 0) break;
        readBuffer_.insert(readBuffer_.end(), chunk, chunk + n);
        p.bytesTransferred += n;
    }
    if (!readPending()) completeRead();
}

void TAux::completeRead() {
    trace(8, "TAux::OpInProgress - Read Block Done");
    log("Read Block Done");
    const TAuxPort& p = *current();
    std::vector<uint8_t> reply;
    reply.reserve(8 + 2 * readBuffer_.size());
    reply.push_back(globals_.replyLeadIn);
    reply.push_back(cancel_ ? kCancelled : 0x00);
    cancel_ = false;
    const uint32_t count = static_cast<uint32_t>(p.bytesTransferred);
    escapeHostByte(static_cast<uint8_t>(count >> 8), globals_.replyLeadIn, reply);
    escapeHostByte(static_cast<uint8_t>(count), globals_.replyLeadIn, reply);
    escapeHostBytes(readBuffer_.data(), readBuffer_.size(), globals_.replyLeadIn, reply);
    reply.push_back(kReplyEnd);
    readBuffer_.clear();
    closeSerial();
    endOperation();
    globals_.send(reply.data(), static_cast<int>(reply.size()));
}

// ---- reset -----------------------------------------------------------------------------------

void TAux::reset(int port) {
    trace(3, "Entering TAux::reset");
    if (port < 0 || port >= PortCount) {
        tracef(2, "TAux::reset - there is no aux port %d", port);
        return;
    }
    TAuxPort& p = ports_[port];
    if (p.spoolFile) {
        std::fclose(p.spoolFile);
        p.spoolFile = nullptr;
        log("aux port reset - " + p.spoolFileName + " kept unprinted");
    }
    if (currentPort_ == port || keyinMode_) {
        closeSerial();
        keyinMode_ = false;
        readBuffer_.clear();
    }
    p.bytesTransferred = 0;
    p.readFlag = 0;
    p.writeFailed = false;
    p.state = NEW_LINE;
    p.lastPageAdvance = -1;
    currentPort_ = -1;
}
