// The print preview: a spool file's lines in a fixed-pitch read-only box.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "app/Preform.h"
#include "core/IniFile.h"

namespace {
struct Scratch {
    Scratch() {
        path = std::filesystem::temp_directory_path() / ("korvid_preview_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(path);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string p = (path / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::filesystem::path path;
};
}  // namespace

TEST(Preview, ShowsTheLinesWithoutPageBreaks) {
    Scratch s;
    const std::string spool = s.file("PRN.txt", "PAGE 1\r\nLINE 2\r\n\fPAGE 2\r\n" + std::string(600, 'w') + "\r\n");
    IniFile ini((s.path / "Korvid.ini").string());
    ini.writeInteger("Aux", "fontsize", 14);
    ini.writeString("Aux", "fontname", "Monospace");
    TPreform preview(nullptr);
    preview.load(spool, (s.path / "Korvid.ini").string());
    EXPECT_EQ(preview.Memo1->toPlainText().toStdString(),
              "PAGE 1\nLINE 2\nPAGE 2\n" + std::string(511, 'w') + "\n" + std::string(89, 'w'));
    EXPECT_EQ(preview.windowTitle().toStdString(), "Tarragon Plus Print Preview - " + spool);
    EXPECT_EQ(preview.Memo1->font().pointSize(), 14);
    EXPECT_EQ(preview.Memo1->font().family().toStdString(), "Monospace");
    EXPECT_TRUE(preview.Memo1->font().fixedPitch());
    EXPECT_TRUE(preview.Memo1->isReadOnly());
    EXPECT_EQ(preview.fileName(), spool);
}

TEST(Preview, MissingFilesGiveAnEmptyPreviewInTheDefaultFont) {
    Scratch s;
    TPreform preview(nullptr);
    preview.load((s.path / "gone.txt").string(), (s.path / "no.ini").string());
    EXPECT_TRUE(preview.Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(preview.Memo1->font().fixedPitch());
}

TEST(Preview, EitherButtonCloses) {
    TPreform preview(nullptr);
    preview.show();
    preview.CancelBtn->click();
    EXPECT_EQ(preview.result(), QDialog::Rejected);
    preview.show();
    preview.BitBtn1->click();
    EXPECT_EQ(preview.result(), QDialog::Accepted);
}
