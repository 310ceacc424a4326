// Reports printed through QtPrintService into PDF files: the driver path of
// the aux engine with a real QPrinter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "PdfText.h"
#include "auxports/Aux.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/TempDir.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "platform/qt/QtPrintService.h"

namespace {

// Pages of a PDF file as QPrinter writes it (one page object each).
int pageCount(const std::string& pdf) {
    const std::regex page("/Type\\s*/Page[^s]");
    return static_cast<int>(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

}  // namespace

TEST(PdfPrint, AReportThroughTheDriverHasItsPages) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "print");
    IniFile ini(dir.file("Korvid.ini"));
    ini.writeInteger("Aux", "count", 1);
    ini.writeString("Aux", "Name0", "PRN");
    ini.writeBool("Aux", "UsePrePrintSetup0", true);  // the printer selected: here the PDF file
    FakeTexts language;
    FakeStatusDisplay statusBar;
    TGlobals globals{&statusBar, &language};
    QtPrintService printService;
    const std::string pdf = dir.file("report.pdf");
    printService.setPdfOutput(pdf);
    TAux aux(globals, TAuxFiles{dir.path().string(), dir.file("Auxport.log")}, &language);
    aux.setPrintService(&printService);

    ASSERT_EQ(aux.config(0, 0, 0, 0, 1, reinterpret_cast<const uint8_t*>("x")), 0xF0);
    const std::string report =
        "1REPORT DATE 12/12/26\r PAGE ONE\r1SECOND PAGE\r REPORT DATE 13/12/26\r THIRD\r1";
    aux.writeAux(0, static_cast<int>(report.size()));
    for (char c : report) aux.OpInProgress(static_cast<uint8_t>(c));
    std::vector<uint8_t> reply;
    aux.getAuxReturn(reply);
    ASSERT_EQ(aux.config(0, 0xFF, 0xFF, 0, 0xFF, nullptr), 0xF0);

    ASSERT_TRUE(std::filesystem::exists(pdf)) << statusBar.messages.back();
    EXPECT_EQ(statusBar.messages.back(), "I:Print complete..");
    // Page 1, a page advance, then REPORT DATE starts the third; the final
    // page advance adds no blank page.
    EXPECT_EQ(pageCount(readFileBytes(pdf)), 3);
    if (const auto text = pdfText(pdf)) {
        std::vector<std::string> pages;
        size_t start = 0;
        for (size_t ff; (ff = text->find('\f', start)) != std::string::npos; start = ff + 1)
            pages.push_back(pageLines(text->substr(start, ff - start)));
        EXPECT_EQ(pages, (std::vector<std::string>{"REPORT DATE 12/12/26\nPAGE ONE\n", "SECOND PAGE\n",
                                                   "REPORT DATE 13/12/26\nTHIRD\n"}));
    } else {
        std::printf("pdftotext is not installed (poppler-utils): the report's text is not checked\n");
    }
}

TEST(PdfPrint, LineHeightFollowsTheFont) {
    QtPrintService printService;
    TempDir dir;
    printService.setPdfOutput(dir.file("x.pdf"));
    const int small = printService.textHeight({"Monospace", 8}, "W");
    const int large = printService.textHeight({"Monospace", 16}, "W");
    EXPECT_GT(small, 0);
    EXPECT_GT(large, small * 3 / 2);
}

TEST(PdfPrint, FailuresAreReported) {
    QtPrintService printService;
    EXPECT_FALSE(printService.textOut(20, 20, "no document"));
    EXPECT_EQ(printService.lastError(), "no document is being printed");
    EXPECT_FALSE(printService.rawStartPage());
    EXPECT_FALSE(printService.rawOpen("no such printer here"));
    EXPECT_FALSE(printService.lastError().empty());
}

TEST(PdfPrint, APortPrintingToAPdfFile) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "print");
    IniFile ini(dir.file("Korvid.ini"));
    ini.writeInteger("Aux", "count", 1);
    ini.writeString("Aux", "Name0", "OUT DEFAULT");
    ini.writeBool("Aux", "UsePrePrintSetup0", true);
    ini.writeBool("Aux", "printtofile0", true);
    ini.writeString("Aux", "printtofilepath0", dir.file("daily.pdf"));
    ini.writeString("Aux", "devicename0", "Office");
    FakeTexts language;
    FakeStatusDisplay statusBar;
    TGlobals globals{&statusBar, &language};
    QtPrintService printService;
    TAux aux(globals, TAuxFiles{dir.path().string(), dir.file("Auxport.log")}, &language);
    aux.setPrintService(&printService);
    for (int job = 0; job < 2; ++job) {
        ASSERT_EQ(aux.config(0, 0, 0, 0, 1, reinterpret_cast<const uint8_t*>("x")), 0xF0);
        const std::string report = "1DAILY REPORT\r LINE\r1PAGE TWO\r1";
        aux.writeAux(0, static_cast<int>(report.size()));
        for (char c : report) aux.OpInProgress(static_cast<uint8_t>(c));
        std::vector<uint8_t> reply;
        aux.getAuxReturn(reply);
        ASSERT_EQ(aux.config(0, 0xFF, 0xFF, 0, 0xFF, nullptr), 0xF0);
    }
    // Numbered, never replacing; the print file port's spool file is gone.
    EXPECT_EQ(pageCount(readFileBytes(dir.file("daily1.pdf"))), 2);
    EXPECT_EQ(pageCount(readFileBytes(dir.file("daily2.pdf"))), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "print" / "OUT DEFAULT.txt"));
    // A PDF has no printer: the port's preset printer is left as it was.
    EXPECT_EQ(ini.readString("Aux", "devicename0", ""), "Office");
}
