// The files the window reads at start and while it runs, as they may be
// found on disk: a named pipe in the place of the settings file or of a
// language file (never opened, never waited on: the pipes here have a
// program at their other end that would answer), a language file that
// cannot be used (reported as a missing one), and every example settings
// file of the manual, which must work as written.
#include <QAction>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "../core/FifoPeer.h"
#include "../core/TempDir.h"
#include "AppSession.h"
#include "app/Form3.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "inicopy/IniCopy.h"

namespace fs = std::filesystem;

namespace {

const char* const kUnreadableBox =
    "Unable to read the configuration file Korvid.ini.\r\nKorvid will close.\r\nThe settings are kept in the "
    "file ";

// A language folder of the session's own, holding the English file or not.
fs::path languageFolder(AppSession& s, bool withEnglish) {
    const fs::path dir = s.base / "lang";
    fs::create_directories(dir);
    if (withEnglish) fs::copy_file(fs::path(KORVID_APP_SOURCE_DIR) / "Korvid.ENU", dir / "Korvid.ENU");
    s.languageFolders = {dir.string()};
    return dir;
}

std::vector<std::string> boxTexts(const AppSession& s) {
    std::vector<std::string> texts;
    for (const auto& b : s.boxes) texts.push_back(b.caption + ": " + b.text);
    return texts;
}

}  // namespace

TEST(FilesOnDisk, ANamedPipeInTheSettingsFilesPlaceEndsStartUpWithTheBox) {
    AppSession s;
    FifoPeer pipe((s.base / "Korvid.ini").string(), FifoPeer::Side::Writer, "[default]\nautoconnect=1\n");
    ASSERT_TRUE(pipe.made());
    TForm1& f = s.start();
    EXPECT_TRUE(f.terminateRequested());
    ASSERT_FALSE(s.boxes.empty());
    EXPECT_EQ(s.boxes.back().text, kUnreadableBox + (s.base / "Korvid.ini").string());
    s.stop();
    EXPECT_EQ(pipe.connections(), 0);
}

// Korvid.ENU as a folder, a binary file or a named pipe: the operator is
// told exactly what a missing file tells, and texts read "not found".
TEST(FilesOnDisk, AnUnusableLanguageFileIsReportedAsAMissingOne) {
    std::vector<std::string> missingBoxes;
    {
        AppSession s;
        languageFolder(s, false);
        TForm1& f = s.start();
        EXPECT_EQ(f.loadStr(11011), "not found");
        missingBoxes = boxTexts(s);
        ASSERT_FALSE(missingBoxes.empty());
    }
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> make;
    };
    const std::vector<Case> cases = {
        {"folder", [](const fs::path& file) { fs::create_directory(file); }},
        {"binary file",
         [](const fs::path& file) {
             std::ofstream(file, std::ios::binary) << std::string("MZ\x90\0\x03\0\0\0", 8);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSession s;
        c.make(languageFolder(s, false) / "Korvid.ENU");
        TForm1& f = s.start();
        EXPECT_EQ(boxTexts(s), missingBoxes);
        EXPECT_EQ(f.loadStr(11011), "not found");
    }
    AppSession s;
    FifoPeer pipe((languageFolder(s, false) / "Korvid.ENU").string(), FifoPeer::Side::Writer,
                  "11011=&Pipe\n");
    ASSERT_TRUE(pipe.made());
    TForm1& f = s.start();
    EXPECT_EQ(boxTexts(s), missingBoxes);
    EXPECT_EQ(f.loadStr(11011), "not found");
    s.stop();
    EXPECT_EQ(pipe.connections(), 0);
}

// The host's setlocale names a locale whose file is a named pipe: the
// session goes on with the texts it has.
TEST(FilesOnDisk, TheHostsSetlocaleDoesNotOpenANamedPipe) {
    AppSession s;
    const fs::path dir = languageFolder(s, true);
    FifoPeer pipe((dir / "XX_YY.DLL").string(), FifoPeer::Side::Writer, "11011=&Pipe\n");
    ASSERT_TRUE(pipe.made());
    TForm1& f = s.start({"-cvxhost:4000"});
    FakeAsyncSocket* socket = s.sockets.created.front();
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    AppSession::pump();
    socket->push(std::string("\x1E\x08XX_YY\0", 8));  // setlocale "XX_YY"
    socket->fireDataAvailable();
    AppSession::pump();
    EXPECT_EQ(f.currentLocale(), "EN_US");
    EXPECT_EQ(f.menuBar()->actions().at(0)->text().toStdString(), "&File");
    s.stop();
    EXPECT_EQ(pipe.connections(), 0);
}

namespace {

// The example settings files of the manual: every <pre> block that starts
// with a section, entities decoded.
std::vector<std::string> manualExamples() {
    std::ifstream in(KORVID_MANUAL, std::ios::binary);
    std::stringstream html;
    html << in.rdbuf();
    const std::string text = html.str();
    std::vector<std::string> examples;
    const std::regex pre("<pre>(\\[[^<]*)</pre>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pre); it != std::sregex_iterator(); ++it) {
        std::string example = (*it)[1].str();
        for (const auto& [entity, character] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                                {"&gt;", ">"},
                                                {"&quot;", "\""},
                                                {"&amp;", "&"}})
            for (size_t at; (at = example.find(entity)) != std::string::npos;)
                example.replace(at, entity.size(), character);
        examples.push_back(example + "\n");
    }
    return examples;
}

// The numbered entries of a list in the file, as they stand.
std::vector<std::string> entries(const IniFile& ini, const std::string& section, const std::string& key) {
    std::vector<std::string> found;
    for (int n = 0; n < 100; ++n) {
        const std::string value = ini.readString(section, key + std::to_string(n), "\n");
        if (value != "\n") found.push_back(key + std::to_string(n) + "=" + value);
    }
    return found;
}

bool startsWith(const std::vector<std::string>& all, const std::vector<std::string>& first) {
    return all.size() >= first.size() && std::equal(first.begin(), first.end(), all.begin());
}

}  // namespace

