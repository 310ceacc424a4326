// Reports printed through QtPrintService into PDF files: the driver path of
// the aux engine with a real QPrinter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include "Modal.h"
#include "PdfText.h"
#include "auxports/Aux.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/TempDir.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "fakes/LeadByteCodePage.h"
#include "platform/qt/QtPrintService.h"

namespace {

// Pages of a PDF file as QPrinter writes it (one page object each).
int pageCount(const std::string& pdf) {
    const std::regex page("/Type\\s*/Page[^s]");
    return static_cast<int>(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

// Sends one report through a port: open, the bytes, close (and print).
void report(TAux& aux, int port, const std::string& data) {
    ASSERT_EQ(aux.config(port, 0, 0, 0, 1, reinterpret_cast<const uint8_t*>("x")), 0xF0);
    aux.writeAux(port, static_cast<int>(data.size()));
    for (char c : data) aux.OpInProgress(static_cast<uint8_t>(c));
    std::vector<uint8_t> reply;
    aux.getAuxReturn(reply);
    ASSERT_EQ(aux.config(port, 0xFF, 0xFF, 0, 0xFF, nullptr), 0xF0);
}

// The PDF files of a folder, by name.
std::vector<std::string> pdfFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".pdf")
            names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The print dialog as an operator answers it: Print to File (PDF), the
// file's name typed in, Print.
void printToPdfInTheDialog(const std::string& file) {
    whenModal<QPrintDialog>([file](QPrintDialog* dialog) {
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_TRUE(printers);
        printers->setCurrentIndex(printers->findText(QStringLiteral("PDF"), Qt::MatchContains));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_TRUE(name);
        name->setText(QString::fromStdString(file));
        for (auto* buttons : dialog->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                    button->click();
                    return;
                }
        ADD_FAILURE() << "the print dialog has no Print button";
    });
}

// A base folder with print/ and Korvid.ini, the texts, the status bar, the
// globals and a print service; a test writes its port's keys into ini,
// then takes the aux ports over them.
class PdfPrint : public ::testing::Test {
protected:
    PdfPrint() { std::filesystem::create_directories(dir.path() / "print"); }

    // The aux ports over Korvid.ini as the test wrote it, with one port of
    // that name, printing through printService.
    TAux& auxPorts(const std::string& name) {
        ini.writeInteger("Aux", "count", 1);
        ini.writeString("Aux", "Name0", name);
        aux_ = std::make_unique<TAux>(globals, TAuxFiles{dir.path().string(), dir.file("Auxport.log")},
                                      &language);
        aux_->setPrintService(&printService);
        return *aux_;
    }

    TempDir dir;
    IniFile ini{dir.file("Korvid.ini")};
    FakeTexts language;
    FakeStatusDisplay statusBar;
    TGlobals globals{&statusBar, &language};
    QtPrintService printService;

private:
    std::unique_ptr<TAux> aux_;
};
}  // namespace

TEST_F(PdfPrint, AReportThroughTheDriverHasItsPages) {
    ini.writeBool("Aux", "UsePrePrintSetup0", true);  // the printer selected: here the PDF file
    language.texts = {{3030, "Printed "}, {3031, " to printer "}};
    const std::string pdf = dir.file("report.pdf");
    printService.setPdfOutput(pdf);
    ASSERT_NO_FATAL_FAILURE(
        report(auxPorts("PRN"), 0,
               "1REPORT DATE 12/12/26\r PAGE ONE\r1SECOND PAGE\r REPORT DATE 13/12/26\r THIRD\r1"));

    ASSERT_TRUE(std::filesystem::exists(pdf)) << statusBar.messages.back();
    // The engine knows the selected printer only by its name (a PDF file has none).
    EXPECT_EQ(statusBar.messages.back(), "I:Printed print/PRN.txt to printer ");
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

// A report longer than the paper, with no lines per page set: each page
// takes as many lines as fit above its bottom margin, the next line starts
// the next page, and no line is lost.
TEST_F(PdfPrint, ALongReportGoesOnToTheNextPage) {
    ini.writeBool("Aux", "UsePrePrintSetup0", true);
    const std::string pdf = dir.file("long.pdf");
    printService.setPdfOutput(pdf);
    TAux& aux = auxPorts("PRN");
    constexpr int kLines = 150;
    std::string data = "1";
    std::string all;
    for (int i = 1; i <= kLines; ++i) {
        data += "LINE" + std::to_string(i) + (i < kLines ? "\r " : "");
        all += "LINE" + std::to_string(i) + "\n";
    }
    report(aux, 0, data);

    ASSERT_TRUE(std::filesystem::exists(pdf)) << statusBar.messages.back();
    const int pages = pageCount(readFileBytes(pdf));
    EXPECT_GE(pages, 2);
    const auto text = pdfText(pdf);
    if (!text) {
        std::printf("pdftotext is not installed (poppler-utils): the report's text is not checked\n");
        return;
    }
    // Every line once, in order; every page but the last as full as the first.
    std::vector<int> linesOnPage;
    std::string printed;
    size_t start = 0;
    for (size_t ff; (ff = text->find('\f', start)) != std::string::npos; start = ff + 1) {
        const std::string page = pageLines(text->substr(start, ff - start));
        linesOnPage.push_back(static_cast<int>(std::count(page.begin(), page.end(), '\n')));
        printed += page;
    }
    EXPECT_EQ(printed, all);
    ASSERT_EQ(static_cast<int>(linesOnPage.size()), pages);
    for (int i = 1; i + 1 < pages; ++i) EXPECT_EQ(linesOnPage[i], linesOnPage[0]) << "page " << i + 1;
    EXPECT_LE(linesOnPage.back(), linesOnPage.front());
    // Nothing lies in the bottom margin or below it.
    const QPageLayout layout = printService.pageLayout();
    const double bottom = layout.fullRect(QPageLayout::Point).height() -
                          layout.margins(QPageLayout::Point).bottom();
    const auto words = pdfWords(pdf);
    ASSERT_TRUE(words);
    ASSERT_EQ(static_cast<int>(words->size()), kLines);
    for (const PdfWord& word : *words) EXPECT_LE(word.yMax, bottom + 0.5) << word.text;
}

// A line far wider than the page, in the port's font: it goes on on the
// next lines, broken between words, and no word is lost or lies right of
// the page's right margin. A word wider than the page breaks by
// characters, filling each line to within one character of the margin.
TEST_F(PdfPrint, ALineWiderThanThePageGoesOnOnTheNextLines) {
    ini.writeBool("Aux", "UsePrePrintSetup0", true);
    const std::string pdf = dir.file("wide.pdf");
    printService.setPdfOutput(pdf);
    TAux& aux = auxPorts("PRN");
    std::vector<std::string> sent;
    std::string line;
    for (int i = 1; i <= 43; ++i) {
        sent.push_back((i < 10 ? "WORD0" : "WORD") + std::to_string(i));
        line += (i > 1 ? " " : "") + sent.back();
    }
    ASSERT_EQ(line.size(), 300u);
    std::string digits;
    for (int i = 0; i < 30; ++i) digits += "0123456789";
    report(aux, 0, "1" + line + "\r END\r " + digits);

    ASSERT_TRUE(std::filesystem::exists(pdf)) << statusBar.messages.back();
    const auto words = pdfWords(pdf);
    if (!words) {
        std::printf("pdftotext is not installed (poppler-utils): the report's text is not checked\n");
        return;
    }
    const QPageLayout layout = printService.pageLayout();
    const double right = layout.fullRect(QPageLayout::Point).width() -
                         layout.margins(QPageLayout::Point).right();
    for (const PdfWord& word : *words) EXPECT_LE(word.xMax, right + 0.5) << word.text;
    // The words, then END, then the digits in pieces of whole lines.
    std::vector<std::string> found;
    for (const PdfWord& word : *words) found.push_back(word.text);
    ASSERT_GE(found.size(), sent.size() + 3);
    EXPECT_GT(words->at(sent.size() - 1).yMin, words->front().yMax);  // the words took more than one line
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.begin() + static_cast<long>(sent.size())), sent);
    EXPECT_EQ(found[sent.size()], "END");
    std::string pieces;
    for (size_t i = sent.size() + 1; i < found.size(); ++i) pieces += found[i];
    EXPECT_EQ(pieces, digits);
    const PdfWord& firstPiece = (*words)[sent.size() + 1];
    const double charWidth = (firstPiece.xMax - firstPiece.xMin) /
                             static_cast<double>(firstPiece.text.size());
    EXPECT_LT(right - firstPiece.xMax, charWidth) << firstPiece.text.size() << " digits on a line";
}

