// The language files: the locale's file, the fall-back to Korvid.ENU, the
// double-byte flag of JA_JP, and what happens without any file.
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <fstream>

#include "AppSession.h"
#include "core/Globals.h"

namespace fs = std::filesystem;

namespace {

// A language folder of its own, with the English file and optionally more.
fs::path languageFolder(AppSession& s, bool withEnglish) {
    fs::path dir = s.base / "lang";
    fs::create_directories(dir);
    if (withEnglish) fs::copy_file(fs::path(KORVID_APP_SOURCE_DIR) / "Korvid.ENU", dir / "Korvid.ENU");
    s.languageFolders = {dir.string()};
    return dir;
}

}  // namespace

TEST(LanguageTest, EveryIdentifierTheProgramUsesHasAnEnglishText) {
    AppSession s;
    TForm1& f = s.start();
    std::vector<int> ids;
    for (int id = 2000; id <= 2013; ++id) ids.push_back(id);
    for (int id = 3001; id <= 3018; ++id) ids.push_back(id);
    for (int id : {4000, 4001}) ids.push_back(id);
    for (int id = 5001; id <= 5009; ++id) ids.push_back(id);
    for (int id : {10001, 10002, 10003, 10004, 10006, 10007, 10010, 10120, 10121}) ids.push_back(id);
    for (int id = 10100; id <= 10118; ++id) ids.push_back(id);
    for (int id = 11100; id <= 11107; ++id) ids.push_back(id);
    for (int id = 11001; id <= 11021; ++id) ids.push_back(id);
    for (int id = 13000; id <= 13035; ++id) ids.push_back(id);
    for (int id = 14000; id <= 14065; ++id) ids.push_back(id);
    for (int id : ids) EXPECT_NE(f.loadStr(id), "not found") << id;
    // The translation texts are empty: no translation.
    EXPECT_EQ(f.loadStr(12001), "not found");
    EXPECT_EQ(f.loadStr(12002), "not found");
    EXPECT_EQ(f.globals().translate('a', 0), 'a');
    EXPECT_EQ(f.loadStr(99999), "not found");
}

TEST(LanguageTest, JapaneseFallsBackToEnglishWhenItsFileIsMissing) {
    AppSession s;
    languageFolder(s, true);
    s.writeIni("[locale]\ndefault=JA_JP\n");
    TForm1& f = s.start();
    EXPECT_TRUE(f.globals().doubleByteInput);
    EXPECT_EQ(f.defaultLocale(), "JA_JP");
    EXPECT_EQ(f.currentLocale(), "EN_US");
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0].text,
              "Unable to load the language resource file JA_JP.DLL\r\nEnglish will be the default language.");
    EXPECT_EQ(s.boxes[0].caption, "Language Resource File Error");
    EXPECT_EQ(s.boxes[0].icon, BoxIcon::Error);
    EXPECT_EQ(f.loadStr(11011), "&File");
}

TEST(LanguageTest, TheLocalesOwnFileIsLoadedWhenPresent) {
    AppSession s;
    fs::path dir = languageFolder(s, true);
    std::ofstream(dir / "JA_JP.DLL", std::ios::binary) << "11011=F&ile (JA)\n11012=&Setsuzoku\n";
    s.writeIni("[locale]\ndefault=JA_JP\n");
    TForm1& f = s.start();
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_TRUE(f.globals().doubleByteInput);
    EXPECT_EQ(f.currentLocale(), "JA_JP");
    EXPECT_EQ(f.loadStr(11011), "F&ile (JA)");
    EXPECT_EQ(f.loadStr(11014), "not found");  // only what the file holds
    EXPECT_NE(f.languageFile().find("JA_JP.DLL"), std::string::npos);
}

TEST(LanguageTest, WithoutAnyLanguageFileTextsReadNotFound) {
    AppSession s;
    languageFolder(s, false);
    TForm1& f = s.start();
    EXPECT_EQ(f.loadStr(11011), "not found");
    EXPECT_EQ(f.currentLocale(), "not found");
    // The missing program file is reported once, then the English file for
    // the locale: no box for every text.
    ASSERT_GE(s.boxes.size(), 2u);
    EXPECT_LE(s.boxes.size(), 4u);
    bool english = false;
    for (const auto& b : s.boxes)
        english |= b.text ==
                   "Unable to load the default English resource file Korvid.ENU.\r\n"
                   "Externalized strings will not be found.";
    EXPECT_TRUE(english);
    std::size_t before = s.boxes.size();
    f.setMenuCaptions();
    EXPECT_EQ(s.boxes.size(), before);
}

TEST(LanguageTest, ABoxThatRunsTheEventLoopBeforeTheWindowIsBuilt) {
    // The first box opens while the globals are being built; its event loop
    // delivers the application's activation, and later the timers.
    AppSession s;
    languageFolder(s, false);
    auto* app = static_cast<QGuiApplication*>(QCoreApplication::instance());
    s.duringBox = [app] {
        app->applicationStateChanged(Qt::ApplicationInactive);
        app->applicationStateChanged(Qt::ApplicationActive);
        AppSession::pump(2);
    };
    TForm1& f = s.start();
    ASSERT_GE(s.boxes.size(), 2u);
    EXPECT_FALSE(f.terminateRequested());
    EXPECT_TRUE(f.isActive());
    EXPECT_EQ(f.loadStr(11011), "not found");
}

TEST(LanguageTest, TheHostChangesTheLanguageWhileTheSessionRuns) {
    AppSession s;
    fs::path dir = languageFolder(s, true);
    std::ofstream(dir / "DE_DE.DLL", std::ios::binary) << "11011=&Datei\n11012=&Verbinden\n";
    TForm1& f = s.start();
    EXPECT_FALSE(f.reloadLanguage("FR_FR"));  // no file: the texts in use stay
    EXPECT_EQ(f.loadStr(11011), "&File");
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_TRUE(f.reloadLanguage("DE_DE"));
    EXPECT_EQ(f.currentLocale(), "DE_DE");
    EXPECT_EQ(f.menuBar()->actions().at(0)->text().toStdString(), "&Datei");
    EXPECT_EQ(f.connectAction()->text().toStdString(), "&Verbinden");
}
