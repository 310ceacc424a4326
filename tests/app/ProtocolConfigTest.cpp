// The protocol configuration dialog: the aux port list and its settings
// written at once, the keys, macros, locale and brightness, what OK writes
// and Cancel does not; and the window opening it for the VX+ engine.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "AppSession.h"
#include "IniFolder.h"
#include "app/ProtocolConfigForm.h"
#include "auxports/Aux.h"
#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "fakes/FakePrintService.h"
#include "macros/Macros.h"
#include "protocol/DIVuze.h"
#include "screen/EScreen.h"

namespace fs = std::filesystem;

namespace {

class ProtocolConfig : public IniFolder {
protected:
    std::unique_ptr<TprotocolConfigForm> open() {
        TprotocolConfigForm::Services services;
        services.text = [](int id) { return QStringLiteral("T%1").arg(id); };
        services.macros = &macros;
        services.currentLocale = currentLocale;
        services.defaultLocale = defaultLocale;
        services.loadLocale = [this](const std::string& locale) {
            loaded.push_back(locale);
            fileAtLoad = text();
            return locale == "DE_DE";
        };
        services.applyBrightness = [this](int b) { brightness.push_back(b); };
        services.auxNamesChanged = [this] { ++auxReloads; };
        services.hasPrinter = hasPrinter;
        services.message = [this](const QString& t, const QString& caption) {
            messages.push_back(t.toStdString());
            captions.push_back(caption.toStdString());
        };
        return std::make_unique<TprotocolConfigForm>(ini, std::move(services));
    }
    // The aux engine as it reads the dialog's file.
    std::unique_ptr<TAux> engine() {
        return std::make_unique<TAux>(globals, TAuxFiles{dir.string(), (dir / "Auxport.log").string()});
    }
    // The pop-up item of a sub-menu (or the menu itself) by its caption.
    static QAction* item(QMenu* menu, const QString& sub, const QString& caption) {
        for (QAction* a : menu->actions()) {
            if (sub.isEmpty() && a->text() == caption) return a;
            if (a->menu() && a->text() == sub)
                for (QAction* b : a->menu()->actions())
                    if (b->text() == caption) return b;
        }
        return nullptr;
    }

    TGlobals globals;
    TMacros macros{globals};
    std::string currentLocale = "EN_US", defaultLocale = "EN_US";
    std::function<bool()> hasPrinter;  // empty: no printing at all
    std::vector<std::string> loaded, messages, captions;
    std::string fileAtLoad;  // Korvid.ini as it stood when a language was loaded
    std::vector<int> brightness;
    int auxReloads = 0;
};

const char* const kPorts =
    "[Aux]\ncleanupdays=3\ncount=2\nName0=LABEL\nName1=REPORTS\npreview=1\ndefaultprinter=0\nRawPrint1=1\n"
    "[LABEL]\nPort=COM2\nHandshaking=None\nBaud "
    "Rate=4800\nparity=N\n[keys]\ndonekey=13\n[custom]\nbrightness=70\n";

}  // namespace

TEST_F(ProtocolConfig, LoadsThePagesFromTheFile) {
    given(kPorts);
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "T14000");
    EXPECT_EQ(d->PageControl->count(), 5);
    EXPECT_EQ(d->PageControl->tabText(4), "T14005");
    ASSERT_EQ(d->AuxPortList->count(), 2);
    EXPECT_EQ(d->AuxPortList->item(1)->text(), "REPORTS");
    EXPECT_EQ(d->KeepPrnFiles->value(), 3);
    EXPECT_TRUE(d->PrintPreview->isChecked());
    EXPECT_FALSE(d->UseDefaultPrinter->isChecked());
    EXPECT_EQ(d->Donekey->text(), "\r");
    EXPECT_EQ(d->Dupkey->text(), "]");  // the standard key where the file has none
    EXPECT_EQ(d->Briteness->value(), 70);
    EXPECT_EQ(d->CurrentLocale->text(), "EN_US");
    // Nothing selected: the per-port controls wait for a port.
    EXPECT_FALSE(d->DelAuxBtn->isEnabled());
    EXPECT_FALSE(d->RawPrint->isEnabled());
    d->AuxPortList->setCurrentRow(1);
    EXPECT_TRUE(d->DelAuxBtn->isEnabled());
    EXPECT_TRUE(d->RawPrint->isChecked());
    EXPECT_FALSE(d->PreSetConfig->isChecked());
    // Without printing support the printer buttons stay off.
    EXPECT_FALSE(d->PrintFontBtn->isEnabled());
}