// Where a line breaks at the margin, a double-byte character stays whole.
// The same text measured as single bytes breaks after an odd byte count
// with one of the two offsets, so the pair rule decides somewhere.
TEST_F(PdfPrint, ADoubleByteCharacterIsNeverCutAtTheMargin) {
    struct SingleByte : LeadByteCodePage {
        int ansiCodePage() const override { return 1252; }
        bool isLeadByte(int, uint8_t) const override { return false; }
    };
    const LeadByteCodePage doubleByte;
    const SingleByte singleByte;
    std::string pairs;
    for (int i = 0; i < 400; ++i) pairs += "\x81\x40";
    for (const std::string& offset : {std::string(), std::string("A")}) {
        SCOPED_TRACE("offset " + std::to_string(offset.size()));
        const std::string text = offset + pairs;
        const auto fittingWith = [&](const CodePage& codePage) -> size_t {
            QtPrintService printService(nullptr, &codePage);
            printService.setPdfOutput(dir.file("pairs.pdf"));
            EXPECT_TRUE(printService.beginDocument("pairs", {"Monospace", 10}));
            const size_t fitting = printService.fittingLength(20, text);
            EXPECT_TRUE(printService.endDocument());
            return fitting;
        };
        const size_t bytes = fittingWith(singleByte), characters = fittingWith(doubleByte);
        ASSERT_GT(bytes, 2u);
        ASSERT_LT(bytes, text.size());
        EXPECT_EQ((characters - offset.size()) % 2, 0u) << characters;
        EXPECT_EQ(characters, bytes - (bytes - offset.size()) % 2);
    }
}

