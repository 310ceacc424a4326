// The test program's main: an offscreen QApplication for every test, drawing
// with the fonts of tests/fonts only, whatever fonts the machine has.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KORVID_TEST_FONTCONFIG
    qputenv("FONTCONFIG_FILE", KORVID_TEST_FONTCONFIG);
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
