// The settings dialog: what it loads from Korvid.ini, how the host list is
// edited, what OK writes (in one update, over what another program saved
// meanwhile) and Cancel does not, and what the main window takes from it.
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "AppSession.h"
#include "IniFolder.h"
#include "app/Form3.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/Logger.h"
#include "link/Connection.h"

namespace fs = std::filesystem;

namespace {

// Fixture that opens a TForm3 on the INI path `ini` with scripted services in place of the
// window's. Texts come back as "T" plus their number, so captions are matched by id. A font choice
// is answered from fontChosen. Applied faces and warnings are collected for the checks.
class SettingsDialog : public IniFolder {
protected:
    // Builds fresh services on each call. font and realFontDialog must be set before calling: the
    // first is handed to the constructor and the second decides which font hook is installed.
    // fontChosen is read only when the hook runs, so a test may set it after opening.
    std::unique_ptr<TForm3> open() {
        TForm3::Services services;
        // Each text id maps to "T" and the number, e.g. 13000 gives "T13000".
        services.text = [](int id) { return QStringLiteral("T%1").arg(id); };
        // With realFontDialog set, chooseFont stays empty. The font-dialog test then expects a
        // real QFontDialog to appear as a modal.
        if (!realFontDialog)
            services.chooseFont = [this](CanvasFont& font) {
                // An empty fontChosen plays the operator cancelling: false is returned and font is
                // left as it was.
                if (!fontChosen) return false;
                font = *fontChosen;
                return true;
            };
        // Only the face is recorded, which is enough to show whether and when a font reached the
        // window.
        services.applyFont = [this](const CanvasFont& font) { applied.push_back(font.face); };
        services.warn = [this](const QString& text) { warnings.push_back(text.toStdString()); };
        // The dialog gets the INI path and the current screen font; the services are moved in, so
        // this object's lambdas keep pointing at the fixture through `this`.
        return std::make_unique<TForm3>(ini, font, std::move(services));
    }

    // The screen font the dialog opens with; default-constructed unless a test sets it before
    // open().
    CanvasFont font;
    // Left empty to cancel the scripted font choice; set to a font to have that font chosen.
    std::optional<CanvasFont> fontChosen;
    bool realFontDialog = false;  // the toolkit's font dialog, not fontChosen
    // Faces passed to applyFont and warning texts, in the order the dialog produced them.
    std::vector<std::string> applied, warnings;
};

// Two hosts, with hostnum=1 selecting the second one, beta. There are no font keys, so the text
// written on OK shows which keys the dialog adds.
const char* const kTwoHosts =
    "[default]\nhostnum=1\nautoconnect=0\nreconnect=1\ninstancelimit=4\ntracelevel=3\nrows=30\ncolumns=90\n"
    "fontcolor=255\nbkgcolor=0\n[Protocol]\nLMRProtocolMode=0\nLMRisDefaultProtocol=1\n"
    "[hosts]\ncount=2\nhostname0=alpha\nhostport0=23\nhostname1=beta\nhostport1=2323\n";

}  // namespace

TEST_F(SettingsDialog, LoadsTheFileIntoTheControlsAndTakesItsTexts) {
    given(kTwoHosts);
    auto d = open();
    // The caption is text 13000, the first tab text 13001, and the buttons' labels and tooltip are
    // further numbered texts.
    EXPECT_EQ(d->windowTitle(), "T13000");
    EXPECT_EQ(d->PageControl1->currentWidget(), d->LocalSettings);  // unless the window picks another
    EXPECT_EQ(d->PageControl1->tabText(0), "T13001");
    EXPECT_EQ(d->AddHostBtn->text(), "T13005");
    EXPECT_EQ(d->AddHostBtn->toolTip(), "T13006");
    EXPECT_EQ(d->OKBtn->text(), "T4000");
    EXPECT_EQ(d->BitBtn2->text(), "T13027");
    // hostnum=1 is an index into the list, so beta and its port 2323 are current rather than the
    // first entry.
    ASSERT_EQ(d->HostName->count(), 2);
    EXPECT_EQ(d->HostName->currentText(), "beta");
    EXPECT_EQ(d->HostPort->currentText(), "2323");
    EXPECT_FALSE(d->AutoConn->isChecked());
    EXPECT_TRUE(d->AutoReconnect->isChecked());
    EXPECT_EQ(d->InstanceLimit->value(), 4);
    EXPECT_EQ(d->traceLevel->value(), 3);
    EXPECT_FALSE(d->LMRProtocolMode->isChecked());
    EXPECT_TRUE(d->LMRisDefaultProtocol->isChecked());
    // Choosing a host chooses its port.
    d->HostName->setCurrentIndex(0);
    // The port list follows the host list by index: index 0 gives alpha's 23.
    EXPECT_EQ(d->HostPort->currentText(), "23");
}