TEST_F(ProtocolConfig, ANameNeedsThreeCharactersAndOkWritesTheList) {
    given(kPorts);
    auto d = open();
    d->AuxEdit->setText("AB");
    EXPECT_FALSE(d->AddAuxBtn->isEnabled());
    d->AuxEdit->setText("ABC");
    EXPECT_TRUE(d->AddAuxBtn->isEnabled());
    d->AddAuxBtn->click();
    EXPECT_FALSE(d->AddAuxBtn->isEnabled());
    d->AuxPortList->setCurrentRow(0);
    d->DelAuxBtn->click();
    EXPECT_FALSE(d->DelAuxBtn->isEnabled());
    d->KeepPrnFiles->setValue(9);
    d->OKBtn->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    IniFile file(ini);
    EXPECT_EQ(file.readInteger("Aux", "count", 0), 2);
    EXPECT_EQ(file.readString("Aux", "Name0", ""), "REPORTS");
    EXPECT_EQ(file.readString("Aux", "Name1", ""), "ABC");
    EXPECT_EQ(file.readInteger("Aux", "cleanupdays", 0), 9);
    EXPECT_EQ(file.readInteger("keys", "donekey", 0), 13);
    EXPECT_EQ(file.readInteger("keys", "bypasskey", 0), '$');
    EXPECT_EQ(auxReloads, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProtocolConfig, SerialSettingsAreWrittenInThePortsSectionAtOnce) {
    given(kPorts);
    auto d = open();
    d->AuxPortList->setCurrentRow(0);  // LABEL
    std::unique_ptr<QMenu> menu(d->AuxInputPopUp());
    ASSERT_NE(menu, nullptr);
    QAction* com2 = item(menu.get(), "T14032", "COM2");
    ASSERT_NE(com2, nullptr);
    EXPECT_TRUE(com2->isChecked());  // the setting in force is marked
    item(menu.get(), "T14032", "COM3")->trigger();
    item(menu.get(), "T14034", "19200")->trigger();
    IniFile file(ini);
    EXPECT_EQ(file.readString("LABEL", "Port", ""), "COM3");
    EXPECT_EQ(file.readString("LABEL", "Baud Rate", ""), "19200");
    item(menu.get(), "", "T14031")->trigger();  // Clear Settings
    for (const char* key : {"Port", "Handshaking", "Baud Rate", "parity"})
        EXPECT_EQ(file.readString("LABEL", key, "gone"), "gone") << key;
    d->AuxPortList->setCurrentRow(-1);
    EXPECT_EQ(d->AuxInputPopUp(), nullptr);  // no port, no menu
}

TEST_F(ProtocolConfig, RawAndPresetPrintingOfTheSelectedPortAreWrittenAtOnce) {
    given(kPorts);
    auto d = open();
    d->AuxPortList->setCurrentRow(0);
    d->RawPrint->click();
    d->PreSetConfig->click();
    IniFile file(ini);
    EXPECT_TRUE(file.readBool("Aux", "RawPrint0", false));
    EXPECT_TRUE(file.readBool("Aux", "UsePrePrintSetup0", false));
}

TEST_F(ProtocolConfig, ResetThenCancelChangesNothing) {
    given(kPorts);
    const std::string before = text();
    auto d = open();
    d->DefaultKeysBtn->click();
    EXPECT_EQ(d->Donekey->text(), "'");
    EXPECT_EQ(d->Downkey->text(), ";");
    d->Briteness->setValue(50);
    d->CancelBtn->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(text(), before);
    EXPECT_EQ(auxReloads, 0);
}

TEST_F(ProtocolConfig, ALocaleIsSavedOnlyWhenItsLanguageFileLoads) {
    auto d = open();
    d->DefaultLocale->setText("FR_FR");
    d->OKBtnClick();
    EXPECT_EQ(loaded, std::vector<std::string>{"FR_FR"});
    EXPECT_EQ(IniFile(ini).readString("locale", "default", "none"), "none");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "T14058FR_FR");

    auto again = open();
    again->DefaultLocale->setText("../X");  // never a file name
    again->OKBtnClick();
    EXPECT_EQ(loaded.size(), 1u);

    auto third = open();
    third->DefaultLocale->setText("DE_DE");
    third->OKBtnClick();
    EXPECT_EQ(IniFile(ini).readString("locale", "default", "none"), "DE_DE");
}

