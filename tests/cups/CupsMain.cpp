// The test program's main: a private cupsd for the whole program (CUPS
// clients, Qt's among them, find it through CUPS_SERVER), then an offscreen
// QApplication, with the toolkit's own settings apart from the user's.
#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "PrivateCups.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    PrivateCups& cups = PrivateCups::instance();
    cups.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    cups.stop();
    return result;
}
