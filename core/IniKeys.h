// The keys of Korvid.ini: each key's section, name, type, default and
// range, written once here for every program and dialog that uses the
// file. The file is still read at each use (other programs share it); only
// the spelling and meaning of each key live here. A key written by one
// part and read by another is one entry, so the two cannot drift apart.
//
// Key names match without regard to case. Where a name is written, the
// spelling here is what lands in a file that lacked the key, which is why
// two spellings of one key can both stand here (see orientation).
#pragma once

#include "core/IniFile.h"

namespace inikey {

using Outside = IniRange::Outside;

constexpr std::string_view kLocale = "locale";
constexpr std::string_view kDefault = "default";
constexpr std::string_view kHosts = "hosts";
constexpr std::string_view kProtocol = "Protocol";
constexpr std::string_view kKeys = "keys";
constexpr std::string_view kCustom = "custom";
constexpr std::string_view kAux = "Aux";
constexpr std::string_view kExeprog = "exeprog";
constexpr std::string_view kTls = "tls";
// One key per host whose certificate the operator trusts: "host:port" =
// the certificate's SHA-256 fingerprint.
constexpr std::string_view kTlsPins = "tlspins";

// ---- [locale] ------------------------------------------------------------------------
// The language loaded at start-up.
constexpr IniKey<std::string> defaultLocale{kLocale, "default", "EN_US"};
// Written by VXP_inicopy beside the default; nothing reads it.
constexpr IniKey<std::string> currentLocale{kLocale, "current", ""};

// ---- [default]: start-up, the window and the settings dialog -----------------------------
constexpr IniKey<bool> autoconnect{kDefault, "autoconnect", true};
constexpr IniKey<bool> reconnect{kDefault, "reconnect", false};
constexpr IniKey<int> hostnum{kDefault, "hostnum", 0};
// 0: closing the window with a live session does not ask first ("Do not ask again").
constexpr IniKey<bool> confirmclose{kDefault, "confirmclose", true};
// 1: File > Print Screen prints black on white instead of the screen's colours.
constexpr IniKey<bool> printscreenblackonwhite{kDefault, "printscreenblackonwhite", false};
constexpr IniKey<std::string> font{kDefault, "font", "Lucida Console"};
constexpr IniKey<int> fontcolor{kDefault, "fontcolor", 65535};  // a BGR colour: yellow
// Points; a size outside 1 to 200 is not a screen font and gives 12.
constexpr IniKey<int> fontsize{kDefault, "fontsize", 12, {1, 200, Outside::Default}};
constexpr IniKey<bool> fontbold{kDefault, "fontbold", false};
constexpr IniKey<int> fontcharset{kDefault, "fontcharset", 255};  // OEM
constexpr IniKey<int> tracelevel{kDefault, "tracelevel", 2};
constexpr IniKey<int> instancelimit{kDefault, "instancelimit", 2};
// How many instances run; each instance counts itself in and out.
constexpr IniKey<int> instancecount{kDefault, "instancecount", 0};
// Kept by the settings dialog for other programs; Korvid starts at 25 by 80.
constexpr IniKey<int> rows{kDefault, "rows", 25, {24, 200}};
constexpr IniKey<int> columns{kDefault, "columns", 80, {79, 132}};
constexpr IniKey<int> bkgcolor{kDefault, "bkgcolor", 8388608};  // a BGR colour: navy
// The IPC link's first port; a value that is not a TCP port gives 5555.
constexpr IniKey<int> ipcbaseport{kDefault, "ipcbaseport", 5555, {1, 65535, Outside::Default}};
// The address the IPC link listens on.
constexpr IniKey<std::string> ipcaddress{kDefault, "ipcaddress", "127.0.0.1"};
// 1: the IPC link serves programs of every user, not only the operator's own.
constexpr IniKey<bool> ipcanyuser{kDefault, "ipcanyuser", false};
// Written as "Copied" by VXP_inicopy; nothing reads it.
constexpr IniKey<std::string> sixteenBitValues{kDefault, "16bitValues", ""};

// ---- [hosts]: the host list --------------------------------------------------------------
constexpr IniKeyFamily<std::string> hostname{kHosts, "hostname", "localhost"};
constexpr IniKeyFamily<std::string> hostport{kHosts, "hostport", "23"};
constexpr IniKey<int> hostCount{kHosts, "count", 0, {0, INT_MAX}};
// 1: the host speaks telnet inside TLS (its port then defaults to 992).
constexpr IniKeyFamily<bool> hosttls{kHosts, "hosttls", false};

// ---- [tls]: secure hosts -------------------------------------------------------------------
// A PEM file of the certificate authorities to trust instead of the system's.
constexpr IniKey<std::string> tlsCafile{kTls, "cafile", ""};

// ---- [Protocol] ------------------------------------------------------------------------
// 2 selects the VT100 engine, anything else the VX+ engine.
constexpr IniKey<int> protocol{kProtocol, "protocol", 0};
constexpr IniKey<bool> lmrProtocolMode{kProtocol, "LMRProtocolMode", true};
// The host protocol mode a session falls back to (LMR when true, ITC when false).
constexpr IniKey<bool> lmrIsDefaultProtocol{kProtocol, "LMRisDefaultProtocol", true};

// ---- [keys]: the smart keyin keys, as character codes (the low byte counts) --------------
constexpr IniKey<int> donekey{kKeys, "donekey", '\''};
constexpr IniKey<int> dupkey{kKeys, "dupkey", ']'};
constexpr IniKey<int> nextkey{kKeys, "nextkey", '/'};
constexpr IniKey<int> downkey{kKeys, "downkey", ';'};
constexpr IniKey<int> querykey{kKeys, "querykey", '?'};
constexpr IniKey<int> backupkey{kKeys, "backupkey", '['};
constexpr IniKey<int> bypasskey{kKeys, "bypasskey", '$'};

// ---- [custom] ----------------------------------------------------------------------------
// Percent; below 100 dims the bright colours.
constexpr IniKey<int> brightness{kCustom, "brightness", 100};

// ---- [Aux]: the aux ports ----------------------------------------------------------------
constexpr IniKey<int> cleanupdays{kAux, "cleanupdays", 5};
constexpr IniKey<int> auxCount{kAux, "count", 0, {0, INT_MAX}};
constexpr IniKey<bool> preview{kAux, "preview", false};
constexpr IniKey<bool> configdialog{kAux, "configdialog", true};
constexpr IniKey<bool> defaultprinter{kAux, "defaultprinter", true};
// The most spool files print/ may hold and the most megabytes they may take
// (a host must not fill the disk); a value below 1 gives the default.
constexpr IniKey<int> maxspoolfiles{kAux, "maxspoolfiles", 1000, {1, INT_MAX, Outside::Default}};
constexpr IniKey<int> maxspoolmb{kAux, "maxspoolmb", 1024, {1, INT_MAX, Outside::Default}};
// The print preview's font.
constexpr IniKey<std::string> previewFontname{kAux, "fontname", "Lucidia Console"};
constexpr IniKey<int> previewFontsize{kAux, "fontsize", 10};

// Per port n.
constexpr IniKeyFamily<std::string> auxName{kAux, "Name", "error"};
constexpr IniKeyFamily<std::string> auxFontname{kAux, "Fontname", "Lucidia Console"};
constexpr IniKeyFamily<int> auxFontsize{kAux, "Fontsize", 8};
constexpr IniKeyFamily<bool> auxRawPrint{kAux, "RawPrint", false};
constexpr IniKeyFamily<bool> auxUsePrePrintSetup{kAux, "UsePrePrintSetup", false};
constexpr IniKeyFamily<bool> auxPrinttofile{kAux, "printtofile", false};
// A relative path is in the base folder. Outside Windows the default is a
// PDF file in the base folder's reports/ (the Windows path means nothing there).
#ifdef _WIN32
constexpr IniKeyFamily<std::string> auxPrinttofilepath{kAux, "printtofilepath",
                                                       "c:\\MyDocuments\\report.txt"};
#else
constexpr IniKeyFamily<std::string> auxPrinttofilepath{kAux, "printtofilepath", "reports/report.pdf"};
#endif
constexpr IniKeyFamily<int> auxSelectedprinter{kAux, "selectedprinter", -1};
// The same key as printerOrientation below (names match without regard to
// case): the port table reads it, the printer record writes it. Each
// writer keeps the spelling it has always put into the file.
constexpr IniKeyFamily<int> auxOrientation{kAux, "orientation", 0};
constexpr IniKeyFamily<int> auxWidth{kAux, "Width", 0};
constexpr IniKeyFamily<int> auxHeight{kAux, "Height", 0};
constexpr IniKeyFamily<int> auxLinesPerPage{kAux, "LinesPerPage", 0};
constexpr IniKeyFamily<int> auxCopies{kAux, "Number of Copies", 1};
// The port's preset printer.
constexpr IniKeyFamily<std::string> auxDevicename{kAux, "devicename", ""};

// The printer record a preset print configuration saves for port n:
// written, never read back (the defaults are what a missing record means).
constexpr IniKeyFamily<int> printerPageHeight{kAux, "PageHeight", 0};
constexpr IniKeyFamily<int> printerPageWidth{kAux, "PageWidth", 0};
constexpr IniKeyFamily<int> printerPaperBin{kAux, "PaperBin", 0};
constexpr IniKeyFamily<int> printerOrientation{kAux, "Orientation", 0};
constexpr IniKeyFamily<int> printerPaperSize{kAux, "PaperSize", 0};
constexpr IniKeyFamily<int> printerTTOption{kAux, "TTOption", 0};
constexpr IniKeyFamily<int> printerCollate{kAux, "Collate", 0};
constexpr IniKeyFamily<int> printerDriverVersion{kAux, "DriverVersion", 0};
constexpr IniKeyFamily<int> printerSpecVersion{kAux, "SpecVersion", 0};
constexpr IniKeyFamily<std::string> printerFormName{kAux, "FormName", ""};
// Not "DeviceName": that would be devicename, the port's preset printer,
// which a print must leave as the operator set it.
constexpr IniKeyFamily<std::string> printerLastDeviceName{kAux, "LastDeviceName", ""};

// ---- [exeprog]: the programs a host may start -----------------------------------------
// "ask" (the operator answers a question), "allow" (every program starts) or
// "deny" (only the list starts); any other value is taken as "ask".
constexpr IniKey<std::string> exeprogPolicy{kExeprog, "policy", "ask"};
// allow0, allow1, ...: a program that starts without a question, written as
// the host names it, optionally followed by a space and a pattern its
// argument text must match.
constexpr IniKeyFamily<std::string> exeprogAllow{kExeprog, "allow", ""};

// ---- the section of a serial aux port, named after the port --------------------------
constexpr IniSectionKey<std::string> serialPort{"Port", "COM1"};
constexpr IniSectionKey<std::string> serialBaudRate{"Baud Rate", "9600"};
constexpr IniSectionKey<std::string> serialHandshaking{"Handshaking", "TPause"};
// Cleared with the others; nothing reads or writes it.
constexpr IniSectionKey<std::string> serialParity{"parity", ""};

// ---- machine-wide defaults under Korvid.ini --------------------------------------------
// The defaults files with Korvid.ini's lists: the host list, the aux ports
// and the programs a host may start are each read whole from one file
// (IniDefaults says how); a user's own [hosts] list replaces the
// administrator's rather than mixing with it by number.
inline IniDefaults withLists(std::vector<std::string> files) {
    return {std::move(files), {std::string(kHosts), std::string(kAux), std::string(kExeprog)}};
}

}  // namespace inikey