// The file says FR_FR, whose language file failed at start; English is in
// use. OK leaves the default alone until the operator changes it, and then
// puts back the language in use without loading anything.
TEST_F(ProtocolConfig, TheDefaultLocaleCanBePutBackToTheOneInUse) {
    given("[locale]\ndefault=FR_FR\n");
    defaultLocale = "FR_FR";
    auto untouched = open();
    EXPECT_EQ(untouched->DefaultLocale->text(), "FR_FR");
    untouched->OKBtnClick();
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(IniFile(ini).readString("locale", "default", ""), "FR_FR");

    auto d = open();
    d->DefaultLocale->setText("EN_US");
    d->OKBtnClick();
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(IniFile(ini).readString("locale", "default", ""), "EN_US");
}

// The language is loaded before anything is written, then every setting
// goes in one update, the locale before the brightness.
TEST_F(ProtocolConfig, OkWritesTheLocaleInItsOneUpdateBeforeTheBrightness) {
    given("[Aux]\ncount=0\n");
    const std::string before = text();
    auto d = open();
    d->DefaultLocale->setText("DE_DE");
    d->Briteness->setValue(60);
    d->OKBtnClick();
    ASSERT_EQ(loaded, std::vector<std::string>{"DE_DE"});
    EXPECT_EQ(fileAtLoad, before);
    const std::string after = text();
    ASSERT_NE(after.find("[locale]"), std::string::npos);
    ASSERT_NE(after.find("[custom]"), std::string::npos);
    EXPECT_LT(after.find("[locale]"), after.find("[custom]"));
    EXPECT_EQ(IniFile(ini).readString("locale", "default", ""), "DE_DE");
    EXPECT_EQ(IniFile(ini).readInteger("custom", "brightness", 0), 60);
}

// Without a printer only what needs one is off (the default printer, raw
// printing), and the message says so; the preview, the print dialog (it
// offers a PDF file), the preset and a port's file stay usable.
TEST_F(ProtocolConfig, WithoutAPrinterOnlyThePrinterControlsAreOff) {
    given(kPorts);
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        messages.clear();
        captions.clear();
        hasPrinter = [installed] { return installed; };
        auto d = open();
        if (installed) {
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{"T3007"});
            EXPECT_EQ(captions, std::vector<std::string>{"T3008"});
        }
        d->AuxPortList->setCurrentRow(0);
        for (QWidget* w :
             std::initializer_list<QWidget*>{d->PrintPreview, d->PrinterConfigDialog, d->PreSetConfig,
                                             d->PrintToFile, d->PrintToFilePath, d->PrintToFileBrowse})
            EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
        for (QWidget* w : std::initializer_list<QWidget*>{d->UseDefaultPrinter, d->RawPrint})
            EXPECT_EQ(w->isEnabled(), installed);
    }
}

