// The print preview: a spool file's lines in a fixed-pitch read-only box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "AppSession.h"
#include "app/Preform.h"
#include "core/IniFile.h"

namespace {
// Each instance gets its own temporary folder, named from the test run's random seed and the
// object's address, so two Scratch objects never share one; the destructor removes the folder and
// all it holds, and ignores errors.
struct Scratch {
    Scratch() {
        path = std::filesystem::temp_directory_path() /
               ("korvid_preview_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(path);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // Writes in binary mode, so "\r\n" and "\f" reach the file byte for byte; the stream is a
    // temporary and is closed before the path is returned.
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string p = (path / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::filesystem::path path;
};
}  // namespace

// The spool has CRLF line ends, a form feed before the second page and one 600-character line.
TEST(Preview, ShowsTheLinesWithoutPageBreaks) {
    Scratch s;
    const std::string spool = s.file("PRN.txt",
                                     "PAGE 1\r\nLINE 2\r\n\fPAGE 2\r\n" + std::string(600, 'w') + "\r\n");
    // The ini is written before load() reads it, so the preview picks up the Aux section's font
    // size and name.
    IniFile ini((s.path / "Korvid.ini").string());
    ini.writeInteger("Aux", "fontsize", 14);
    ini.writeString("Aux", "fontname", "Monospace");
    TPreform preview(nullptr);
    preview.load(spool, (s.path / "Korvid.ini").string());
    // The form feed disappears, CRLF becomes "\n", and the 600 'w' come back as 511 and 89 (511 +
    // 89 = 600), so a line longer than 511 characters is broken in two.
    EXPECT_EQ(preview.Memo1->toPlainText().toStdString(),
              "PAGE 1\nLINE 2\nPAGE 2\n" + std::string(511, 'w') + "\n" + std::string(89, 'w'));
    EXPECT_EQ(preview.windowTitle().toStdString(), "Tarragon Plus Print Preview - " + spool);
    EXPECT_EQ(preview.Memo1->font().pointSize(), 14);
    EXPECT_EQ(preview.Memo1->font().family().toStdString(), "Monospace");
    EXPECT_TRUE(preview.Memo1->font().fixedPitch());
    EXPECT_TRUE(preview.Memo1->isReadOnly());
    EXPECT_EQ(preview.fileName(), spool);
}

// Neither the spool nor the ini exists: the text stays empty and the font is still fixed pitch.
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
    // The dialog is shown again before each click so that each button sets its own result on an
    // open dialog.
    preview.CancelBtn->click();
    EXPECT_EQ(preview.result(), QDialog::Rejected);
    preview.show();
    preview.BitBtn1->click();
    EXPECT_EQ(preview.result(), QDialog::Accepted);
}

// The window's preview before a report is saved: OK saves it, Cancel saves
// nothing and keeps the spool file for Re-Print; the status says which.
TEST(Preview, TheMainWindowPreviewsAReportBeforeSavingIt) {
    // Runs the whole scenario twice, each time with a fresh session and folder.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        AppSession s;
        const std::string out = (s.base / "out.txt").string();
        // One printer, PRN, with preview on, the setup dialog off, and output to a file at out.
        s.writeIni(
            "[default]\r\nautoconnect=0\r\n[Aux]\r\ncount=1\r\npreview=1\r\nconfigdialog=0\r\nName0=PRN\r\n"
            "UsePrePrintSetup0=1\r\nprinttofile0=1\r\nprinttofilepath0=" +
            out + "\r\n");
        s.start({"-cvxhost:4000"});
        ASSERT_EQ(s.sockets.created.size(), 1u);
        FakeAsyncSocket* socket = s.sockets.created.front();
        socket->fireLookupDone(0);
        socket->fireConnected(0);
        std::string previewed, caption;
        // Queued before any data arrives, it fires from the event loop that the modal preview
        // runs, then reads and closes only a preview that is visible.
        QTimer::singleShot(0, [&] {
            // The preview is modal inside the close command; close it as the operator would.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<TPreform*>(w); preview && preview->isVisible()) {
                    previewed = preview->Memo1->toPlainText().toStdString();
                    caption = preview->windowTitle().toStdString();
                    (ok ? preview->BitBtn1 : preview->CancelBtn)->click();
                }
        });
        // The length of 32 is given because the bytes contain zeros, and a plain C-string
        // constructor would stop at the first one.
        const std::string report(
            "\xFC\x45\x00\x00\x00\x01\x01x"
            "\xFC\x48\x00\x00\x0C"
            "1LINE\r 2ND\r1"
            "\xFC\x45\x00\xFF\xFF\x01\xFF",
            32);
        // On the telnet line the host doubles every 255.
        std::vector<uint8_t> wire;
        // Each 0xFF is sent twice, so the pair in the last command goes out as four bytes.
        for (char c : report) {
            wire.push_back(static_cast<uint8_t>(c));
            if (static_cast<uint8_t>(c) == 0xFF) wire.push_back(0xFF);
        }
        socket->deliver(wire);
        // Lets the queued work run, so the preview opens and the timer closes it before the checks
        // below.
        AppSession::pump();
        EXPECT_EQ(previewed, "LINE\n2ND\n");
        EXPECT_EQ(caption.rfind("Tarragon Plus Print Preview - ", 0), 0u) << caption;
        const std::filesystem::path spool = s.base / "print" / "PRN.txt";
        if (ok) {
            // Saved under the name given, which was free.
            std::ifstream saved(out, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(saved)),
                                    std::istreambuf_iterator<char>());
            // The saved file keeps CRLF line ends and a closing form feed, which the preview
            // showed as plain lines.
            EXPECT_EQ(bytes, "LINE\r\n2ND\r\n\f");
            EXPECT_FALSE(std::filesystem::exists(spool));
            EXPECT_EQ(s.form->statusText().toStdString(), "Saved print/PRN.txt as out.txt");
        } else {
            // Nothing saved; the report stays for Re-Print.
            EXPECT_FALSE(std::filesystem::exists(out));
            EXPECT_TRUE(std::filesystem::exists(spool));
            EXPECT_EQ(s.form->statusText().toStdString(),
                      "Print cancelled: print/PRN.txt stays for Re-Print");
        }
        // The host's close is answered either way.
        const std::vector<uint8_t> sent = socket->written();
        // Every byte the client wrote is searched, so the reply is found wherever it sits among
        // the others.
        const std::string replies(sent.begin(), sent.end());
        EXPECT_NE(replies.find(std::string("\xF0\x14\xFC\x00\x00\x0C\x14\xF0\x14", 9)), std::string::npos);
    }
}
