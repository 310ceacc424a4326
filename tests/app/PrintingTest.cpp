// Printing from the real window with the system's own print service (the
// test machine needs no printer): a port aimed at a PDF file on the print
// options, and File > Print Screen into a PDF file, in colours or black on
// white. The PDF files are read back with poppler-utils when installed.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppSession.h"
#include "app/ProtocolConfigForm.h"
#include "core/IniFile.h"
#include "core/IniKeys.h"

namespace fs = std::filesystem;

namespace {

std::string textOf(const fs::path& pdf) {
    if (!fs::exists("/usr/bin/pdftotext")) return {};
    const std::string command = "/usr/bin/pdftotext '" + pdf.string() + "' - 2>/dev/null";
    std::string text;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
        pclose(pipe);
    }
    return text;
}

// The PDF's first page as pdftoppm renders it at 40 dots per inch; a null
// image when pdftoppm is missing.
QImage pageImage(const fs::path& pdf) {
    if (!fs::exists("/usr/bin/pdftoppm")) return {};
    const fs::path stem = pdf.parent_path() / "rendered";
    const std::string command = "/usr/bin/pdftoppm -r 40 -png -singlefile '" + pdf.string() + "' '" +
                                stem.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return QImage(QString::fromStdString(stem.string() + ".png"));
}

// The print dialog as an operator answers it: Print to File (PDF) and
// Print, keeping the file the dialog offers; offered receives it.
void printToPdf(std::string* offered) {
    AppSession::whenModal([offered](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        ASSERT_TRUE(dialog);
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_TRUE(printers);
        printers->setCurrentIndex(printers->findText(QStringLiteral("PDF"), Qt::MatchContains));
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
            *offered = name->text().toStdString();
        for (auto* buttons : dialog->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                    button->click();
                    return;
                }
        dialog->reject();
        ADD_FAILURE() << "the print dialog has no Print button";
    });
}

// Counts a page's pixels: white paper, the screen's dark blue, and
// pixels of any colour (not grey).
struct Pixels {
    int white = 0, darkBlue = 0, coloured = 0, all = 0;
};
Pixels count(const QImage& image, const QRect& area) {
    Pixels p;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++p.all;
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) ++p.white;
            if (c.red() < 30 && c.green() < 30 && c.blue() > 100 && c.blue() < 160) ++p.darkBlue;
            if (std::abs(c.red() - c.green()) > 24 || std::abs(c.green() - c.blue()) > 24) ++p.coloured;
        }
    return p;
}

}  // namespace

// With no printer installed, the print options still aim a port at a PDF
// file; the host's report then lands there and the status says so.
TEST(Printing, WithoutAPrinterAPortPrintsIntoThePdfFileOfThePrintOptions) {
    ConnectedSession c([](AppSession& s) {
        s.writeIni("[default]\r\nautoconnect=0\r\n[Aux]\r\ncount=1\r\nName0=PRN\r\nconfigdialog=0\r\n");
    });
    AppSession::whenModal([](QWidget* modal) {
        auto* d = qobject_cast<TprotocolConfigForm*>(modal);
        ASSERT_TRUE(d);
        d->AuxPortList->setCurrentRow(0);
        EXPECT_TRUE(d->PrintToFile->isEnabled());
        d->PrintToFilePath->setText(QStringLiteral("reports/daily.pdf"));
        d->PrintToFilePathChange();
        d->PrintToFile->click();
        d->OKBtn->click();
    });
    c.form->ProtocolConfig1Click();
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        // The message said why the printer controls were off.
        const auto box = std::find_if(c.s.boxes.begin(), c.s.boxes.end(),
                                      [](const RecordedBox& b) { return b.caption == "No Printer"; });
        ASSERT_NE(box, c.s.boxes.end());
        EXPECT_EQ(
            box->text.rfind("No printer is installed, so Use default printer and Raw printing are off", 0),
            0u);
        // Whole: a language file text is cut after 254 bytes.
        EXPECT_NE(box->text.find("or pick Print to File (PDF) in the print dialog."), std::string::npos)
            << box->text;
    }
    // Open port 0, write 12 bytes, close it (on the telnet line every 255 is doubled).
    c.host(
        std::string("\xFC\x45\x00\x00\x00\x01\x01x"
                    "\xFC\x48\x00\x00\x0C"
                    "1LINE\r 2ND\r1"
                    "\xFC\x45\x00\xFF\xFF\xFF\xFF\x01\xFF\xFF",
                    35));
    const fs::path pdf = c.s.base / "reports" / "daily.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << c.form->statusText().toStdString();
    EXPECT_EQ(c.form->statusText().toStdString(), "Saved print/PRN.txt as reports/daily.pdf");
    const std::string text = textOf(pdf);
    if (!text.empty()) {
        EXPECT_NE(text.find("2ND"), std::string::npos) << text;
    }
}