// A port's file: the path is written as typed or browsed to (relative in
// Korvid's folder), and ticking Print to file makes it the port's preset,
// which the aux engine then prints into.
TEST_F(ProtocolConfig, APortsPrintToFileAndItsPath) {
    given(kPorts);
    hasPrinter = [] { return false; };
    std::vector<std::string> browsed;
    auto d = open();
    EXPECT_FALSE(d->PrintToFile->isEnabled());  // no port selected
    d->AuxPortList->setCurrentRow(1);
    EXPECT_FALSE(d->PrintToFile->isChecked());
#ifndef _WIN32
    EXPECT_EQ(d->PrintToFilePath->text(), "reports/report.pdf");  // the default
#endif
    d->PrintToFilePath->setText("reports/daily.pdf");
    d->PrintToFilePathChange();
    d->PrintToFile->click();
    EXPECT_TRUE(d->PreSetConfig->isChecked());
    {
        IniFile file(ini);
        EXPECT_EQ(file.readString("Aux", "printtofilepath1", ""), "reports/daily.pdf");
        EXPECT_TRUE(file.readBool("Aux", "printtofile1", false));
        EXPECT_TRUE(file.readBool("Aux", "UsePrePrintSetup1", false));
        EXPECT_FALSE(file.readBool("Aux", "printtofile0", false));  // the other port's own
    }
    auto aux = engine();
    EXPECT_TRUE(aux->port(1).printToFile);
    EXPECT_TRUE(aux->port(1).usePresetSetup);
    EXPECT_EQ(aux->port(1).printToFilePath, "reports/daily.pdf");

    // Browsing starts at the file the path names and keeps the answer
    // relative to Korvid's folder when it lies there.
    const fs::path other = fs::temp_directory_path() / "korvid_elsewhere.pdf";
    for (const fs::path& answer : {dir / "reports" / "weekly.pdf", other}) {
        d.reset();
        TprotocolConfigForm::Services services;
        services.hasPrinter = [] { return false; };
        services.message = [](const QString&, const QString&) {};
        services.chooseFile = [&](const QString& title, const QString& start) {
            browsed.push_back(title.toStdString() + " " + start.toStdString());
            return QString::fromStdString(answer.string());
        };
        d = std::make_unique<TprotocolConfigForm>(ini, std::move(services));
        d->AuxPortList->setCurrentRow(1);
        d->PrintToFileBrowse->click();
    }
    ASSERT_EQ(browsed.size(), 2u);
    EXPECT_EQ(browsed[0], "14106REPORTS " + (dir / "reports" / "daily.pdf").string());
    EXPECT_EQ(browsed[1], "14106REPORTS " + (dir / "reports" / "weekly.pdf").string());
    EXPECT_EQ(d->PrintToFilePath->text().toStdString(), other.string());
    EXPECT_EQ(IniFile(ini).readString("Aux", "printtofilepath1", ""), other.string());
    // An emptied path gives the default back.
    d->PrintToFilePath->clear();
    d->PrintToFilePathChange();
    EXPECT_EQ(IniFile(ini).readString("Aux", "printtofilepath1", "gone"), "gone");
    EXPECT_FALSE(d->PrintToFilePath->text().isEmpty());
}

// What the dialog shows and OK writes is what the engine did before: for a
// file that names ports but none of the print options, and for a number of
// days beyond the spinner's steps.
TEST_F(ProtocolConfig, OkKeepsThePrintingTheFileGave) {
    const auto flags = [](const TAux& aux) {
        return std::vector<int>{aux.previewOn(), aux.configDialogOn(), aux.defaultPrinterOn(),
                                aux.cleanupDays()};
    };
    for (const char* file : {"[Aux]\ncount=1\nName0=PRT\n", "[Aux]\ncleanupdays=30\n"}) {
        SCOPED_TRACE(file);
        given(file);
        const std::vector<int> before = flags(*engine());
        auto d = open();
        EXPECT_EQ((std::vector<int>{d->PrintPreview->isChecked(), d->PrinterConfigDialog->isChecked(),
                                    d->UseDefaultPrinter->isChecked(), d->KeepPrnFiles->value()}),
                  before);
        d->OKBtnClick();
        EXPECT_EQ(flags(*engine()), before);
    }
}