TEST_F(SettingsDialog, OkWritesEveryKeyInOneUpdateAndCarriesTheHiddenValues) {
    given(kTwoHosts);
    // The bold flag, charset, face and size of this font come back as fontbold=1, fontcharset=0,
    // font=Courier New and fontsize=14 at the end of [default].
    font = {"Courier New", 14, true, 0, 0xFFFF};
    auto d = open();
    d->InstanceLimit->setValue(7);
    d->AutoConn->setChecked(true);
    d->OKBtn->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The whole file is compared. Keys the dialog has no control for here, such as rows, columns,
    // fontcolor and bkgcolor, keep their values and places. Only autoconnect and instancelimit
    // change, and the font keys are appended to [default] before [Protocol].
    EXPECT_EQ(
        text(),
        "[default]\nhostnum=1\nautoconnect=1\nreconnect=1\ninstancelimit=7\ntracelevel=3\nrows=30\n"
        "columns=90\nfontcolor=255\nbkgcolor=0\nfontbold=1\nfontcharset=0\nfont=Courier New\nfontsize=14\n"
        "[Protocol]\nLMRProtocolMode=0\nLMRisDefaultProtocol=1\n"
        "[hosts]\ncount=2\nhostname0=alpha\nhostport0=23\nhostname1=beta\nhostport1=2323\n");
    // A save that succeeds raises no warning.
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SettingsDialog, OnlyListEntriesAreSavedAndDeletedOnesLeaveNothing) {
    given(kTwoHosts);
    auto d = open();
    // Text left in the edit field without Add is not a list entry and must not be saved.
    d->HostName->setEditText("typed-only");  // typed but never added
    d->HostName->setCurrentIndex(0);
    // Deletes the current entry, index 0; the remaining entry becomes current.
    d->DelHostBtnClick();  // alpha goes; beta is the only one left
    EXPECT_EQ(d->HostName->count(), 1);
    EXPECT_EQ(d->HostName->currentText(), "beta");
    d->HostName->setEditText("gamma");
    d->HostPort->setEditText("4000");
    // Add appends the typed host and port and makes them current, so gamma sits at index 1 with
    // 4000.
    d->AddHostBtnClick();
    EXPECT_EQ(d->HostName->currentIndex(), 1);
    EXPECT_EQ(d->HostPort->currentText(), "4000");
    d->OKBtnClick();
    IniFile file(ini);
    // Entries are written renumbered from 0: beta moves from index 1 to 0 and gamma takes 1,
    // giving count=2.
    EXPECT_EQ(file.readInteger("hosts", "count", -1), 2);
    EXPECT_EQ(file.readString("hosts", "hostname0", ""), "beta");
    EXPECT_EQ(file.readString("hosts", "hostport0", ""), "2323");
    EXPECT_EQ(file.readString("hosts", "hostname1", ""), "gamma");
    EXPECT_EQ(file.readString("hosts", "hostport1", ""), "4000");
    EXPECT_EQ(file.readInteger("default", "hostnum", -1), 1);
    // The unadded text reaches no key at all.
    EXPECT_EQ(text().find("typed-only"), std::string::npos);
}