TEST_F(PdfPrint, LineHeightFollowsTheFont) {
    printService.setPdfOutput(dir.file("x.pdf"));
    const int small = printService.textHeight({"Monospace", 8}, "W");
    const int large = printService.textHeight({"Monospace", 16}, "W");
    EXPECT_GT(small, 0);
    EXPECT_GT(large, small * 3 / 2);
}

TEST_F(PdfPrint, FailuresAreReported) {
    EXPECT_FALSE(printService.textOut(20, 20, "no document"));
    EXPECT_EQ(printService.lastError(), "no document is being printed");
    EXPECT_FALSE(printService.rawStartPage());
    EXPECT_FALSE(printService.rawOpen("no such printer here"));
    EXPECT_FALSE(printService.lastError().empty());
}

TEST_F(PdfPrint, APortPrintingToAPdfFile) {
    ini.writeBool("Aux", "UsePrePrintSetup0", true);
    ini.writeBool("Aux", "printtofile0", true);
    ini.writeString("Aux", "printtofilepath0", dir.file("daily.pdf"));
    ini.writeString("Aux", "devicename0", "Office");
    language.texts = {{3032, "Saved "}, {3033, " as "}};
    TAux& aux = auxPorts("OUT DEFAULT");
    for (int job = 0; job < 2; ++job)
        ASSERT_NO_FATAL_FAILURE(report(aux, 0, "1DAILY REPORT\r LINE\r1PAGE TWO\r1"));
    // The name as it stands while it is free, then numbered, never
    // replacing; the print file port's spool file is gone.
    EXPECT_EQ(pageCount(readFileBytes(dir.file("daily.pdf"))), 2);
    EXPECT_EQ(pageCount(readFileBytes(dir.file("daily1.pdf"))), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("daily2.pdf")));
    EXPECT_EQ(statusBar.messages.back(), "I:Saved print/OUT DEFAULT.txt as daily1.pdf");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "print" / "OUT DEFAULT.txt"));
    // A PDF has no printer: the port's preset printer is left as it was.
    EXPECT_EQ(ini.readString("Aux", "devicename0", ""), "Office");
}

