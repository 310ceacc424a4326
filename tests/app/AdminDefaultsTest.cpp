// What an administrator rolls out: machine-wide defaults under every
// operator's Korvid.ini (the window starts on them, the dialogs show them
// and save only what the operator changed), and a base folder Korvid
// cannot write, which is said once, with the folder's name and what Korvid
// needs there.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../core/TempDir.h"
#include "AppSession.h"
#include "IniFolder.h"
#include "app/Form3.h"
#include "app/ProtocolConfigForm.h"
#include "core/IniFile.h"
#include "core/IniKeys.h"

namespace fs = std::filesystem;

namespace {

const char* const kRollout =
    "[default]\nautoconnect=1\ntracelevel=3\n"
    "[hosts]\ncount=2\nhostname0=billing\nhostport0=4000\nhostname1=stores\nhostport1=4001\n"
    "[exeprog]\npolicy=deny\nallow0=/usr/bin/lp\n"
    "[Aux]\npreview=1\ncleanupdays=9\ncount=1\nName0=REPORTS\n";

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The manual's example defaults file for administrators.
std::string manualRollout() {
    const std::string manual = readFileBytes(KORVID_MANUAL);
    const size_t section = manual.find("id=\"installing-admin\"");
    if (section == std::string::npos) return {};
    const size_t start = manual.find("<pre>[", section);
    if (start == std::string::npos) return {};
    const size_t end = manual.find("</pre>", start);
    if (end == std::string::npos) return {};
    std::string text = manual.substr(start + 5, end - start - 5) + "\n";
    for (size_t at; (at = text.find("&gt;")) != std::string::npos;) text.replace(at, 4, ">");
    return text;
}

}  // namespace

// The manual's example, rolled out: the window starts on it, the policy
// for programs is the administrator's, and nothing of it lands in the
// operator's file.
TEST(AdminDefaults, TheWindowStartsOnTheManualsExampleAndCopiesNoneOfIt) {
    const std::string rollout = manualRollout();
    ASSERT_TRUE(contains(rollout, "[hosts]")) << "the manual's example for administrators is missing";
    TempDir etc;
    const std::string defaults = etc.file("Korvid.ini");
    writeFile(defaults, rollout);
    AppSession s;
    s.defaultsFiles = {(etc.path() / "none" / "Korvid.ini").string(), defaults};  // the first is missing
    TForm1& f = s.start();
    EXPECT_FALSE(f.firstStart());  // the administrator's hosts count
    EXPECT_EQ(f.host(), "billing.example");
    ASSERT_EQ(s.sockets.created.size(), 1u);
    EXPECT_EQ(s.sockets.created.front()->lookups, std::vector<std::string>{"billing.example"});
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_EQ(IniFile(s.base.string() + "/Korvid.ini").read(inikey::exeprogPolicy), "deny");
    // Start-up writes its instance number and nothing of the defaults.
    EXPECT_EQ(s.readIni(), "[default]\ninstancecount=1\n");
    s.stop();
    EXPECT_EQ(readFileBytes(defaults), rollout);
}

// Without defaults files the same start is a first start.
TEST(AdminDefaults, WithoutThemAnEmptyBaseFolderIsAFirstStart) {
    AppSession s;
    EXPECT_TRUE(s.start().firstStart());
}

class AdminDialogs : public IniFolder {
protected:
    void SetUp() override {
        IniFolder::SetUp();
        defaults = (dir / "machine.ini").string();
        writeFile(defaults, kRollout);
        IniFile::setDefaults(ini, inikey::withLists({defaults}));
    }
    void TearDown() override {
        IniFile::setDefaults(ini, {});
        IniFolder::TearDown();
    }
    std::string defaults;
};

TEST_F(AdminDialogs, TheSettingsShowTheDefaultsAndSaveOnlyWhatTheOperatorChanged) {
    given("");
    auto open = [this] {
        TForm3::Services services;
        services.text = [](int id) { return QStringLiteral("T%1").arg(id); };
        return std::make_unique<TForm3>(ini, CanvasFont{}, std::move(services));
    };
    {
        auto d = open();
        ASSERT_EQ(d->HostName->count(), 2);
        EXPECT_EQ(d->HostName->itemText(1), "stores");
        EXPECT_EQ(d->traceLevel->value(), 3);
        EXPECT_TRUE(d->AutoConn->isChecked());
        d->OKBtn->click();
    }
    EXPECT_FALSE(contains(text(), "billing"));
    EXPECT_FALSE(contains(text(), "tracelevel"));
    EXPECT_FALSE(contains(text(), "autoconnect"));
    EXPECT_FALSE(contains(text(), "[hosts]"));
    {
        auto d = open();
        d->traceLevel->setValue(5);
        d->OKBtn->click();
    }
    EXPECT_TRUE(contains(text(), "tracelevel=5"));
    EXPECT_FALSE(contains(text(), "[hosts]"));
    EXPECT_EQ(IniFile(ini).read(inikey::tracelevel), 5);
    EXPECT_EQ(readFileBytes(defaults), kRollout);
}