// Another Korvid saves its settings while this dialog is open: OK keeps
// what the other one saved and changes only what was changed here.
TEST_F(SettingsDialog, OkKeepsWhatAnotherProgramSavedMeanwhile) {
    using Hosts = std::vector<std::pair<std::string, std::string>>;
    // Each case: what the other program writes while the dialog is open, what is done in the
    // dialog, the host list expected afterwards and the expected hostnum. In every case hostnum is
    // the merged-list index of the host selected here: delta 2, beta 0, beta 0.
    const struct {
        const char* name;
        std::function<void(IniFile&)> other;
        std::function<void(TForm3&)> here;
        Hosts hosts;
        int hostnum;
    } cases[] = {
        {"another added a host, this one deleted and added one",
         [](IniFile& f) {
             // The other program appends gamma as index 2. Here alpha is deleted and delta added,
             // so the result keeps beta, the other's gamma and this dialog's delta, in that order.
             f.writeString("hosts", "hostname2", "gamma");
             f.writeString("hosts", "hostport2", "2424");
             f.writeInteger("hosts", "count", 3);
         },
         [](TForm3& d) {
             d.HostName->setCurrentIndex(0);
             d.DelHostBtnClick();
             d.HostName->setEditText("delta");
             d.HostPort->setEditText("4000");
             d.AddHostBtnClick();
         },
         {{"beta", "2323"}, {"gamma", "2424"}, {"delta", "4000"}},
         2},
        {"another deleted a host, this one left the list alone",
         [](IniFile& f) {
             // The other program deletes beta's old slot in one applied change set, moving beta to
             // index 0 and leaving count=1. This dialog changes nothing, so its stale view of two
             // hosts must not bring index 1 back.
             IniChanges c;
             c.writeString("hosts", "hostname0", "beta");
             c.writeString("hosts", "hostport0", "2323");
             c.deleteKey("hosts", "hostname1");
             c.deleteKey("hosts", "hostport1");
             c.writeInteger("hosts", "count", 1);
             c.writeInteger("default", "hostnum", 0);
             f.apply(c);
         },
         [](TForm3&) {},
         {{"beta", "2323"}},
         0},
        {"both deleted the same host, another added one",
         [](IniFile& f) {
             // The other program removed alpha by shifting beta to 0 and writing gamma at 1,
             // leaving count=2 as it was. Here alpha is deleted too; beta must appear once and
             // gamma must survive.
             IniChanges c;
             c.writeString("hosts", "hostname0", "beta");
             c.writeString("hosts", "hostport0", "2323");
             c.writeString("hosts", "hostname1", "gamma");
             c.writeString("hosts", "hostport1", "2424");
             c.writeInteger("default", "hostnum", 0);
             f.apply(c);
         },
         [](TForm3& d) {
             d.HostName->setCurrentIndex(0);
             d.DelHostBtnClick();  // beta is selected
         },
         {{"beta", "2323"}, {"gamma", "2424"}},
         0},
    };
    // Every case starts from kTwoHosts with a new dialog, which loads the file before the other
    // program writes.
    for (const auto& c : cases) {
        given(kTwoHosts);
        auto d = open();
        IniFile file(ini);
        c.other(file);
        file.writeInteger("default", "tracelevel", 5);  // a setting left alone here
        c.here(*d);
        d->InstanceLimit->setValue(7);  // and one changed here
        d->OKBtnClick();
        EXPECT_EQ(file.readInteger("hosts", "count", -1), static_cast<int>(c.hosts.size())) << c.name;
        // The loop runs one index past the expected list so that, with "none" as the default, it
        // also proves no leftover entry remains after the last one.
        for (std::size_t n = 0; n <= c.hosts.size(); ++n) {
            const std::string index = std::to_string(n);
            const auto expected = n < c.hosts.size() ? c.hosts[n]
                                                     : std::pair<std::string, std::string>("none", "none");
            EXPECT_EQ(file.readString("hosts", "hostname" + index, "none"), expected.first)
                << c.name << " " << n;
            EXPECT_EQ(file.readString("hosts", "hostport" + index, "none"), expected.second)
                << c.name << " " << n;
        }
        EXPECT_EQ(file.readInteger("default", "hostnum", -1), c.hostnum) << c.name;
        // tracelevel=5 was written only by the other program; it survives because the dialog
        // leaves that key alone. instancelimit=7 shows this dialog's own change still lands.
        EXPECT_EQ(file.readInteger("default", "tracelevel", 0), 5) << c.name;
        EXPECT_EQ(file.readInteger("default", "instancelimit", 0), 7) << c.name;
    }
}