// Deleting a port renumbers the ones after it; their options go with them,
// also those written while the dialog is open, and a port added takes
// nothing from a port that was there before.
TEST_F(ProtocolConfig, DeletingAPortMovesTheOptionsOfTheOthersWithThem) {
    given(
        "[Aux]\ncount=3\nName0=LABEL\nName1=REPORTS\nName2=CHEQUES\nRawPrint0=1\nFontname0=Mono\n"
        "UsePrePrintSetup1=1\ndevicename1=Labels\nNumber of Copies1=3\nprinttofile2=1\n"
        "RawPrint3=1\nprinttofile3=1\n");
    auto d = open();
    d->AuxPortList->setCurrentRow(0);
    d->DelAuxBtn->click();
    d->AuxPortList->setCurrentRow(0);  // REPORTS, first now
    EXPECT_TRUE(d->PreSetConfig->isChecked());
    EXPECT_FALSE(d->RawPrint->isChecked());
    d->RawPrint->click();
    d->AuxEdit->setText("NEWPORT");
    d->AddAuxBtn->click();
    d->AuxPortList->setCurrentRow(2);
    EXPECT_FALSE(d->RawPrint->isChecked());
    d->OKBtnClick();

    auto aux = engine();
    ASSERT_EQ(aux->portNames(), (std::vector<std::string>{"REPORTS", "CHEQUES", "NEWPORT"}));
    const TAuxPort& reports = aux->port(0);
    EXPECT_TRUE(reports.usePresetSetup);
    EXPECT_EQ(reports.deviceName, "Labels");
    EXPECT_EQ(reports.copies, 3);
    EXPECT_TRUE(reports.rawPrint);
    EXPECT_EQ(reports.font, PrinterFont{});
    EXPECT_TRUE(aux->port(1).printToFile);
    EXPECT_FALSE(aux->port(1).usePresetSetup);
    EXPECT_FALSE(aux->port(2).rawPrint);
    EXPECT_FALSE(aux->port(2).printToFile);
    // No number beyond the ports keeps options.
    IniFile file(ini);
    for (const char* key : {"RawPrint3", "printtofile3", "UsePrePrintSetup3"})
        EXPECT_EQ(file.readString("Aux", key, "gone"), "gone") << key;
}

// IniFile takes no "]" in a section name, and a port's serial settings are
// kept in the section of its name.
TEST_F(ProtocolConfig, ANameWithAClosingBracketIsRefusedWithAMessage) {
    given(kPorts);
    auto d = open();
    for (const char* name : {"LA]BEL", "]ABC", "ABC]"}) {
        messages.clear();
        d->AuxEdit->setText(name);
        d->AddAuxBtn->click();
        EXPECT_EQ(d->AuxPortList->count(), 2) << name;
        EXPECT_EQ(d->AuxEdit->text(), name);  // left to be corrected
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_NE(messages[0].find("]"), std::string::npos) << messages[0];
    }
    d->OKBtnClick();
    EXPECT_EQ(IniFile(ini).readInteger("Aux", "count", 0), 2);
}

TEST_F(ProtocolConfig, TheBrightnessSliderShowsItsValue) {
    given(kPorts);  // brightness 70
    auto d = open();
    EXPECT_EQ(d->BritenessValue->text(), "70");
    for (int value : {50, 83, 100}) {
        d->Briteness->setValue(value);
        EXPECT_EQ(d->BritenessValue->text(), QString::number(value));
    }
    EXPECT_FALSE(d->BritenessValue->isHidden());
    EXPECT_EQ(d->BritenessValue->parentWidget(), d->Briteness->parentWidget()) << "beside the slider";
}

TEST_F(ProtocolConfig, BrightnessAppliesOnApplyAndIsSavedOnOk) {
    auto d = open();
    d->Briteness->setValue(60);
    EXPECT_TRUE(brightness.empty());
    d->ApplyBtn->click();
    EXPECT_EQ(brightness, std::vector<int>{60});
    d->OKBtnClick();
    EXPECT_EQ(IniFile(ini).readInteger("custom", "brightness", 0), 60);
}