// File > Print Screen: the page as painted on the screen, fitted inside
// margins of 10 mm, in colours or black on white as the operator chose.
TEST(Printing, PrintScreenPutsThePageIntoAPdfFile) {
    for (const bool blackOnWhite : {false, true}) {
        SCOPED_TRACE(blackOnWhite ? "black on white" : "colours");
        ConnectedSession c;
        // Page 0 cleared to yellow on dark blue, a dark-red-on-white word at row 3.
        c.host(std::string("\xFC\x24\x00\x1E\xFC\x21\x03\x05\xFC\x33\xF4\x1E"
                           "Korvid",
                           18) +
               std::string(1, '\0'));
        // The operator's choice: ticked in the File menu and kept in Korvid.ini,
        // which the menu shows as it opens.
        QAction* choice = c.form->blackOnWhiteAction();
        auto* fileMenu = qobject_cast<QMenu*>(choice->parent());
        ASSERT_TRUE(fileMenu);
        EXPECT_EQ(fileMenu->actions().indexOf(choice),
                  fileMenu->actions().indexOf(c.form->printScreenAction()) + 1);
        EXPECT_EQ(c.form->printScreenAction()->text().toStdString(), "Print &Screen...");
        EXPECT_EQ(choice->text().toStdString(), "Print Screen in &Black on White");
        EXPECT_FALSE(choice->isChecked());
        const std::string ini = (c.s.base / "Korvid.ini").string();
        choice->trigger();
        EXPECT_TRUE(IniFile(ini).read(inikey::printscreenblackonwhite));
        IniFile(ini).write(inikey::printscreenblackonwhite, blackOnWhite);
        Q_EMIT fileMenu->aboutToShow();
        EXPECT_EQ(choice->isChecked(), blackOnWhite);

        std::string offered;
        printToPdf(&offered);
        c.form->PrintScreen1Click();
        const fs::path pdf = c.s.base / "reports" / "screen.pdf";
        EXPECT_EQ(offered, pdf.string());
        ASSERT_TRUE(fs::exists(pdf));
        EXPECT_EQ(c.form->statusText().toStdString(), "Saved the screen as reports/screen.pdf");
        const std::string text = textOf(pdf);
        if (!text.empty()) {
            EXPECT_NE(text.find("Korvid"), std::string::npos) << text;
        }

        const QImage page = pageImage(pdf);
        if (page.isNull()) {
            std::printf("pdftoppm is not installed (poppler-utils): the page is not looked at\n");
            continue;
        }
        EXPECT_GT(page.width(), page.height());  // landscape
        // 10 mm of white paper all round (40 dots per inch: 15.7 dots).
        const int margin = 15;
        for (const QRect& edge : {QRect(0, 0, margin, page.height()), QRect(0, 0, page.width(), margin),
                                  QRect(page.width() - margin, 0, margin, page.height())}) {
            const Pixels p = count(page, edge);
            EXPECT_EQ(p.white, p.all);
        }
        const Pixels inside = count(page, QRect(margin + 2, margin + 2, page.width() / 2, page.height() / 3));
        if (blackOnWhite) {
            EXPECT_EQ(inside.coloured, 0);
            EXPECT_GT(inside.white, inside.all * 9 / 10);  // the dark blue page is white paper
        } else {
            EXPECT_GT(inside.darkBlue, inside.all * 9 / 10);  // the screen's own colours
        }
        // A second print does not replace the first: the next name is offered.
        printToPdf(&offered);
        c.form->PrintScreen1Click();
        EXPECT_EQ(offered, (c.s.base / "reports" / "screen1.pdf").string());
        EXPECT_TRUE(fs::exists(c.s.base / "reports" / "screen1.pdf"));
    }
}