// The file named in the print dialog is the one file written: no save
// dialog follows and the name is not numbered. A file of that name is
// replaced once the dialog's own question has been answered Yes.
TEST_F(PdfPrint, ThePrintDialogsPdfFileIsTheOneFileWritten) {
    ini.writeBool("Aux", "configdialog", true);
    ini.writeBool("Aux", "defaultprinter", false);
    language.texts = {{3032, "Saved "}, {3033, " as "}};
    TAux& aux = auxPorts("PRN");
    const std::string second = dir.file("out/second.pdf");
    std::filesystem::create_directories(dir.path() / "out");
    // A save dialog after the print dialog would be a second question:
    // counted and cancelled.
    int saveDialogs = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            ++saveDialogs;
            files->reject();
        }
    });
    watch.start(10);

    printToPdfInTheDialog(second);
    report(aux, 0, "1FIRST JOB\r1");
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_EQ(pdfFiles(dir.path()), std::vector<std::string>{"out/second.pdf"});
    EXPECT_EQ(statusBar.messages.back(), "I:Saved print/PRN.txt as out/second.pdf");
    EXPECT_EQ(ini.readString("Aux", "printtofilepath0", ""), "out/second.pdf");

    // Again into the same file: the dialog asks before replacing it, and
    // that answer stands (no second question).
    int questions = 0;
    printToPdfInTheDialog(second);
    whenModal<QMessageBox>([&](QMessageBox* box) {
        ++questions;
        box->button(QMessageBox::Yes)->click();
    });
    report(aux, 0, "1SECOND JOB\r1");
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(pdfFiles(dir.path()), std::vector<std::string>{"out/second.pdf"});
    if (const auto text = pdfText(second)) {
        EXPECT_EQ(pageLines(text->substr(0, text->find('\f'))), "SECOND JOB\n");
    }
}

// Text keeps at least 10 mm from the edges of the page.
TEST_F(PdfPrint, PagesKeepMarginsOfTenMillimetres) {
    const std::string pdf = dir.file("margins.pdf");
    printService.setPdfOutput(pdf);
    ASSERT_TRUE(printService.beginDocument("margins", {"Monospace", 10}));
    ASSERT_TRUE(printService.textOut(0, 0, "TOPLEFT"));
    ASSERT_TRUE(printService.endDocument());
    const QMarginsF margins = printService.pageLayout().margins(QPageLayout::Millimeter);
    for (const double m : {margins.left(), margins.top(), margins.right(), margins.bottom()})
        EXPECT_GE(m, QtPrintService::MinimumMarginMm);
    if (const auto words = pdfWords(pdf)) {
        ASSERT_EQ(words->size(), 1u);
        const double tenMm = 10 / 25.4 * 72;  // in points
        EXPECT_GE(words->front().xMin, tenMm - 0.5);
        EXPECT_GE(words->front().yMin, tenMm - 0.5);
        EXPECT_LT(words->front().xMin, tenMm + 5);
    } else {
        std::printf("pdftotext is not installed (poppler-utils): the text's place is not checked\n");
    }
}

// Korvid.ini keeps the printer's paper size and source in the device
// mode's numbers, whatever Qt numbers them.
TEST(PrinterDeviceMode, PaperSizesAndSourcesHaveTheDeviceModesNumbers) {
    const std::pair<QPageSize, int> sizes[] = {
        {QPageSize(QPageSize::Letter), 1},
        {QPageSize(QPageSize::Legal), 5},
        {QPageSize(QPageSize::ExecutiveStandard), 7},
        {QPageSize(QPageSize::A3), 8},
        {QPageSize(QPageSize::A4), 9},
        {QPageSize(QPageSize::A5), 11},
        {QPageSize(QPageSize::Tabloid), 3},
        {QPageSize(QSizeF(123, 45), QPageSize::Millimeter), 256},  // a size of the driver's own
    };
    for (const auto& [size, number] : sizes)
        EXPECT_EQ(QtPrintService::paperSizeNumber(size), number) << size.name().toStdString();
    const std::pair<QPrinter::PaperSource, int> sources[] = {
        {QPrinter::OnlyOne, 1},     {QPrinter::Lower, 2},          {QPrinter::Manual, 4},
        {QPrinter::Auto, 7},        {QPrinter::LargeCapacity, 11}, {QPrinter::Cassette, 14},
        {QPrinter::FormSource, 15}, {QPrinter::CustomSource, 256},
    };
    for (const auto& [source, number] : sources)
        EXPECT_EQ(QtPrintService::paperSourceNumber(source), number) << int(source);
}

TEST_F(PdfPrint, TheDeviceModeNamesItsPaperByTheDeviceModesNumber) {
    const PrinterDeviceMode m = printService.deviceMode();
    const std::map<std::string, int> numbers = {{"A4", 9}, {"Letter", 1}, {"US Letter", 1}};
    const auto known = numbers.find(m.formName);
    ASSERT_NE(known, numbers.end()) << "the default paper: " << m.formName;
    EXPECT_EQ(m.paperSize, known->second) << m.formName;
    EXPECT_TRUE(m.paperBin >= 1 && m.paperBin <= 15) << m.paperBin;
}