TEST_F(ProtocolConfig, AChosenMacroShowsItsSizeAndUse) {
    macros.defineMacro("MENU");
    for (char c : std::string("twelve bytes")) macros.addtomacro(static_cast<uint8_t>(c));
    macros.endMacro();
    std::unique_ptr<TCmdBuffer>(macros.executeMacro("MENU"));
    macros.resetMacroState();
    auto d = open();
    ASSERT_EQ(d->macroSelectBox->count(), 1);
    d->macroSelectBox->setCurrentIndex(0);
    d->macroSelectBoxChange(0);
    EXPECT_EQ(d->macSize->text(), "12");
    EXPECT_EQ(d->macUse->text(), "1");
}

TEST(ProtocolConfigFromTheWindow, TheSessionsBrightnessComesFromItsOwnFile) {
    AppSession s;
    s.writeIni("[custom]\nbrightness=80\n");
    TForm1& f = s.start();
    auto* engine = dynamic_cast<TDIVuze*>(f.protocol());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->escreen().activePalette()[10], 0x00EB00u);
    EXPECT_EQ(engine->escreen().activePalette()[15], 0xFFFFFFu);
}

TEST(ProtocolConfigFromTheWindow, EditProtocolConfigOpensTheDialogAndApplyRepaints) {
    AppSession s;
    TForm1& f = s.start();
    auto* engine = dynamic_cast<TDIVuze*>(f.protocol());
    ASSERT_NE(engine, nullptr);
    bool shown = false;
    AppSession::whenModal([&](QWidget* w) {
        auto* d = qobject_cast<TprotocolConfigForm*>(w);
        ASSERT_NE(d, nullptr);
        shown = true;
        EXPECT_EQ(d->windowTitle().toStdString(), "Protocol Configuration");
        d->Briteness->setValue(80);
        d->ApplyBtn->click();
        d->OKBtn->click();
    });
    f.ProtocolConfig1Click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(engine->escreen().activePalette()[10], 0x00EB00u);
    EXPECT_EQ(IniFile((s.base / "Korvid.ini").string()).readInteger("custom", "brightness", 0), 80);
}

// A default locale whose language file cannot be loaded is reported at
// every start until the operator puts English back in the dialog.
TEST(ProtocolConfigFromTheWindow, AFailedDefaultLocaleCanBePutBackToEnglish) {
    AppSession s;
    s.writeIni("[locale]\ndefault=DE_DE\n");
    FakePrintService printing;  // a printer is installed: no box about that
    TForm1Services services = s.services();
    services.printService = &printing;
    s.form = std::make_unique<TForm1>(QStringList{}, services);
    TForm1& f = *s.form;
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_NE(s.boxes[0].text.find("DE_DE.DLL"), std::string::npos);
    AppSession::whenModal([](QWidget* w) {
        auto* d = qobject_cast<TprotocolConfigForm*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->DefaultLocale->text(), "DE_DE");
        EXPECT_EQ(d->CurrentLocale->text(), "EN_US");
        d->DefaultLocale->setText("EN_US");
        d->OKBtn->click();
    });
    f.ProtocolConfig1Click();
    EXPECT_EQ(f.defaultLocale(), "EN_US");
    EXPECT_EQ(s.boxes.size(), 1u);  // and no box about the locale
    s.stop();
    s.boxes.clear();
    s.start();
    EXPECT_TRUE(s.boxes.empty());
}

TEST(ProtocolConfigFromTheWindow, WithAPrinterThePrintOptionsWorkAndOkReloadsThePortTable) {
    AppSession s;
    FakePrintService printing;
    TForm1Services services = s.services();
    services.printService = &printing;
    s.form = std::make_unique<TForm1>(QStringList{}, services);
    auto* engine = dynamic_cast<TDIVuze*>(s.form->protocol());
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->aux().portNames().empty());
    AppSession::whenModal([](QWidget* w) {
        auto* d = qobject_cast<TprotocolConfigForm*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->PrintPreview->isEnabled());
        d->AuxEdit->setText("LABELS");
        d->AddAuxBtn->click();
        d->OKBtn->click();
    });
    s.form->ProtocolConfig1Click();
    EXPECT_EQ(engine->aux().portNames(), std::vector<std::string>{"LABELS"});
}
