// Korvid: the entry point. Makes the application object, titled "VX32",
// and runs the program (runKorvid).
#include <QApplication>

#include "app/RunKorvid.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VX32"));
    QApplication::setApplicationDisplayName(QStringLiteral("VX32"));
    return runKorvid(QApplication::arguments().mid(1));
}