TEST_F(SettingsDialog, AHostThatCannotBeReachedIsNotAdded) {
    given(kTwoHosts);
    auto d = open();
    // Empty, blank and two-word names are refused; so are ports 0, 65536 and a non-number. An
    // empty port is accepted, and 65535 is the highest port taken.
    const struct {
        const char* host;
        const char* port;
        bool added;
    } cases[] = {
        {"", "23", false},     {"   ", "23", false},      {"two words", "23", false},
        {"gamma", "0", false}, {"gamma", "65536", false}, {"gamma", "telnet", false},
        {"gamma", "", true},   {"delta", "65535", true},
    };
    // Accepted entries stay in the list, so the expected size grows across cases.
    int count = d->HostName->count();
    for (const auto& c : cases) {
        // Cleared for each case, so every refusal is shown to give exactly one warning and an
        // accepted entry none.
        warnings.clear();
        d->HostName->setEditText(c.host);
        d->HostPort->setEditText(c.port);
        d->AddHostBtnClick();
        EXPECT_EQ(d->HostName->count(), count + (c.added ? 1 : 0)) << c.host << " " << c.port;
        EXPECT_EQ(warnings.size(), c.added ? 0u : 1u) << c.host << " " << c.port;
        if (c.added) ++count;
    }
    // Index 2 is gamma, the first entry added after the two loaded hosts; it was given an empty
    // port.
    EXPECT_EQ(d->HostPort->itemText(2), "23");  // an empty port is telnet's
    d->OKBtnClick();
    // The two loaded hosts plus gamma and delta make 4.
    EXPECT_EQ(IniFile(ini).readInteger("hosts", "count", 0), 4);
    // The refused port never reaches the file.
    EXPECT_EQ(text().find("65536"), std::string::npos);
}

TEST_F(SettingsDialog, DeletingTheOnlyHostEmptiesBothLists) {
    given("[hosts]\ncount=1\nhostname0=alpha\nhostport0=23\n");
    auto d = open();
    // The only host is current without being selected, so deleting needs no index set first.
    d->DelHostBtnClick();
    EXPECT_EQ(d->HostName->count(), 0);
    EXPECT_EQ(d->HostPort->count(), 0);
    // With both lists empty, no entry is current.
    EXPECT_EQ(d->HostName->currentIndex(), -1);
    d->OKBtnClick();
    IniFile file(ini);
    // count=0 is written and the old hostname0 key is removed rather than left behind.
    EXPECT_EQ(file.readInteger("hosts", "count", -1), 0);
    EXPECT_EQ(file.readString("hosts", "hostname0", "none"), "none");
}

TEST_F(SettingsDialog, CancelWritesNothingButUseHasWrittenTheHostNumber) {
    given(kTwoHosts);
    auto d = open();
    d->HostName->setCurrentIndex(0);
    d->InstanceLimit->setValue(9);
    // Use takes the current entry, alpha at index 0, and writes hostnum at once, before OK or
    // Cancel.
    d->UseHostBtnClick();
    EXPECT_TRUE(d->hostChosen());
    EXPECT_EQ(d->chosenHost(), "alpha");
    d->BitBtn2->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    std::string expected = kTwoHosts;
    // The expected file is the original with only "hostnum=1" (9 characters) replaced by
    // "hostnum=0"; instancelimit=9 is not written by Cancel.
    expected.replace(expected.find("hostnum=1"), 9, "hostnum=0");
    EXPECT_EQ(text(), expected);
}

TEST_F(SettingsDialog, TheWarningShowsAboveTraceLevelFour) {
    auto d = open();
    // Shown first, because a child's isVisible() stays false while its window is hidden.
    d->show();
    // The order 5, 4, 10, 1 makes the warning appear, disappear, appear and disappear again; 4 is
    // the highest level without it.
    for (int level : {5, 4, 10, 1}) {
        d->traceLevel->setValue(level);
        EXPECT_EQ(d->PerformanceAlert->isVisible(), level > 4) << level;
    }
    EXPECT_EQ(d->traceLevel->minimum(), 1);
    EXPECT_EQ(d->traceLevel->maximum(), 10);
    EXPECT_EQ(d->InstanceLimit->maximum(), 50);
}

