// The test program's main: an offscreen QApplication for every test, drawing
// with the fonts of tests/fonts only, whatever fonts the machine has, and
// keeping the toolkit's own settings (the file dialogs' columns, say) apart
// from the user's.
#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KORVID_TEST_FONTCONFIG
    qputenv("FONTCONFIG_FILE", KORVID_TEST_FONTCONFIG);
#endif
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
