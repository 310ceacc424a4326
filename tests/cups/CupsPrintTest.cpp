// Reports closed on an aux port reach a real CUPS queue: raw, byte for byte
// (NULs included, once per copy), and through the driver as a PDF document
// with the report's pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "PrivateCups.h"
#include "auxports/Aux.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/TempDir.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "platform/qt/QtPrintService.h"
#include "qtaux/PdfText.h"

namespace {

// Runs answer on each modal window as it shows (answer closes it), until
// *stop is set.
void answerModals(std::function<void(QWidget*)> answer, std::shared_ptr<bool> stop) {
    QTimer::singleShot(10, [answer, stop] {
        if (*stop) return;
        if (QWidget* modal = QApplication::activeModalWidget()) answer(modal);
        answerModals(answer, stop);
    });
}

class CupsPrint : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivateCups::instance().running())
            GTEST_SKIP() << "no cupsd of our own could run here: " << PrivateCups::instance().why();
        std::filesystem::create_directories(dir.path() / "print");
        language.texts = {{3030, "Printed "}, {3031, " to printer "}, {3032, "Saved "}, {3033, " as "}};
    }

    // Opens port 0 with these [Aux] keys, writes the report, closes it;
    // returns the spool file's bytes. status: where the status says the
    // report went; empty: to the test's printer.
    std::string printReport(const std::map<std::string, std::string>& keys, const std::string& report,
                            const std::string& status = {}) {
        IniFile ini(dir.file("Korvid.ini"));
        ini.writeInteger("Aux", "count", 1);
        ini.writeString("Aux", "Name0", "PRN");
        ini.writeBool("Aux", "configdialog", false);
        ini.writeBool("Aux", "UsePrePrintSetup0", true);
        ini.writeString("Aux", "devicename0", PrivateCups::Queue);
        for (const auto& [key, value] : keys) ini.writeString("Aux", key, value);
        TAux aux(globals, TAuxFiles{dir.path().string(), dir.file("Auxport.log")}, &language);
        aux.setPrintService(&printService);
        EXPECT_EQ(aux.config(0, 0, 0, 0, 1, reinterpret_cast<const uint8_t*>("x")), 0xF0);
        const std::string spool = aux.port(0).spoolFileName;
        aux.writeAux(0, static_cast<int>(report.size()));
        for (char c : report) aux.OpInProgress(static_cast<uint8_t>(c));
        std::vector<uint8_t> reply;
        aux.getAuxReturn(reply);
        EXPECT_EQ(aux.config(0, 0xFF, 0xFF, 0, 0xFF, nullptr), 0xF0);
        EXPECT_EQ(statusBar.messages.back(),
                  status.empty() ? "I:Printed print/PRN.txt to printer " + std::string(PrivateCups::Queue)
                                 : status);
        return readFileBytes(spool);
    }

    TempDir dir;
    FakeTexts language;
    FakeStatusDisplay statusBar;
    TGlobals globals{&statusBar, &language};
    QtPrintService printService;
};

}  // namespace

TEST_F(CupsPrint, RawReportReachesThePrinterByteForByte) {
    PrivateCups& cups = PrivateCups::instance();
    const size_t before = cups.jobs().size();
    const std::string report = std::string(
        "1\x1B"
        "E\x00"
        "ABC\r R\x00S\r1END",
        17);
    const std::string spool = printReport({{"RawPrint0", "1"}, {"Number of Copies0", "2"}}, report);
    EXPECT_EQ(spool, std::string("\x1B"
                                 "E\x00"
                                 "ABC\r\nR\x00S\r\n\fEND",
                                 17));
    ASSERT_TRUE(cups.waitForJobs(before + 2)) << "the spooler did not print both copies";
    const auto jobs = cups.jobs();
    EXPECT_EQ(jobs[before], spool);
    EXPECT_EQ(jobs[before + 1], spool);
}

TEST_F(CupsPrint, DriverReportArrivesAsAPdfWithItsPages) {
    PrivateCups& cups = PrivateCups::instance();
    const size_t before = cups.jobs().size();
    printReport({}, "1REPORT DATE 12/12/26\r LINE ONE\r1PAGE TWO\r1");
    ASSERT_TRUE(cups.waitForJobs(before + 1)) << "the spooler did not print the report";
    const std::string job = cups.jobs()[before];
    ASSERT_EQ(job.rfind("%PDF", 0), 0u) << job.substr(0, 40);
    const std::regex page("/Type\\s*/Page[^s]");
    EXPECT_EQ(std::distance(std::sregex_iterator(job.begin(), job.end(), page), std::sregex_iterator()), 2);
    writeFileBytes(dir.file("job.pdf"), job);
    if (const auto text = pdfText(dir.file("job.pdf"))) {
        std::vector<std::string> pages;
        size_t start = 0;
        for (size_t ff; (ff = text->find('\f', start)) != std::string::npos; start = ff + 1)
            pages.push_back(pageLines(text->substr(start, ff - start)));
        EXPECT_EQ(pages, (std::vector<std::string>{"REPORT DATE 12/12/26\nLINE ONE\n", "PAGE TWO\n"}));
    } else {
        std::printf("pdftotext is not installed (poppler-utils): the report's text is not checked\n");
    }
}

// With a printer installed, the print dialog still opens on print to file
// when that is the port's choice, offering the port's file: the operator's
// Return takes it, no save dialog follows, nothing goes to the printer, and
// the choice stays.
TEST_F(CupsPrint, PrintDialogOpensOnThePortsPrintToFileChoice) {
    ASSERT_FALSE(printService.printers().empty());
    std::vector<std::string> shown;
    const std::string chosen = dir.file("report.txt");
    auto stop = std::make_shared<bool>(false);
    answerModals(
        [&](QWidget* modal) {
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                shown.push_back("save: " + files->windowTitle().toStdString());
                // The name box takes the file chosen only while it has no focus.
                if (QWidget* focused = files->focusWidget()) focused->clearFocus();
                files->selectFile(QString::fromStdString(chosen));
                static_cast<QDialog*>(files)->accept();
            } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
                shown.push_back("print");
                print->accept();
            } else {
                shown.push_back("other");
                static_cast<QDialog*>(modal)->reject();
            }
        },
        stop);
    printReport({{"configdialog", "1"},
                 {"UsePrePrintSetup0", "0"},
                 {"printtofile0", "1"},
                 {"printtofilepath0", dir.file("start.txt")}},
                "1DATA", "I:Saved print/PRN.txt as start.txt");
    *stop = true;
    EXPECT_EQ(shown, std::vector<std::string>{"print"});
    EXPECT_EQ(readFileBytes(dir.file("start.txt")), "DATA");
    EXPECT_FALSE(std::filesystem::exists(dir.file("report.txt")));
    const IniFile ini(dir.file("Korvid.ini"));
    EXPECT_TRUE(ini.readBool("Aux", "printtofile0", false));
    EXPECT_EQ(ini.readString("Aux", "printtofilepath0", ""), "start.txt");
}