TEST_F(SettingsDialog, AChosenFontGoesToTheWindowAtOnceAndToTheFileOnOk) {
    auto d = open();
    // fontChosen is still empty, so the choice is cancelled and nothing reaches the window.
    d->SetFontBtnClick();  // cancelled
    EXPECT_TRUE(applied.empty());
    fontChosen = CanvasFont{"DejaVu Sans Mono", 16, false, 255, 0xFFFF};
    d->SetFontBtnClick();
    // The face reaches the window right after it is chosen, before OK.
    EXPECT_EQ(applied, std::vector<std::string>{"DejaVu Sans Mono"});
    d->OKBtnClick();
    IniFile file(ini);
    // The file receives face and size only when OK writes.
    EXPECT_EQ(file.readString("default", "font", ""), "DejaVu Sans Mono");
    EXPECT_EQ(file.readInteger("default", "fontsize", 0), 16);
}

// The operator sees the face the screen draws with, and which configured
// face is missing.
TEST_F(SettingsDialog, TheFaceInUseIsShownAndAMissingOneNamed) {
    // A face name the test expects to find nowhere on the system.
    font = CanvasFont{"No Such Face Korvid", 12, false, 255, 0xFFFF};
    auto d = open();
    // The label is text 13097 and the face drawn, DejaVu Sans Mono as this test expects, then
    // 13098, the configured missing face and 13099.
    EXPECT_EQ(d->FontInUse->text(), "T13097DejaVu Sans MonoT13098No Such Face KorvidT13099");
    fontChosen = CanvasFont{"DejaVu Sans Mono", 16, false, 255, 0xFFFF};
    d->SetFontBtnClick();
    // Once an installed face is chosen, only the first part remains.
    EXPECT_EQ(d->FontInUse->text(), "T13097DejaVu Sans Mono");
}

TEST_F(SettingsDialog, TheFontDialogOpensOnTheScreenFontsOwnStyle) {
    // chooseFont stays empty, so the toolkit's QFontDialog is expected to open as a modal.
    realFontDialog = true;
    for (bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        font = CanvasFont{"DejaVu Sans Mono", 14, bold, 255, 0xFFFF};
        auto d = open();
        QFont shown;
        bool opened = false;
        // Runs when the modal dialog is up; it records the font QFontDialog shows, then rejects so
        // SetFontBtnClick can return.
        AppSession::whenModal([&](QWidget* w) {
            if (auto* dialog = qobject_cast<QFontDialog*>(w)) {
                opened = true;
                shown = dialog->currentFont();
            }
            // Any modal is rejected, so a dialog of an unexpected type cannot hold the run up.
            static_cast<QDialog*>(w)->reject();
        });
        d->SetFontBtnClick();
        ASSERT_TRUE(opened);
        // The dialog must open on the screen font's own style: never italic, and bold only when
        // the screen font is bold.
        EXPECT_FALSE(shown.italic()) << shown.toString().toStdString();
        EXPECT_EQ(shown.bold(), bold) << shown.toString().toStdString();
        EXPECT_EQ(shown.pointSize(), 14);
        // A rejected font dialog applies nothing.
        EXPECT_TRUE(applied.empty()) << "cancelled";
    }
}