// Each example works as written: Korvid connects to the host it names, the
// settings dialog's OK keeps its hosts, the chosen one and the programs
// allowed to start, and the migration tool adds after its hosts and aux
// ports instead of over them.
TEST(FilesOnDisk, EveryExampleSettingsFileOfTheManualWorksAsWritten) {
    const std::vector<std::string> examples = manualExamples();
    ASSERT_GE(examples.size(), 3u);
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        AppSession s;
        s.writeIni(example);
        const std::string iniPath = (s.base / "Korvid.ini").string();
        const IniFile ini(iniPath);
        const int hostnum = ini.readInteger("default", "hostnum", 0);
        const std::string host = ini.readString("hosts", "hostname" + std::to_string(hostnum), "localhost");
        const std::vector<std::string> hosts = entries(ini, "hosts", "hostname");
        const std::vector<std::string> ports = entries(ini, "hosts", "hostport");
        const std::vector<std::string> auxNames = entries(ini, "Aux", "Name");
        const std::vector<std::string> allowed = entries(ini, "exeprog", "allow");
        const std::string policy = ini.readString("exeprog", "policy", "ask");

        TForm1& f = s.start();
        EXPECT_EQ(f.host(), host);
        s.stop();

        s.writeIni(example);
        TForm3::Services services;
        services.text = [](int id) { return QString::number(id); };
        services.warn = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
        {
            TForm3 dialog(iniPath, CanvasFont{}, services);
            dialog.OKBtn->click();
        }
        EXPECT_EQ(entries(ini, "hosts", "hostname"), hosts);
        EXPECT_EQ(entries(ini, "hosts", "hostport"), ports);
        EXPECT_EQ(entries(ini, "exeprog", "allow"), allowed);
        EXPECT_EQ(ini.readString("exeprog", "policy", "ask"), policy);
        EXPECT_EQ(
            ini.readString("hosts", "hostname" + std::to_string(ini.readInteger("default", "hostnum", -1)),
                           "<none>"),
            hosts.empty() ? "<none>" : host);

        s.writeIni(example);
        TempDir old;
        writeFileBytes(old.file("ZUZAvoz.ini"),
                       "[Hosts]\nNumber of hosts=1\n[hosts]\nhost01=migrated.example\n");
        writeFileBytes(old.file("vxwin2.ini"), "[Com0]\nName=MIGRATED\n");
        ASSERT_EQ(copyOldSettings(old.path().string(), iniPath), CopyResult::Copied);
        const std::vector<std::string> hostsAfter = entries(ini, "hosts", "hostname");
        EXPECT_TRUE(startsWith(hostsAfter, hosts));
        EXPECT_EQ(hostsAfter.size(), hosts.size() + 1);
        EXPECT_EQ(ini.readString("hosts", "hostname" + std::to_string(hosts.size()), ""), "migrated.example");
        const std::vector<std::string> auxAfter = entries(ini, "Aux", "Name");
        EXPECT_TRUE(startsWith(auxAfter, auxNames));
        EXPECT_EQ(ini.readString("Aux", "Name" + std::to_string(auxNames.size()), ""), "MIGRATED");
    }
}