TEST_F(AdminDialogs, ThePrintingDefaultsStayTheAdministratorsThroughTheProtocolDialog) {
    given("");
    {
        TprotocolConfigForm::Services services;
        services.text = [](int id) { return QStringLiteral("T%1").arg(id); };
        services.message = [](const QString&, const QString&) {};
        TprotocolConfigForm d(ini, std::move(services));
        ASSERT_EQ(d.AuxPortList->count(), 1);
        EXPECT_EQ(d.AuxPortList->item(0)->text(), "REPORTS");
        EXPECT_TRUE(d.PrintPreview->isChecked());
        d.OKBtn->click();
    }
    EXPECT_FALSE(contains(text(), "REPORTS"));
    EXPECT_FALSE(contains(text(), "preview"));
    EXPECT_FALSE(contains(text(), "cleanupdays"));
    EXPECT_EQ(readFileBytes(defaults), kRollout);
}

namespace {

// The one box of a start in a base folder with a file in the place of one
// of its subfolders (a place no user can make a folder in, root included).
RecordedBox startBlocked(AppSession& s, const std::string& blocked, bool& terminated) {
    writeFile((s.base / blocked).string(), "not a folder");
    TForm1& f = s.start();
    terminated = f.terminateRequested();
    EXPECT_EQ(s.boxes.size(), 1u);
    return s.boxes.empty() ? RecordedBox{} : s.boxes.front();
}

}  // namespace

TEST(BaseFolderAtStart, WithoutRunTheMessageNamesTheFolderAndKorvidCloses) {
    AppSession s;
    bool terminated = false;
    const RecordedBox box = startBlocked(s, "run", terminated);
    EXPECT_TRUE(terminated);
    EXPECT_EQ(box.icon, BoxIcon::Error);
    EXPECT_TRUE(contains(box.text, "Korvid cannot write in its base folder " + s.base.string() + "\r\n"));
    EXPECT_TRUE(contains(box.text, "run/ (instance numbers), print/ (print spool files)"));
    EXPECT_TRUE(contains(box.text, "Not writable: run/\r\n"));
    EXPECT_TRUE(contains(box.text, "will close"));
}

TEST(BaseFolderAtStart, WithoutPrintTheMessageSaysWhatIsLostAndKorvidGoesOn) {
    AppSession s;
    bool terminated = false;
    const RecordedBox box = startBlocked(s, "print", terminated);
    EXPECT_FALSE(terminated);
    EXPECT_EQ(box.icon, BoxIcon::Warning);
    EXPECT_TRUE(contains(box.text, "Korvid cannot write in its base folder " + s.base.string() + "\r\n"));
    EXPECT_TRUE(contains(box.text, "Not writable: print/\r\n"));
    EXPECT_TRUE(contains(box.text, "printing on the aux ports (print/)"));
    EXPECT_FALSE(contains(box.text, "saving the settings"));
    // The rest of the session is there: the settings are read and written.
    EXPECT_TRUE(contains(s.readIni(), "instancecount=1"));
}

TEST(BaseFolderAtStart, AReadOnlyBaseFolderIsReportedOnce) {
    AppSession s;
    fs::permissions(s.base, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    if (std::ofstream(s.base / "probe")) {  // root writes read-only folders
        fs::remove(s.base / "probe");
        fs::permissions(s.base, fs::perms::owner_all, fs::perm_options::add);
        GTEST_SKIP() << "running with rights that write read-only folders (root)";
    }
    TForm1& f = s.start();
    fs::permissions(s.base, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_TRUE(f.terminateRequested());
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_TRUE(contains(s.boxes.front().text, "Not writable: run/, print/, Korvid.ini\r\n"));
}

namespace {

// The trace log of a start, as lines (the log is written in the folder
// Korvid starts in).
std::vector<std::string> tracedStart(AppSession& s) {
    const fs::path old = fs::current_path();
    fs::current_path(s.base);
    s.start({"-l"});
    s.stop();
    fs::current_path(old);
    std::ifstream in(s.base / "VX32.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

// Where no window is seen, the trace says which defaults were read and
// what the base folder lacks.
TEST(AdminDefaults, TheTraceNamesTheDefaultsReadAndWhatTheBaseFolderLacks) {
    TempDir etc;
    const std::string missing = (etc.path() / "site" / "Korvid.ini").string();
    const std::string defaults = etc.file("Korvid.ini");
    writeFile(defaults, kRollout);
    {
        AppSession s;
        s.defaultsFiles = {missing, defaults};
        const std::vector<std::string> lines = tracedStart(s);
        EXPECT_TRUE(has(lines, "Machine-wide defaults read from " + defaults));
        EXPECT_FALSE(has(lines, "Machine-wide defaults read from " + missing));
    }
    {
        AppSession s;
        s.defaultsFiles = {missing};
        writeFile((s.base / "print").string(), "not a folder");
        const std::vector<std::string> lines = tracedStart(s);
        EXPECT_TRUE(has(lines, "No machine-wide defaults in " + missing));
        EXPECT_TRUE(has(lines, "Korvid cannot write in its base folder " + s.base.string()));
        EXPECT_TRUE(has(lines, "Not writable: print/"));
    }
}