TEST_F(SettingsDialog, SettingsThatCannotBeSavedAreReported) {
    // The OK save then fails because the path is a folder.
    fs::create_directories(ini);  // a folder where the file should be
    auto d = open();
    d->OKBtnClick();
    ASSERT_EQ(warnings.size(), 1u);
    // The warning names the file that could not be written.
    EXPECT_NE(warnings[0].find(ini), std::string::npos);
    // The dialog still closes as accepted after the failed save.
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

// Host names are bytes in the ANSI code page (1252 here) in the file, in
// the dialog's lists and on the way to the connection.
TEST(SettingsFromTheWindow, HostNamesStayBytesInTheAnsiCodePage) {
    // Sets KORVID_ANSICP to 1252 for this scope and puts back the previous value, or unsets the
    // variable, at the end.
    struct AnsiCodePage1252 {
        QByteArray before = qgetenv("KORVID_ANSICP");
        bool wasSet = qEnvironmentVariableIsSet("KORVID_ANSICP");
        AnsiCodePage1252() { qputenv("KORVID_ANSICP", "1252"); }
        ~AnsiCodePage1252() {
            // wasSet is needed because qgetenv returns an empty array both for an unset variable
            // and for one set to empty.
            wasSet ? (void)qputenv("KORVID_ANSICP", before) : (void)qunsetenv("KORVID_ANSICP");
        }
    } codePage;
    AppSession s;
    // The host name holds a single non-ASCII byte, as the file keeps it in the code page.
    s.writeIni("[default]\nautoconnect=0\n[hosts]\ncount=1\nhostname0=caf\xE9.example\nhostport0=23\n");
    TForm1& f = s.start();
    s.answer = BoxResult::Yes;
    AppSession::whenModal([](QWidget* w) {
        auto* d = qobject_cast<TForm3*>(w);
        ASSERT_NE(d, nullptr);
        // The list shows that byte decoded through code page 1252 into Unicode text.
        EXPECT_EQ(d->HostName->itemText(0), QString::fromUtf8("caf\xC3\xA9.example"));
        // The literal is split because \xBC would otherwise take the following 'c' and 'e' as more
        // hex digits; the same holds for the expected value below.
        d->HostName->setEditText(
            QString::fromUtf8("b\xC3\xBC"
                              "cher.example"));
        d->HostPort->setEditText("2323");
        d->AddHostBtn->click();
        d->HostName->setCurrentIndex(0);
        // alpha's code-page name is chosen with Use before OK.
        d->UseHostBtn->click();
        d->OKBtn->click();
    });
    f.showSettings();
    const IniFile file((s.base / "Korvid.ini").string());
    // Both names are stored back as single code-page bytes, not UTF-8.
    EXPECT_EQ(file.readString("hosts", "hostname0", ""), "caf\xE9.example");
    EXPECT_EQ(file.readString("hosts", "hostname1", ""),
              "b\xFC"
              "cher.example");
    // The window keeps the raw code-page bytes of the chosen host, and the lookup receives the
    // same bytes.
    EXPECT_EQ(f.host(), "caf\xE9.example");
    ASSERT_FALSE(s.sockets.created.empty());
    ASSERT_FALSE(s.sockets.created.back()->lookups.empty());
    EXPECT_EQ(s.sockets.created.back()->lookups.back(), "caf\xE9.example");
}

TEST(SettingsFromTheWindow, UseConnectsToTheChosenHostAndTheOptionsApply) {
    AppSession s;
    s.writeIni(
        "[default]\nautoconnect=0\ntracelevel=2\n[hosts]\ncount=2\nhostname0=alpha\nhostport0=23\n"
        "hostname1=beta\nhostport1=2323\n");
    s.answer = BoxResult::No;  // no settings at start-up
    TForm1& f = s.start();
    // Either no socket was created or the first made no lookup, so nothing connected before the
    // dialog.
    ASSERT_TRUE(s.sockets.created.empty() || s.sockets.created.front()->lookups.empty());
    s.answer = BoxResult::Yes;
    AppSession::whenModal([](QWidget* w) {
        auto* d = qobject_cast<TForm3*>(w);
        ASSERT_NE(d, nullptr);
        // Index 1 is beta with port 2323.
        d->HostName->setCurrentIndex(1);
        d->UseHostBtn->click();
        d->AutoReconnect->setChecked(true);
        d->traceLevel->setValue(6);
        d->OKBtn->click();
    });
    f.showSettings();
    // Use makes the window take beta's host and port and connect there. OK applies reconnect and
    // the trace level, while autoconnect stays as the file had it.
    EXPECT_EQ(f.host(), "beta");
    EXPECT_EQ(f.port(), "2323");
    EXPECT_EQ(f.connection().host(), "beta");
    EXPECT_TRUE(f.connection().reconnect);
    EXPECT_FALSE(f.connection().autoconnect);
    EXPECT_EQ(f.globals().logger().gettraceLevel(), 6);
    ASSERT_FALSE(s.sockets.created.empty());
    ASSERT_FALSE(s.sockets.created.front()->lookups.empty());
    EXPECT_EQ(s.sockets.created.front()->lookups.back(), "beta");
}
