// An aux engine on a folder of its own (Korvid.ini, print/, Auxport.log),
// with a recording main window and host link, a fake printer and a fake
// serial device; plus helpers to run host writes through it byte by byte as
// the interpreter does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "auxports/Aux.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/TempDir.h"
#include "fakes/FakePrintService.h"
#include "fakes/FakeSerialPort.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "protocol/Recorders.h"

inline std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class AuxTest : public ::testing::Test {
protected:
    AuxTest() {
        std::filesystem::create_directories(dir.path() / "print");
        globals.connection = &link;
        language.texts = {{3011, "Replace?"},
                          {3012, "Replace File"},
                          {3013, "Cannot open "},
                          {3014, "Print Error"},
                          {3015, "Printing"},
                          {3030, "Printed "},
                          {3031, " to printer "},
                          {3032, "Saved "},
                          {3033, " as "},
                          {3034, "Print cancelled: "},
                          {3035, " stays for Re-Print"}};
    }

    IniFile ini() { return IniFile(dir.file("Korvid.ini")); }
    // [Aux] count and Name0.. in port order. (The tests' names are no device
    // names of Windows, such as PRN or LPT1: "PRN.txt" is no file there.)
    void ports(const std::vector<std::string>& names) {
        IniFile f = ini();
        f.writeInteger("Aux", "count", static_cast<int>(names.size()));
        for (size_t i = 0; i < names.size(); ++i) f.writeString("Aux", "Name" + std::to_string(i), names[i]);
    }
    void set(const std::string& key, const std::string& value) { ini().writeString("Aux", key, value); }

    TAux& start() {
        aux = std::make_unique<TAux>(globals, TAuxFiles{dir.path().string(), dir.file("Auxport.log")},
                                     &language);
        aux->setPrintService(&printer);
        aux->setSerialPort(&serial);
        aux->typeKey = [this](uint8_t c) { typed.push_back(static_cast<char>(c)); };
        return *aux;
    }

    uint8_t open(int port) { return aux->config(port, 0, 0, 1, 3, reinterpret_cast<const uint8_t*>("abc")); }
    uint8_t close(int port) { return aux->config(port, 0xFF, 0xFF, 1, 0xFF, nullptr); }

    // One writeauxport: the bytes as the host sends them; returns the aux
    // reply that followed the last byte (empty when none did).
    std::string write(int port, const std::string& bytes) {
        aux->writeAux(port, static_cast<int>(bytes.size()));
        std::vector<uint8_t> reply;
        if (bytes.empty()) aux->getAuxReturn(reply);
        for (size_t i = 0; i < bytes.size(); ++i) {
            const int r = aux->OpInProgress(static_cast<uint8_t>(bytes[i]));
            EXPECT_EQ(r, i + 1 < bytes.size() ? TAux::AUX_WRITING : TAux::AUX_DONE) << "byte " << i;
            if (r == TAux::AUX_DONE) aux->getAuxReturn(reply);
        }
        return std::string(reply.begin(), reply.end());
    }
    std::string sent() {
        std::string out(link.sent.begin(), link.sent.end());
        link.sent.clear();
        return out;
    }
    std::string auxLog() { return readFileBytes(dir.file("Auxport.log")); }
    std::string printFile(const std::string& name) {
        return readFileBytes((dir.path() / "print" / name).string());
    }
    bool inPrint(const std::string& name) { return std::filesystem::exists(dir.path() / "print" / name); }
    // The trace log at a level, from now on.
    void traceAt(int level) {
        globals.logger().Open(dir.file("VX32.log"));
        globals.logger().traceOn(true);
        globals.logger().settraceLevel(level);
    }
    std::string traceLog() { return readFileBytes(dir.file("VX32.log")); }

    TempDir dir;
    FakeTexts language;
    FakeStatusDisplay statusBar;
    RecordingLink link;
    TGlobals globals{&statusBar, &language};
    FakePrintService printer;
    FakeSerialPort serial;
    std::unique_ptr<TAux> aux;
    std::string typed;
};
